// Level 1, over the shop: the empty bottle is filled. The child taps the bottle away, taps
// a rose twice (its leaves fall into a bowl), pours water from a bottle and a jug, stirs
// with a spoon until the bar is full and pours the mixture back into the bottle.
#pragma once
#include "common/skeleton.h"
#include "engine/engine.h"

class Fill_The_Bottle : public eng::Layer {
  SCENE_SKELETON_MEMBERS(Fill_The_Bottle, false)

 public:
  static eng::Ptr<Fill_The_Bottle> create() { return eng::createNode<Fill_The_Bottle>(); }
  bool init() override;

  // Pulses a node (a node of scale 0 grows in) with the press sound once the delay is over.
  void Scale_Action(float delay, int times, eng::Node* node, float duration, float scale,
                    bool withSound);
  void Hand_Indication_Show(int step);
  void Progress_Complete();
  void Tool_Complete_Call();
  void View_Done();

  // Read by tests.
  int stage() const { return BG->getTag(); }
  int stirCount() const { return Stir_Count; }
  bool toolPicked() const { return Is_Tool_Picked; }

 private:
  // Sends the water bottle or the spoon back to its place.
  void Go_Home(eng::Sprite* tool);

  bool Is_Tool_Picked = false;
  int Stir_Count = 0;
  unsigned int Stir_Sound_Id = 0;
  eng::Vec2 Cap_On_Pos{138, 269};
  eng::Vec2 Cap_Off_Pos{322, 43};
  eng::Vec2 Tool_Home_Pos{305, 417};
  eng::Sprite* BG = nullptr;
  eng::Sprite* PopUp_Frame = nullptr;
  eng::Sprite* Bottle_Back = nullptr;
  eng::Sprite* Bottle_Front = nullptr;
  eng::Sprite* Bottle_Cap = nullptr;
  eng::Sprite* Rose = nullptr;
  eng::Sprite* Bowl_Leaf[7] = {};
  eng::Sprite* Bowl = nullptr;
  eng::Sprite* Bowl_Front = nullptr;
  eng::Sprite* Water_Bottle = nullptr;
  eng::Sprite* Water_Bottle_Back = nullptr;
  eng::Sprite* Water_Bottle_Front = nullptr;
  eng::Sprite* Jug_Front = nullptr;
  eng::Sprite* Progress_Back = nullptr;
  eng::Sprite* Spoon = nullptr;
  eng::ProgressTimer* Progress_Bar = nullptr;
  eng::ProgressTimer* Jug_Liquid = nullptr;
  eng::ProgressTimer* Water_Bottle_Liquid = nullptr;
  eng::ProgressTimer* Bowl_Liquid = nullptr;
  eng::ProgressTimer* Bottle_Liquid = nullptr;
  eng::ParticleSystem* Water_Particle = nullptr;
  eng::ParticleSystem* Liquid_Particle = nullptr;
  eng::Vec2 Touch_Location;
};
