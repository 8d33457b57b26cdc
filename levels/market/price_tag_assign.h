// Level 3, third scene: the checkout. The five tagged bags come along the conveyor belt; the
// child holds each under the scanner's beam for a second, the billing machine shows its
// price and the bag hops into the shopkeeper's trolley. Total_Money is summed here for the
// cashier.
#pragma once
#include "common/skeleton.h"
#include "engine/engine.h"

class Price_Tag_Assign : public eng::Layer {
  SCENE_SKELETON_MEMBERS(Price_Tag_Assign, false)

 public:
  static eng::Ptr<Price_Tag_Assign> create() { return eng::createNode<Price_Tag_Assign>(); }
  bool init() override;

  void Trolly_Entry_Exit(int mode);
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
  bool picked() const { return Is_Picked; }
  bool scanning() const { return Is_Scanning; }
  eng::Sprite* bag(int k) const { return Bag[k]; }
  eng::Sprite* scannerLight() const { return Scanner_Light; }
  eng::Label* billingLabel() const { return Billing_Label; }
  eng::Vec2 restPos() const { return Bag_Rest_Pos; }
  // The beam area: 110 x 200 from the lower left corner of the beam's box.
  eng::Rect beamArea() const;

 private:
  void stopScan();

  bool Is_Picked = false;
  bool Is_Scanning = false;
  int Bag_No = 0;
  unsigned int Scan_Sound_Id = 0;
  eng::Vec2 Bag_Rest_Pos;
  eng::Layer* Character_Layer = nullptr;
  eng::Label* Billing_Label = nullptr;
  eng::Sprite* BG = nullptr;
  eng::Sprite* Scanner = nullptr;
  eng::Sprite* Scanner_Light = nullptr;
  eng::Sprite* Cash_Table = nullptr;
  eng::Sprite* Belt = nullptr;
  eng::Sprite* Billing_Machine = nullptr;
  eng::Sprite* Trolly = nullptr;
  eng::Sprite* Bag[6] = {};
  eng::Vec2 Touch_Location;
};
