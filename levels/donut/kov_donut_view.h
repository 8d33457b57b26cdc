// Level 5, the donut shop. The first visit only offers the making button, which leads to
// the dough and frying scenes; on the second visit the fried donut sits on the counter, the
// customer walks in, the child decorates the donut from four categories of six variants and
// feeds it to her.
#pragma once
#include "common/skeleton.h"
#include "engine/engine.h"

class KOV_Donut_View : public eng::Layer {
  SCENE_SKELETON_MEMBERS(KOV_Donut_View, true)

 public:
  static eng::Ptr<KOV_Donut_View> create() { return eng::createNode<KOV_Donut_View>(); }
  bool init() override;

  void MainPanal_Create();
  void SPanal_Come();
  void SPanal_Out();
  void SPanal_SetItemIcon();
  void SPanal_ChangeEffect();
  void Replace_Making();
  void Eat_Character();
  void View_Complate();

  // Read by tests.
  bool itemDone(int k) const { return Item_Done[k]; }
  bool donutPicked() const { return Is_Donut_Picked; }
  eng::Sprite* donut() const { return Deco_Layer[1]; }
  eng::Sprite* decoLayer(int k) const { return Deco_Layer[k]; }
  eng::Sprite* mainItem(int k) const { return Main_Item[k]; }
  eng::Sprite* subItem(int i) const { return Sub_Item[i]; }
  eng::Sprite* subPanel() const { return Sub_Panel; }
  eng::Sprite* upButton() const { return Up_Button; }
  eng::Sprite* downButton() const { return Down_Button; }
  eng::Sprite* mainPanel() const { return Main_Panel; }
  eng::Sprite* character() const { return Character; }
  eng::Sprite* mouthTarget() const { return Mouth_Target; }

 private:
  void wobble(eng::Sprite* item);

  bool Item_Done[6] = {};
  bool Is_Donut_Picked = false;
  eng::Sprite* BG = nullptr;
  eng::Sprite* BG_Table = nullptr;
  eng::Vec2 Touch_Location;
  eng::Sprite* Mouth_Target = nullptr;
  eng::Sprite* Character = nullptr;
  eng::Sprite* Character_Eyes = nullptr;
  eng::Sprite* Deco_Layer[10] = {};
  eng::Sprite* Main_Panel = nullptr;
  eng::Sprite* Main_Item[10] = {};
  eng::Vec2 Main_Item_Pos[10];
  eng::Sprite* Sub_Panel = nullptr;
  eng::Sprite* Up_Button = nullptr;
  eng::Sprite* Down_Button = nullptr;
  // Three variant buttons, indexed 1 to 3 like their positions.
  eng::Sprite* Sub_Item[4] = {};
  eng::Vec2 Sub_Item_Pos[4];
};
