// Lists of asset names by scene class, in a text file of the asset folder: one line a scene,
// "CLASS<tab>NAME<tab>NAME..." (names may hold spaces), "#" lines are comments. The images
// each scene shows at its start (preload.txt) and the sound effects its code plays
// (effects.txt) are kept this way; the line kLaunchList holds what any scene may need from
// the launch on.
//
//   auto lists = eng::readSceneLists(Director::get().fullPath("effects.txt"));
//   for (const auto& file : lists["KOV_Spa_View"]) audio.preloadEffect(file);
#pragma once
#include <map>
#include <string>
#include <vector>

namespace eng {

inline constexpr const char* kLaunchList = "@launch";

// Empty when the file cannot be read.
std::map<std::string, std::vector<std::string>> readSceneLists(const std::string& path);

}  // namespace eng
