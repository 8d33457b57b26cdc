// Level 3, second scene: the weighing machine. The five bought vegetables come one after
// another as bags onto the scale; the child presses the button that shows the bag's
// vegetable, the printed receipt sticks to the bag as its price tag, and the bag is dragged
// onto the counter. The prices drawn here stay for the rest of the level.
#pragma once
#include "common/skeleton.h"
#include "engine/engine.h"

class Check_Weight : public eng::Layer {
  SCENE_SKELETON_MEMBERS(Check_Weight, false)

 public:
  static eng::Ptr<Check_Weight> create() { return eng::createNode<Check_Weight>(); }
  bool init() override;

  void Bag_Enter();
  void Bag_Intersect_Method();
  void Hand_Indication_Show(int step);
  void Tool_Complete_Call();
  void View_Done();
  void Scale_Action(float delay, int times, eng::Node* node, float duration, float scale,
                    bool withSound) {
    SceneSkeleton::scaleAction(delay, times, node, duration, scale, withSound);
  }

  // Read by tests.
  int bagNo() const { return Bag_No; }
  float bagWeight(int k) const { return Bag_Weight[k]; }
  bool picked() const { return Is_Picked; }
  eng::Sprite* bag(int k) const { return Bag[k]; }
  eng::Sprite* machineBtn(int i) const { return Machine_Btn[i]; }
  eng::Sprite* receipt() const { return Receipt; }
  eng::Label* weightLabel() const { return Weight_Label; }
  eng::Label* priceLabel() const { return Price_Label; }
  eng::Vec2 inLayer(eng::Node* node) const;

 private:
  bool Is_Picked = false;
  float Bag_Weight[6] = {};
  int Bag_No = 0;
  eng::Vec2 Bag_Rest_Pos{790, 515};
  eng::Layer* Character_Layer = nullptr;
  eng::Label* Weight_Label = nullptr;
  eng::Label* Price_Label = nullptr;
  eng::Sprite* BG = nullptr;
  eng::Sprite* Cash_Table = nullptr;
  eng::Sprite* Weight_Machine = nullptr;
  eng::Sprite* Bag[6] = {};
  eng::Sprite* Receipt = nullptr;
  eng::Sprite* Receipt_Back = nullptr;
  eng::Sprite* Receipt_Front = nullptr;
  eng::Sprite* Machine_Btn[10] = {};
  eng::Vec2 Touch_Location;
};
