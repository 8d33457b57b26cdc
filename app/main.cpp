// Desktop and headless entry: the engine's runner plays the role of the platform's library
// hook and creates the one application object.
#include "engine/platform/main.h"

int main(int argc, char** argv) {
  return eng::runMain(argc, argv, [] { return std::unique_ptr<eng::Application>(); }, [] {});
}
