// Level 2: dress the girl from a scrolling panel of seven clothing categories. A category
// opens the side panel, which pages through ten variants; tapping the shown variant flies
// a copy onto the girl, tapping the worn one takes it off. The level is done once every
// category has been worn.
#pragma once
#include "common/skeleton.h"
#include "engine/engine.h"

class KOV_Dresssup_View : public eng::Layer {
  SCENE_SKELETON_MEMBERS(KOV_Dresssup_View, true)

 public:
  static eng::Ptr<KOV_Dresssup_View> create() { return eng::createNode<KOV_Dresssup_View>(); }
  bool init() override;

  void Characer_Create();
  void Side_Panel_Create();
  void Main_Panel_Create();
  void Main_Panel_Event(eng::Button* sender, eng::Button::TouchEventType type);
  void Side_Panel_Entry();
  void Side_Panel_Exit();
  void Next_Prev_Function();
  void Reset_Side_Panel();
  void Apply_Function(int category, int selected);
  void View_Complete();

  // Read by tests.
  int category() const { return Category; }
  int page() const { return Page; }
  int chosen(int category) const { return Chosen[category]; }
  bool applied(int category) const { return Item_Applied[category]; }
  bool levelDone() const { return Is_Level_Done; }
  eng::Sprite* useItem(int category) const { return Use_Item[category]; }
  eng::Sprite* useItemBack() const { return Use_Item_Back; }
  eng::Sprite* sideSlot(int page) const { return Side_Slot[page]; }
  eng::Button* mainIcon(int category) const { return Main_Icon[category]; }
  eng::ScrollView* mainScroll() const { return Main_Scroll; }
  eng::Layer* sideLayer() const { return Side_Layer; }

 private:
  void pulse(eng::Node* node, float seconds, bool endless);

  eng::Sprite* BG = nullptr;
  eng::Sprite* Char_Body = nullptr;
  eng::Sprite* Char_EyeBack = nullptr;
  eng::Sprite* Char_EyeBall = nullptr;
  eng::Sprite* Char_EyeBlink = nullptr;
  eng::Sprite* Char_Lips = nullptr;
  eng::Sprite* Char_Shadow = nullptr;
  eng::Sprite* Char_EyeLash = nullptr;
  eng::Sprite* Use_Item[8] = {};
  eng::Sprite* Use_Item_Back = nullptr;
  eng::Sprite* Done_Button = nullptr;
  int Category = 0;
  int Chosen[20] = {};
  bool Item_Applied[8] = {};
  bool Is_Level_Done = false;
  int Selected = 0;
  int Page = 1;
  eng::Vec2 Item_Pos[10];
  eng::Sprite* Main_Panel_BG = nullptr;
  eng::Button* Main_Icon[8] = {};
  eng::ScrollView* Main_Scroll = nullptr;
  eng::Sprite* Side_Panel_BG = nullptr;
  // Ten variants indexed 1 to 10.
  eng::Sprite* Side_Slot[11] = {};
  eng::Sprite* Next_Button = nullptr;
  eng::Sprite* Prev_Button = nullptr;
  eng::Vec2 Char_Pos;
  eng::Vec2 Touch_Location;
  eng::Layer* Character_Layer = nullptr;
  eng::Layer* Main_Layer = nullptr;
  eng::Layer* Side_Layer = nullptr;
};
