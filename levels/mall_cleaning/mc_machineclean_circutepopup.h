// The circuit puzzle inside the machine popup: four circuit parts, each dragged to its own
// place on the card; then the card shrinks away and the machine popup goes on. A layer
// added over the machine popup, not a scene.
#pragma once
#include "common/skeleton.h"
#include "engine/engine.h"

class MC_MachineClean_CircutePopUp : public eng::Layer {
  SCENE_SKELETON_MEMBERS(MC_MachineClean_CircutePopUp, true)

 public:
  static eng::Ptr<MC_MachineClean_CircutePopUp> create() {
    return eng::createNode<MC_MachineClean_CircutePopUp>();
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
  // Indexed from 1.
  eng::Sprite* Circute_Part[10] = {};
  eng::Sprite* Circute_Slot[10] = {};
  eng::Sprite* Picked_Object = nullptr;
};
