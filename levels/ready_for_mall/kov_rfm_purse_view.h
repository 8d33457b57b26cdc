// The purse popup of the ready-for-mall room: open the purse, drop the five things into it
// one after another, close it; the popup then pops itself and the room goes on.
#pragma once
#include "common/skeleton.h"
#include "engine/engine.h"

class KOV_RFM_Purse_View : public eng::Layer {
  SCENE_SKELETON_MEMBERS(KOV_RFM_Purse_View, true)

 public:
  static eng::Ptr<KOV_RFM_Purse_View> create() { return eng::createNode<KOV_RFM_Purse_View>(); }
  bool init() override;

  void Tool_Indication();
  void Check_PutIn_Purse();
  void Pop_View();

  // Read by tests.
  int toolStep() const { return Tool_Step; }
  bool isPicked() const { return Is_Picked; }
  eng::Sprite* purseItem(int i) const { return Purse_Item[i]; }
  eng::Sprite* purseTarget() const { return Purse_Target; }
  eng::Sprite* purseClosed() const { return Purse_Closed; }
  eng::Sprite* purseFront() const { return Purse_Front; }
  eng::Sprite* pickedObject() const { return Picked_Object; }

 private:
  bool Is_Picked = false;
  int Tool_Step = 0;
  eng::Sprite* BG = nullptr;
  eng::Sprite* PopUp_Frame = nullptr;
  eng::Vec2 Touch_Location;
  // Indexed 1 to 5.
  eng::Sprite* Purse_Item[6] = {};
  eng::Vec2 Purse_Item_Pos[6];
  eng::Sprite* Picked_Object = nullptr;
  eng::Sprite* Purse_Front = nullptr;
  eng::Sprite* Purse_Back = nullptr;
  eng::Sprite* Purse_Closed = nullptr;
  eng::Sprite* Purse_Target = nullptr;
};
