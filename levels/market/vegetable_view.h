// Level 3, first scene: the vegetable shop. Two screens of cupboards with nine trays each;
// the child throws the damaged piece of every tray into the dustbin, refills the trays from
// a basket and then shops the five vegetables of a list into the trolley. The list is kept
// in Panel_Item_Show_No for the weighing and price tag scenes.
#pragma once
#include "common/skeleton.h"
#include "engine/engine.h"

// Keeps the scene's progress as counters and records per tray. The accessors for trays, slots and
// list entries pass their index straight to the array, so callers must stay within 1 to 18, 1 to 6
// and 1 to 5.
class Vegetable_View : public eng::Layer {
  SCENE_SKELETON_MEMBERS(Vegetable_View, true)

 public:
  static eng::Ptr<Vegetable_View> create() { return eng::createNode<Vegetable_View>(); }
  bool init() override;

  void Enter_Effect();
  void Random_Vegetable();
  bool Object_Touch(eng::Node* space, eng::Node* target, eng::Vec2 point);
  bool Object_Touch_Object(eng::Node* spaceA, eng::Node* a, eng::Node* spaceB, eng::Node* b);
  void Layer_Move(int screen);
  void Dustbin_Entry_Exit(int mode);
  void Basket_Entry_Exit(int mode);
  void Trolly_Entry_Exit(int mode);
  void Panel_Entry_Exit(int mode);
  void Dustbin_Veg_Intersect();
  void Basket_Veg_Intersect();
  void Trolly_Veg_Intersect(int entry);
  void Hand_Indication_Show(int step);
  void View_Done();
  void Tool_Complete_Call() {}
  void Scale_Action(float delay, int times, eng::Node* node, float duration, float scale,
                    bool withSound) {
    SceneSkeleton::scaleAction(delay, times, node, duration, scale, withSound);
  }

  // Read by tests.
  int screen() const { return Screen_No; }
  int dustbinCount() const { return Dustbin_Count; }
  int basketCount() const { return Basket_Count; }
  int trollyCount() const { return Trolly_Count; }
  // Any argument other than 1 gives the count of screen 2.
  int listScreenCount(int screen) const {
    return screen == 1 ? List_Screen1_Count : List_Screen2_Count;
  }
  bool picked() const { return Is_Picked; }
  eng::Sprite* trayVeg(int tray, int slot) const { return CupBoard_Veg[tray][slot]; }
  eng::Sprite* tray(int k) const { return CupBoard_Tray[k]; }
  eng::Sprite* basketVeg(int k) const { return Basket_Veg[k]; }
  eng::Sprite* dustbinVeg(int k) const { return Dustbin_Veg[k]; }
  eng::Sprite* trollyVeg(int i) const { return Trolly_Veg[i]; }
  eng::Sprite* dustbin() const { return DustBin_Back; }
  eng::Sprite* basket() const { return Basket_Back; }
  eng::Sprite* trolly() const { return Trolly_Back; }
  eng::Sprite* panel() const { return Panel; }
  eng::Sprite* rightSign(int i) const { return Right_Sign[i]; }
  eng::Sprite* nextBtn() const { return Next_Btn; }
  eng::Sprite* prevBtn() const { return Prev_Btn; }
  eng::Sprite* pickedObject() const { return Picked_Object; }
  eng::Layer* cupboardLayer() const { return Cupboard_Layer; }
  // A node's position in this layer's coordinates.
  eng::Vec2 inLayer(eng::Node* node) const;
  static int damagePos(int tray);

 private:
  void pickUp(const std::string& image);
  void screenDoneHint();
  void arrowHint(eng::Sprite* arrow, float delay);

  int Screen_No = 1;
  // The next free index in Panel_Item_Show_No, not the number drawn so far; it ends at 10 after
  // nine draws.
  int List_Count = 1;
  int Random_No = 0;
  // Rises with every piece dropped into the dustbin or trolley, so a newer piece lies in front of
  // the older ones.
  int Z_Order_Count = 0;
  // Set by picks from a tray only; a pick from the basket sets Basket_Pick instead.
  int Selected_Tray = 1;
  int Damage_Pos[19] = {};
  // Slot the thrown piece came from, kept so a missed throw can go back. Once set it equals
  // Damage_Pos of that tray.
  int Dustbin_Pick_Slot[19] = {};
  int Dustbin_Count = 0;
  int Basket_Count = 0;
  // Stays 0 until the first pick from the basket, which keeps the refill test in onTouchesMoved
  // off during the throwing phase.
  int Basket_Pick = 0;
  // Unlike the damaged slot this can be any slot, so it is recorded at every shopping pick.
  int Trolly_Pick_Slot[19] = {};
  // Trays refilled on each screen; 9 means just finished, 10 finished and left by an arrow.
  int Basket_Screen1_Count = 0, Basket_Screen2_Count = 0;
  int Trolly_Screen1_Count = 0, Trolly_Screen2_Count = 0;
  int Trolly_Count = 0;
  // How many of the five listed vegetables are on each screen; the trolley counts are compared
  // with these.
  int List_Screen1_Count = 0, List_Screen2_Count = 0;
  bool Is_Picked = false;
  eng::Vec2 Tray_Slot_Pos[7];
  eng::Vec2 Touch_Location;
  eng::Layer* Cupboard_Layer = nullptr;
  eng::Layer* Character_Layer = nullptr;
  eng::Sprite* BG[3] = {};
  eng::Sprite* Cupboard_Back[3] = {};
  eng::Sprite* Cupboard_Up[3] = {};
  eng::Sprite* Next_Btn = nullptr;
  eng::Sprite* Prev_Btn = nullptr;
  eng::Sprite* Basket_Back = nullptr;
  eng::Sprite* Basket_Front = nullptr;
  eng::Sprite* Basket_Veg[19] = {};
  eng::Sprite* DustBin_Back = nullptr;
  eng::Sprite* DustBin_Front = nullptr;
  eng::Sprite* Dustbin_Veg[19] = {};
  eng::Sprite* Trolly_Back = nullptr;
  eng::Sprite* Trolly_Front = nullptr;
  eng::Sprite* Trolly_Veg[6] = {};
  eng::Sprite* Panel = nullptr;
  eng::Sprite* Panel_Item[6] = {};
  eng::Sprite* Right_Sign[6] = {};
  eng::Sprite* CupBoard_Tray[19] = {};
  eng::Sprite* CupBoard_Veg[19][7] = {};
  // One sprite reused for every drag, with its texture changed at each pick.
  eng::Sprite* Picked_Object = nullptr;
};
