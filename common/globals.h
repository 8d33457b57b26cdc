// The game's shared state: plain globals, defined once in globals.cpp. Nothing here is
// stored on the device; every launch starts from these initial values.
//
// The per-scene guide-hand and settings-panel globals are non-owning handles: they read as
// empty once their node is gone, so a late timer can never reach a freed node.
#pragma once
#include "engine/engine.h"

class Hand_Indication;
class KOV_Setting_Panal;
class BrimletRewardListener;

using HandRef = eng::Handle<Hand_Indication>;
using PanelRef = eng::Handle<KOV_Setting_Panal>;

extern bool isSound;
extern bool ISIPHONE;
extern float IPHONESCALE;
extern float IPHONEHEIGHT;
extern eng::Size ResolutionSize;
extern float Device_Resosultion_Height;
extern int isSelectedLevel;
extern int open_check;
extern unsigned int Stop_SFX;
extern int Price_Assign[15];
extern int Total_Money;
extern int Panel_Item_Show_No[20];
extern int DV_isSelectedItem;
extern BrimletRewardListener* brimletRewardListener;

// Guide hands and settings panels of each scene (arrays are used from index 1).
extern HandRef Cash_Hand;
extern PanelRef stn_Cash;
extern HandRef CW_Hand;
extern PanelRef stn_CW;
extern HandRef FTB_Hand;
extern PanelRef stn_FTB;
extern HandRef hnd_LS;
extern HandRef hnd_MCFloor[10];
extern PanelRef stn_MCFloor;
extern HandRef hnd_MCLightRepair;
extern PanelRef stn_MCLightRepair;
extern HandRef hnd_MCMachineCircute;
extern HandRef hnd_MCMachineKey;
extern HandRef hnd_MCMachineClean;
extern PanelRef stn_MCMachineClean;
extern HandRef hnd_MallCleaning[10];
extern PanelRef stn_MallCleaning;
extern HandRef PTA_Hand;
extern PanelRef stn_PTA;
extern HandRef hnd_DonutFrie_PopUp;
extern PanelRef stn_DonutFrie_PopUp;
extern HandRef hnd_DonutPopup;
extern PanelRef stn_DonutPopup;
extern HandRef hnd_DonutView;
extern PanelRef stn_DonutView;
extern HandRef DV_Hand;
extern PanelRef DV_Setting;
extern HandRef hnd_RFM_BurgerView;
extern PanelRef stn_RFM_BurgerView;
extern HandRef hnd_RFM_PuseView;
extern PanelRef stn_RFM_PuseView;
extern HandRef hnd_ReadyForMall;
extern PanelRef stn_ReadyForMall;
extern HandRef hnd_SpaView[8];
extern PanelRef stn_SpaView;
extern HandRef V2_Hand;
extern PanelRef stn_V2;

// Design-space factors: sx = W / 1024, sy = H / 768 for the logical window (both 1.0 with
// the fixed design resolution) and their mean, for uniform scales.
float design_sx();
float design_sy();
float design_mean();
// A design position (x * sx, y * sy), computed in double precision.
eng::Vec2 design_pos(double x, double y);

// Registers every global above that is a number, bool or array with the runner.
void registerGlobals();
