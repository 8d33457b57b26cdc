// The key puzzle inside the machine popup: four keys, only the first fits the keyhole; the
// right key turns in and the card closes, a wrong one makes the keyhole shake and goes back.
// A layer added over the machine popup, not a scene.
#pragma once
#include "common/skeleton.h"
#include "engine/engine.h"

class MC_MachineClean_KeyPopup : public eng::Layer {
  SCENE_SKELETON_MEMBERS(MC_MachineClean_KeyPopup, true)

 public:
  static eng::Ptr<MC_MachineClean_KeyPopup> create() {
    return eng::createNode<MC_MachineClean_KeyPopup>();
  }
  bool init() override;

  void PopUp_Close();

  // Read by tests.
  bool isToolPicked() const { return Is_Tool_Picked; }

 private:
  bool Is_Tool_Picked = false;
  eng::Sprite* BG = nullptr;
  eng::Vec2 Touch_Location;
  eng::Sprite* PopUp_Frame = nullptr;
  eng::Sprite* Key_Hole = nullptr;
  eng::Sprite* Key_In_Hole = nullptr;
  // Indexed from 1; key 1 is the right one.
  eng::Sprite* Panal_Key[10] = {};
  eng::Sprite* Picked_Object = nullptr;
};
