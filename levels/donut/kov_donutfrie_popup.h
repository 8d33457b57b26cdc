// Level 5, the fryer: pour oil into the pan, switch the fryer on and wait for the clock,
// switch it off, put the raw donut into the oil, let it brown and lift it onto the plate.
// The donut shop follows for decorating.
#pragma once
#include "common/skeleton.h"
#include "engine/engine.h"

class KOV_DonutFrie_PopUp : public eng::Layer {
  SCENE_SKELETON_MEMBERS(KOV_DonutFrie_PopUp, true)

 public:
  static eng::Ptr<KOV_DonutFrie_PopUp> create() { return eng::createNode<KOV_DonutFrie_PopUp>(); }
  bool init() override;

  void Tool_Come();
  void Tool_Indication(int step);
  void Tool_Out();
  void EndTool();
  void Tool_Pick_Indication(int step);
  void Clock_Entry_Exit();
  void Donut_Animation();
  void Tool_1_OilBottle();
  void Tool_3_Donut_InBucket();
  void Tool_4_Donut_InPlate();
  void Replace_Decoration();

  // Read by tests.
  int toolStep() const { return Tool_Step; }
  bool toolPicked() const { return Is_Tool_Picked; }
  unsigned frySoundId() const { return Fry_Sound_Id; }
  eng::Sprite* tool(int t) const { return Fry_Tool[t]; }
  eng::Sprite* fryerButton() const { return Fryer_Button; }
  eng::Sprite* panOil() const { return Pan_Oil; }
  eng::Sprite* panDonut() const { return Pan_Donut; }
  eng::Sprite* panTarget() const { return Pan_Target; }
  eng::Sprite* clockOverlay() const { return Clock_Overlay; }
  eng::Sprite* pickedObject() const { return Picked_Object; }

 private:
  bool Is_Tool_Picked = false;
  int Tool_Step = 0;
  unsigned int Fry_Sound_Id = 0;
  // The raw donut in the oil cannot be lifted out until it has browned.
  bool Donut_Browning = false;
  eng::Sprite* BG = nullptr;
  eng::Vec2 Touch_Location;
  eng::Sprite* Popup_Frame = nullptr;
  eng::Sprite* Clock = nullptr;
  eng::Sprite* Clock_Yellow = nullptr;
  eng::Sprite* Clock_Green = nullptr;
  eng::Sprite* Clock_Dot = nullptr;
  eng::Sprite* Clock_Overlay = nullptr;
  eng::Sprite* Fryer_Back = nullptr;
  eng::Sprite* Pan_Oil = nullptr;
  eng::Sprite* Fryer_Front = nullptr;
  eng::Sprite* Fryer_Button = nullptr;
  eng::Sprite* Pan_Donut = nullptr;
  eng::Sprite* Fry_Tool[5] = {};
  eng::Vec2 Fry_Tool_Pos[5];
  eng::Sprite* Picked_Object = nullptr;
  eng::Sprite* Tool_Collider = nullptr;
  eng::Sprite* Pan_Target = nullptr;
  eng::ParticleSystem* Oil_Pour_Particle = nullptr;
  eng::ParticleSystem* Smoke_Particle = nullptr;
  eng::ParticleSystem* Boil_Particle = nullptr;
};
