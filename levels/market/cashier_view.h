// Level 3, last scene: the cashier. The total of the five bags lies on the counter as notes
// and coins of 50, 10, 5 and 1; the child drags each piece into its compartment of the open
// till. When all is paid the level is done and the settings panel shows its next button.
#pragma once
#include <vector>

#include "common/skeleton.h"
#include "engine/engine.h"

class Cashier_View : public eng::Layer {
  SCENE_SKELETON_MEMBERS(Cashier_View, false)

 public:
  static eng::Ptr<Cashier_View> create() { return eng::createNode<Cashier_View>(); }
  bool init() override;

  void Disply_Money_Texture();
  void Entry_Effect();
  void Trolly_Entry_Exit(int mode);
  void Hand_Indication_Show(int step);
  void Tool_Complete_Call();
  void Scale_Action(float delay, int times, eng::Node* node, float duration, float scale,
                    bool withSound) {
    SceneSkeleton::scaleAction(delay, times, node, duration, scale, withSound);
  }

  // How a total is paid: notes of 50 and 10, coins of 5 and 1.
  struct Change {
    int note50, note10, coin5, coin1;
  };
  static Change breakUp(int total);

  // Read by tests.
  int moneyCount() const { return Money_Count; }
  int paidCount() const { return Paid_Count; }
  bool picked() const { return Is_Picked; }
  eng::Sprite* money(int i) const { return Money[i]; }
  eng::Sprite* tillSlot(int i) const { return Till_Slot[i]; }
  eng::Sprite* pickedObject() const { return Picked_Object; }

 private:
  int Note50_Count = 0, Note10_Count = 0, Coin5_Count = 0, Coin1_Count = 0;
  int Money_Count = 0;
  int Money_Fill_Index = 1;
  int Picked_Money = 1;
  bool Is_Picked = false;
  int Paid_Count = 0;
  eng::Layer* Character_Layer = nullptr;
  eng::Label* Total_Label = nullptr;
  eng::Sprite* BG = nullptr;
  eng::Sprite* Cash_Table = nullptr;
  eng::Sprite* Billing_Machine = nullptr;
  // Indexed from 1; element 0 stays null.
  std::vector<eng::Sprite*> Money;
  eng::Sprite* Till_Slot[5] = {};
  eng::Sprite* Trolly = nullptr;
  eng::Sprite* Picked_Object = nullptr;
  eng::Vec2 Touch_Location;
};
