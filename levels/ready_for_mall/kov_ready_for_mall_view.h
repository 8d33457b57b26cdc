// Level 4: get the girl ready for the mall in her room. Leaf through the magazine on the
// table, give her juice, build a burger in a popup and feed it to her, fill her purse in a
// popup, choose a dress and shoes from the choice panel, hand her the bag.
#pragma once
#include "common/skeleton.h"
#include "engine/engine.h"

class KOV_Ready_For_Mall_View : public eng::Layer {
  SCENE_SKELETON_MEMBERS(KOV_Ready_For_Mall_View, true)

 public:
  static eng::Ptr<KOV_Ready_For_Mall_View> create() {
    return eng::createNode<KOV_Ready_For_Mall_View>();
  }
  bool init() override;

  void MainPanal_Create();
  void MainPanal_Come();
  void MainPanal_Out();
  void Sub_PanalCome();
  void Sub_PanalOut();
  void Sub_PanalChange();
  void Side_Panel_Event(eng::Button* sender, eng::Button::TouchEventType type);
  void Book_Create();
  void Book_Animation();
  void Book_Complate();
  void Tool_Indication(int type);
  void Tool_Pick_Indication(int type);
  void Tool_1_JuiceGlass();
  void Tool_2_Burger();
  void Tool_3_Purse();
  void JuiceAnimation();
  void Char_Happy();
  void Char_Normal();
  void EndTool();
  void Tool_Complete();

  // Read by tests.
  int toolStep() const { return Tool_Step; }
  bool isPicked() const { return Is_Picked; }
  eng::Sprite* charDress() const { return Char_Dress; }
  eng::Sprite* charShoes() const { return Char_Shoes; }
  eng::Sprite* charLips() const { return Char_Lips; }
  eng::Sprite* charBag() const { return Char_Bag; }
  eng::Sprite* charEyeBlink() const { return Char_EyeBlink; }
  eng::Sprite* tableBook() const { return Table_Book; }
  eng::Sprite* magazine() const { return Magazine; }
  eng::Sprite* mainItem(int i) const { return Main_Panal_Item[i]; }
  eng::Sprite* mainPanel() const { return Main_Panal; }
  eng::Sprite* subPanel() const { return Sub_Panal; }
  eng::Button* subButton(int i) const { return Sub_Button[i]; }
  eng::ScrollView* subScroll() const { return Sub_ScrollView; }
  eng::Sprite* doneButton() const { return Done_Btn; }
  eng::Sprite* pickedObject() const { return Picked_Object; }
  eng::Sprite* mouthTarget() const { return Mouth_Target; }
  eng::Sprite* burgerPlate() const { return Burger_Plate; }
  eng::Sprite* burger() const { return Burger; }
  eng::Sprite* tableBag() const { return Table_Bag; }

 private:
  bool Is_Picked = false;
  int Tool_Step = 0;
  eng::Sprite* BG = nullptr;
  eng::Vec2 Touch_Location;
  eng::Sprite* Char_Body = nullptr;
  eng::Sprite* Char_Dress = nullptr;
  eng::Sprite* Char_Lips = nullptr;
  eng::Sprite* Char_EyeBlink = nullptr;
  eng::Sprite* Char_Shoes = nullptr;
  eng::Sprite* Char_Bag = nullptr;
  eng::Sprite* Table_Book = nullptr;
  eng::Sprite* Book_Overlay = nullptr;
  eng::Sprite* Magazine = nullptr;
  eng::Sprite* Magazine_Sticker[2] = {};
  eng::Sprite* Main_Panal = nullptr;
  // Indexed 1 to 5: juice, burger, purse, dress, shoes.
  eng::Sprite* Main_Panal_Item[6] = {};
  eng::Sprite* Sub_Panal = nullptr;
  eng::ScrollView* Sub_ScrollView = nullptr;
  // Indexed 0 to 5, tags 1 to 6.
  eng::Button* Sub_Button[6] = {};
  eng::Sprite* Done_Btn = nullptr;
  eng::Vec2 Main_Panal_Item_Pos[6];
  eng::Sprite* Picked_Object = nullptr;
  eng::Sprite* Mouth_Target = nullptr;
  eng::Sprite* Burger_Plate = nullptr;
  eng::Sprite* Burger = nullptr;
  eng::Sprite* Table_Bag = nullptr;
};
