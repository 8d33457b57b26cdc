#include "common/levels.h"

#include <cxxabi.h>

#include <cstdlib>

#include "common/globals.h"
#include "common/skeleton.h"
#include "engine/audio/audio.h"
#include "engine/render/texture_cache.h"

const char* levelSceneName(int level) {
  static const char* const kFirstScenes[] = {"Mall_Cleaning_View", "KOV_Dresssup_View",
                                             "Vegetable_View",     "KOV_Ready_For_Mall_View",
                                             "KOV_Donut_View",     "KOV_Spa_View"};
  if (level < 1 || level > 6) return nullptr;
  return kFirstScenes[level - 1];
}

eng::Ptr<eng::Scene> createLevelScene(int level) {
  const char* name = levelSceneName(level);
  if (!name) return nullptr;
  auto factory = eng::registry::findScene(name);
  if (!factory) return nullptr;
  return factory();
}

namespace {

// A scene's images and sound effects, decoded on worker threads ahead of its need.
void preloadAhead(const char* scene) {
  eng::preloadScene(scene);
  eng::preloadSceneEffects(scene);
}

}  // namespace

namespace SceneSkeleton {

void preloadOwnImages(const std::type_info& type) {
  int status = 0;
  char* name = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
  if (status == 0 && name) preloadAhead(name);
  std::free(name);
}

void preloadNextScenes(const std::string& scene) {
  // What a child can reach next from each screen (the street and the loading screen are
  // also where every level ends).
  static const struct {
    const char* scene;
    const char* next[4];
  } kNext[] = {
      {"KOV_Main_Screen", {"Level_screen_L"}},
      {"Level_screen_L", {"Loading_AD"}},
      {"Mall_Cleaning_View",
       {"MC_Floor_Repair_PopUp", "MC_Lamp_Repair_PopUp", "MC_MachineClean_PopUp",
        "Fill_The_Bottle"}},
      {"Vegetable_View", {"Check_Weight"}},
      {"Check_Weight", {"Price_Tag_Assign"}},
      {"Price_Tag_Assign", {"Cashier_View"}},
      {"KOV_Ready_For_Mall_View", {"KOV_RFM_BurgerView", "KOV_RFM_Purse_View"}},
      {"KOV_Donut_View", {"KOV_DonutPopUp"}},
      {"KOV_DonutPopUp", {"KOV_DonutFrie_PopUp"}},
  };
  if (scene == "Level_screen_L") {
    // A shop starts its level at the tap: the street decodes and uploads the first scene
    // of every level while it shows.
    for (int level = 1; level <= 6; ++level) preloadAhead(levelSceneName(level));
  }
  if (scene == "Loading_AD") {  // the level the child picked
    if (const char* level = levelSceneName(isSelectedLevel)) preloadAhead(level);
    return;
  }
  for (const auto& row : kNext) {
    if (scene != row.scene) continue;
    for (const char* next : row.next)
      if (next) preloadAhead(next);
  }
}

}  // namespace SceneSkeleton
