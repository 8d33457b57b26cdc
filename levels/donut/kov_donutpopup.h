// Level 5, the dough: a rolling pin flattens the lump, a cutter stamps the ring out of it
// and the raw donut is carried onto a plate. Each tool pops up in the top right corner and
// is dragged onto its target; the frying scene follows.
#pragma once
#include "common/skeleton.h"
#include "engine/engine.h"

class KOV_DonutPopUp : public eng::Layer {
  SCENE_SKELETON_MEMBERS(KOV_DonutPopUp, true)

 public:
  static eng::Ptr<KOV_DonutPopUp> create() { return eng::createNode<KOV_DonutPopUp>(); }
  bool init() override;

  void Tool_Come();
  void Tool_Indication(int step);
  void Tool_Pick_Indication(int step);
  void EndTool();
  void Belan_Animation();
  void Tool_1_Belan();
  void Tool_2_DonutShap();
  void Tool_3_Donut_to_Plate();
  void Replace_FriePopup();

  // Read by tests.
  int toolStep() const { return Tool_Step; }
  bool toolPicked() const { return Is_Tool_Picked; }
  eng::Sprite* tool(int t) const { return Dough_Tool[t]; }
  eng::Sprite* dough() const { return Dough; }
  eng::Sprite* rawDonut() const { return Raw_Donut; }
  eng::Sprite* pickedObject() const { return Picked_Object; }

 private:
  bool Is_Tool_Picked = false;
  int Tool_Step = 0;
  eng::Sprite* BG = nullptr;
  eng::Sprite* Popup_Frame = nullptr;
  eng::Vec2 Touch_Location;
  eng::Sprite* Board = nullptr;
  eng::Sprite* Dough_Tool[5] = {};
  eng::Vec2 Dough_Tool_Pos[4];
  eng::Sprite* Dough = nullptr;
  eng::Sprite* Raw_Donut = nullptr;
  eng::Sprite* Picked_Object = nullptr;
  eng::Sprite* Tool_Collider = nullptr;
};
