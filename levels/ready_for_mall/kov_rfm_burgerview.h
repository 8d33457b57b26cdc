// The burger popup of the ready-for-mall room: drag six ingredients onto the bun in order;
// the top bun drops on and the popup pops itself.
#pragma once
#include "common/skeleton.h"
#include "engine/engine.h"

class KOV_RFM_BurgerView : public eng::Layer {
  SCENE_SKELETON_MEMBERS(KOV_RFM_BurgerView, true)

 public:
  static eng::Ptr<KOV_RFM_BurgerView> create() { return eng::createNode<KOV_RFM_BurgerView>(); }
  bool init() override;

  void Tool_Indication();
  void Check_PutIn_Plate();
  void Pop_View();

  // Read by tests.
  int toolStep() const { return Tool_Step; }
  bool isPicked() const { return Is_Picked; }
  eng::Sprite* burgerLayer(int i) const { return Burger_Layer[i]; }
  eng::Sprite* burgerItem(int i) const { return Burger_Item[i]; }
  eng::Sprite* pickedObject() const { return Picked_Object; }

 private:
  bool Is_Picked = false;
  int Tool_Step = 1;
  eng::Sprite* BG = nullptr;
  eng::Sprite* PopUp_Frame = nullptr;
  eng::Vec2 Touch_Location;
  // 0 the big plate (its tag counts the layers shown), 1 the bottom bun ... 8 the top bun.
  eng::Sprite* Burger_Layer[9] = {};
  eng::Sprite* Picked_Object = nullptr;
  // Indexed 1 to 6.
  eng::Sprite* Sub_Plate[7] = {};
  eng::Sprite* Burger_Item[7] = {};
  eng::Vec2 Burger_Item_Pos[7];
};
