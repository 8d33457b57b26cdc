/*
 * Parses tab-separated asset lists line by line into a map from scene class to names, kept in file
 * order.
 */
#include "engine/base/scene_lists.h"

#include <fstream>
#include <sstream>

namespace eng {

std::map<std::string, std::vector<std::string>> readSceneLists(const std::string& path) {
  std::map<std::string, std::vector<std::string>> lists;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    std::istringstream words(line);
    std::string name, file;
    std::getline(words, name, '\t');
    if (name.empty()) continue;
    // Repeated lines for one class add to the same list; a class without names still gets an empty
    // one.
    auto& files = lists[name];
    while (std::getline(words, file, '\t'))
      if (!file.empty()) files.push_back(file);
  }
  return lists;
}

}  // namespace eng
