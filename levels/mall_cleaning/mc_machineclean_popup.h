// The machine cleaning popup of the mall: a panel of four tool buttons worked top to bottom.
// The key opens the key puzzle, the circuit tool the circuit puzzle (both layers over this
// popup that call back when they close), the third button brings four switches to put on
// the machine, and the towel rubs the dust off; the popup then pops itself.
#pragma once
#include "common/skeleton.h"
#include "engine/engine.h"

class MC_MachineClean_PopUp : public eng::Layer {
  SCENE_SKELETON_MEMBERS(MC_MachineClean_PopUp, true)

 public:
  static eng::Ptr<MC_MachineClean_PopUp> create() {
    return eng::createNode<MC_MachineClean_PopUp>();
  }
  bool init() override;

  void MainPanal_Create();
  void Tool_Indication(int what);
  void Tool_Pick_Indication(int what);
  void Side_Panal_Come();
  void Side_Panal_Out();
  void Progres_BarCome();
  void Progres_BarOut();
  void Tool_1_Key();
  void Tool_2_Circute();
  void Tool_3_Switch();
  void Tool_4_Towel();
  void Tool_Complete();
  // Called by the key and circuit popups on their parent when they close.
  void Call_AfterKey();
  void Call_AfterCircute();
  void EndTool();
  void Pop_This();

  // Read by tests.
  int toolStep() const { return Tool_Step; }
  bool isToolPicked() const { return Is_Tool_Picked; }
  bool isSubPopUpOpen() const { return Is_Sub_PopUp_Open; }

 private:
  bool Is_Tool_Picked = false;
  int Tool_Step = 0;
  bool Is_Sub_PopUp_Open = false;
  eng::Sprite* BG = nullptr;
  eng::Vec2 Touch_Location;
  eng::Sprite* PopUp_Frame = nullptr;
  eng::Sprite* Machine = nullptr;
  eng::Sprite* Machine_Dust = nullptr;
  // Indexed from 1.
  eng::Sprite* Machine_Switch[10] = {};
  eng::Sprite* Side_Panal = nullptr;
  eng::Sprite* Side_Button[10] = {};
  eng::Vec2 Side_Button_Pos[10];
  eng::Sprite* Main_Panal = nullptr;
  eng::Sprite* Main_Button[10] = {};
  eng::Sprite* Main_Tool[10] = {};
  eng::Sprite* Progress_Back = nullptr;
  eng::ProgressTimer* Progress_Bar = nullptr;
  eng::Sprite* Picked_Object = nullptr;
  eng::Sprite* Tool_Collider = nullptr;
  eng::Sprite* Key_Zone = nullptr;
  eng::Sprite* Circuit_Zone = nullptr;
};
