// Level 1, the shop: litter into the dustbin and goods back on the stand (the bottle is
// filled in a scene of its own), then five tools from the right edge (mop, water tool,
// wall cleaner, towel, hammer), then the lamp and the machine are repaired in popups.
#pragma once
#include "common/skeleton.h"
#include "engine/engine.h"

class Mall_Cleaning_View : public eng::Layer {
  SCENE_SKELETON_MEMBERS(Mall_Cleaning_View, true)

 public:
  static eng::Ptr<Mall_Cleaning_View> create() { return eng::createNode<Mall_Cleaning_View>(); }
  bool init() override;

  void Position_Methos();
  void DustBinCome();
  void DustBinOut();
  void Tool_1_ObjTo_DustBin();
  void Tool_2_ObjTo_Stand();
  void EndTool();
  void Tool_Indication(int step);
  void Tool_Pick_Indication(int step);
  void Floor_Object_Indication();

  // The tool steps and the repairs.
  void CleaningTool_Come(int tool, float seconds);
  void CleaningTool_Out(int tool, float seconds);
  void Progres_BarCome();
  void Progres_BarOut();
  void Tool_3_MobCleaning();
  void Tool_4_WaterCleaning();
  void Tool_5_WallCleaning();
  void Tool_6_TowelClean();
  void Tool_7_Hammer();
  void Tool_8_LightRepairStart();
  void Tool_8_LightRepair();
  void Tool_9_MachineRepaired();

  // Read by tests.
  int toolStep() const { return Tool_Step; }
  bool toolPicked() const { return Is_Tool_Picked; }
  eng::Sprite* pickedObject() const { return Picked_Object; }
  eng::Sprite* dirtObject(int j) const { return Dirt_Object[j]; }
  eng::Sprite* standObject(int j) const { return Stand_Object[j]; }
  eng::Sprite* standItemFloor(int j) const { return Stand_Item_Floor[j]; }
  eng::Sprite* cleaningTool(int t) const { return Cleaning_Tool[t]; }
  eng::Sprite* broomDust(int j) const { return Broom_Dust[j]; }
  eng::Sprite* waterPuddle(int j) const { return Water_Puddle[j]; }
  eng::Sprite* wallDirt(int j) const { return Wall_Dirt[j]; }
  eng::Sprite* bgItem(int i) const { return BG_Item[i]; }
  eng::Sprite* dustBinBack() const { return DustBin_Back; }
  eng::Sprite* progressBack() const { return Progress_Back; }
  eng::ProgressTimer* progressBar() const { return Progress_Bar; }

 private:
  // One rubbing tool: the step's targets and numbers (see Rub()).
  struct RubTool {
    int step;
    float probeDy;
    eng::Sprite* const* targets;
    int count;
    bool handPerTarget;
    const char* sound;
    float soundLock;
    bool dust;
    int opacityStep;
    float progressStep;
    eng::Sprite* counter;  // null: done when the only target is clear
    int doneAt;
  };
  void Rub(const RubTool& tool);
  // Pushes a popup scene known by name; false when it is not in this build.
  bool Push_PopUp(const char* className, float fade);

  bool Is_Tool_Picked = false;
  int Tool_Step = 0;
  eng::Sprite* BG = nullptr;
  eng::Vec2 Touch_Location;
  eng::Sprite* BG_Item_Light = nullptr;
  eng::Sprite* BG_Item[10] = {};
  eng::Vec2 BG_Item_Pos[10];
  eng::Sprite* Dirt_Object[10] = {};
  eng::Vec2 Dirt_Object_Pos[10];
  eng::Sprite* Broom_Dust[5] = {};
  eng::Vec2 Broom_Dust_Pos[5];
  eng::Sprite* Water_Puddle[5] = {};
  eng::Vec2 Water_Puddle_Pos[5];
  eng::Sprite* Wall_Dirt[7] = {};
  eng::Vec2 Wall_Dirt_Pos[7];
  eng::Sprite* Stand_Object[7] = {};
  eng::Vec2 Stand_Object_Pos[7];
  eng::Sprite* Stand_Item_Floor[7] = {};
  eng::Vec2 Stand_Item_Floor_Pos[7];
  eng::Sprite* DustBin_Back = nullptr;
  eng::Sprite* DustBin_Front = nullptr;
  eng::Sprite* Cleaning_Tool[10] = {};
  eng::Vec2 Cleaning_Tool_Pos[10];
  eng::ParticleSystem* Dust_Particle = nullptr;
  eng::Sprite* Picked_Object = nullptr;
  eng::Sprite* Tool_Collider = nullptr;
  eng::Sprite* Progress_Back = nullptr;
  eng::ProgressTimer* Progress_Bar = nullptr;
};
