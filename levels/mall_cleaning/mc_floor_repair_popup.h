// The floor repair popup of the mall: three strips into their places, six nails into their
// holes, then the hammer drives each nail in; the popup then pops itself and the mall goes on.
#pragma once
#include "common/skeleton.h"
#include "engine/engine.h"

class MC_Floor_Repair_PopUp : public eng::Layer {
  SCENE_SKELETON_MEMBERS(MC_Floor_Repair_PopUp, true)

 public:
  static eng::Ptr<MC_Floor_Repair_PopUp> create() {
    return eng::createNode<MC_Floor_Repair_PopUp>();
  }
  bool init() override;

  void All_Position();
  void Patti_Come();
  void Kill_Come();
  void Tool_1_Patti();
  void Tool_2_Kill();
  void Tool_3_Hammer();
  void Tool_Indication(int step);
  void Tool_Pick_Indication(int step);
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
  // Indexed from 1.
  eng::Sprite* Kill_Slot[10] = {};
  eng::Vec2 Kill_Slot_Pos[10];
  eng::Sprite* Patti_Slot[5] = {};
  eng::Vec2 Patti_Slot_Pos[5];
  eng::Sprite* Patti[5] = {};
  eng::Vec2 Patti_Pos[5];
  eng::Sprite* Kill[10] = {};
  eng::Vec2 Kill_Pos[10];
  eng::Sprite* Hammer = nullptr;
  eng::Sprite* Picked_Object = nullptr;
  eng::Sprite* Tool_Collider = nullptr;
};
