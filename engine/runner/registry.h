// What the game makes known to the engine's headless runner and test tools: its scene
// classes (for `goto CLASS`) and its shared globals (for `set` and the dump).
//
//   eng::registry::addScene("KOV_Spa_View", [] { return KOV_Spa_View::createScene(); });
//   eng::registry::addGlobal("isSelectedLevel", &isSelectedLevel);
//   eng::registry::addGlobal("Price_Assign", Price_Assign, 15);
#pragma once
#include <functional>
#include <map>
#include <string>
#include <variant>
#include <vector>

#include "engine/node/node.h"

namespace eng::registry {

using SceneFactory = std::function<Ptr<Scene>()>;
void addScene(const std::string& className, SceneFactory factory);
// Null when unknown.
SceneFactory findScene(const std::string& className);
std::vector<std::string> sceneNames();

struct Global {
  std::variant<bool*, int*, unsigned*, float*> ptr;
  size_t count = 1;  // > 1: an array
};
void addGlobal(const std::string& name, bool* p);
void addGlobal(const std::string& name, int* p, size_t count = 1);
void addGlobal(const std::string& name, unsigned* p, size_t count = 1);
void addGlobal(const std::string& name, float* p, size_t count = 1);
const std::map<std::string, Global>& globals();

// Sets a global, or one element of an array global written NAME[i], from text: "true",
// "false", "1" or "0" for bools, a number for the others (ints take whole numbers only).
// False, with the reason in `error`, when the name, index or value is not valid.
bool setGlobal(const std::string& nameOrElement, const std::string& value, std::string* error);

}  // namespace eng::registry
