// The lamp repair popup of the mall: sweep the broken glass onto a pile and into the dustpan,
// weld the cracked holder, put in a new bulb and switch the lamp on; it then pops itself.
#pragma once
#include "common/skeleton.h"
#include "engine/engine.h"

class MC_Lamp_Repair_PopUp : public eng::Layer {
  SCENE_SKELETON_MEMBERS(MC_Lamp_Repair_PopUp, true)

 public:
  static eng::Ptr<MC_Lamp_Repair_PopUp> create() { return eng::createNode<MC_Lamp_Repair_PopUp>(); }
  bool init() override;

  void Tool_Come();
  void Tool_Out();
  void Tool_Indication(int step);
  void Tool_Pick_Indication(int step);
  void Progres_BarCome();
  void Progres_BarOut();
  void Tool_1_Broom();
  void Tool_2_Welding();
  void Tool_3_Lamp();
  void EndTool();
  void Pop_This();

  // Read by tests.
  int toolStep() const { return Tool_Step; }
  bool isToolPicked() const { return Is_Tool_Picked; }

 private:
  bool Is_Tool_Picked = false;
  int Tool_Step = 0;
  eng::Sprite* BG = nullptr;
  eng::Vec2 Touch_Location;
  eng::Sprite* PopUp_Frame = nullptr;
  eng::Sprite* Light = nullptr;
  eng::Sprite* Light_Crack = nullptr;
  eng::Sprite* Lamp_Fitted = nullptr;
  eng::Sprite* Lamp_On = nullptr;
  // Indexed from 1.
  eng::Sprite* Glass_Part[10] = {};
  eng::Sprite* Dust_Pan = nullptr;
  eng::Sprite* Lamp_Tool[10] = {};
  eng::Vec2 Lamp_Tool_Pos[10];
  eng::ParticleSystem* Welder_Particle = nullptr;
  eng::Sprite* Progress_Back = nullptr;
  eng::ProgressTimer* Progress_Bar = nullptr;
  eng::Sprite* Picked_Object = nullptr;
  eng::Sprite* Tool_Collider = nullptr;
};
