/*
 * Defines the shared state, works out the factors that map the 1024 x 768 design onto the window,
 * and registers the plain values by name. The factors are computed from the window size on each
 * call, and design_mean and design_pos build on them. registerGlobals passes the variables'
 * addresses, not their values.
 */
#include "common/globals.h"

#include "common/hand_indication.h"
#include "common/setting_panal.h"

bool isSound = true;
bool ISIPHONE = false;
float IPHONESCALE = 1.0f;
float IPHONEHEIGHT = 0.0f;
eng::Size ResolutionSize{0, 0};
float Device_Resosultion_Height = 0.0f;
int isSelectedLevel = 1;
int open_check = 0;
// Id of the latest praise voice, written by Appriciation, which stops that effect before it starts
// another.
unsigned int Stop_SFX = 0;
int Price_Assign[15] = {};
int Total_Money = 0;
int Panel_Item_Show_No[20] = {};
int DV_isSelectedItem = 1;
BrimletRewardListener* brimletRewardListener = nullptr;

HandRef Cash_Hand;
PanelRef stn_Cash;
HandRef CW_Hand;
PanelRef stn_CW;
HandRef FTB_Hand;
PanelRef stn_FTB;
HandRef hnd_LS;
HandRef hnd_MCFloor[10];
PanelRef stn_MCFloor;
HandRef hnd_MCLightRepair;
PanelRef stn_MCLightRepair;
HandRef hnd_MCMachineCircute;
HandRef hnd_MCMachineKey;
HandRef hnd_MCMachineClean;
PanelRef stn_MCMachineClean;
HandRef hnd_MallCleaning[10];
PanelRef stn_MallCleaning;
HandRef PTA_Hand;
PanelRef stn_PTA;
HandRef hnd_DonutFrie_PopUp;
PanelRef stn_DonutFrie_PopUp;
HandRef hnd_DonutPopup;
PanelRef stn_DonutPopup;
HandRef hnd_DonutView;
PanelRef stn_DonutView;
HandRef DV_Hand;
PanelRef DV_Setting;
HandRef hnd_RFM_BurgerView;
PanelRef stn_RFM_BurgerView;
HandRef hnd_RFM_PuseView;
PanelRef stn_RFM_PuseView;
HandRef hnd_ReadyForMall;
PanelRef stn_ReadyForMall;
HandRef hnd_SpaView[8];
PanelRef stn_SpaView;
HandRef V2_Hand;
PanelRef stn_V2;

// The logical window is the design area (1024 x 768); the factors still follow the window
// so that a portrait window would keep the proportions.
float design_sx() {
  const eng::Size w = eng::Director::get().getWinSize();
  // The longer side is measured against 1024 and the shorter against 768: a 768 x 1024 window
  // gives 768 / 768 = 1. A square window takes 1024 here and in design_sy, so 800 x 800 gives
  // 0.78125 for both.
  return w.width / (w.width < w.height ? 768.0f : 1024.0f);
}

float design_sy() {
  const eng::Size w = eng::Director::get().getWinSize();
  return w.height / (w.width > w.height ? 768.0f : 1024.0f);
}

float design_mean() { return (design_sx() + design_sy()) / 2.0f; }

eng::Vec2 design_pos(double x, double y) {
  return {static_cast<float>(x * static_cast<double>(design_sx())),
          static_cast<float>(y * static_cast<double>(design_sy()))};
}

void registerGlobals() {
  using eng::registry::addGlobal;
  // monkey_rules.cpp refers to open_check and isSelectedLevel by these same strings, so a rename
  // has to reach both places.
  addGlobal("isSound", &isSound);
  addGlobal("ISIPHONE", &ISIPHONE);
  addGlobal("IPHONESCALE", &IPHONESCALE);
  addGlobal("IPHONEHEIGHT", &IPHONEHEIGHT);
  addGlobal("Device_Resosultion_Height", &Device_Resosultion_Height);
  addGlobal("isSelectedLevel", &isSelectedLevel);
  addGlobal("open_check", &open_check);
  addGlobal("Stop_SFX", &Stop_SFX);
  // The length is passed by hand and must match the array's definition above.
  addGlobal("Price_Assign", Price_Assign, 15);
  addGlobal("Total_Money", &Total_Money);
  addGlobal("Panel_Item_Show_No", Panel_Item_Show_No, 20);
  addGlobal("DV_isSelectedItem", &DV_isSelectedItem);
}
