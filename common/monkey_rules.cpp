// What the headless monkey (engine/runner/monkey.h) needs to know about the game: the exit
// popup waits for an answer while the game is paused, and the street and the next button
// choose the level the loading screen starts. A popup scene that a level pushes over its
// main scene belongs in pushedScenes, with that scene: the monkey pushes it over its parent.
#include "engine/runner/monkey.h"

namespace {

const bool rulesSet = [] {
  eng::runner::MonkeyRules rules;
  rules.skipScenes = {"Runner_Demo"};
  rules.pushedScenes = {{"KOV_RFM_BurgerView", "KOV_Ready_For_Mall_View"},
                        {"KOV_RFM_Purse_View", "KOV_Ready_For_Mall_View"},
                        {"Fill_The_Bottle", "Mall_Cleaning_View"},
                        {"MC_Floor_Repair_PopUp", "Mall_Cleaning_View"},
                        {"MC_Lamp_Repair_PopUp", "Mall_Cleaning_View"},
                        {"MC_MachineClean_PopUp", "Mall_Cleaning_View"}};
  rules.popupClasses = {"Exit_PopUp_Ad_View"};
  rules.popupFlag = "open_check";
  rules.choices = {{"isSelectedLevel", {"1", "2", "3", "4", "5", "6"}}};
  eng::runner::setMonkeyRules(std::move(rules));
  return true;
}();

}  // namespace
