#include "common/levels.h"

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
