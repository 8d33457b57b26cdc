// Desktop, headless and browser entry: the engine's runner plays the role of the platform's
// library hook and creates the one application object.
#include "engine/platform/main.h"

#include "app/game_app.h"
#include "common/globals.h"
#ifdef __EMSCRIPTEN__
#include "engine/platform/web/web_backends.h"
namespace platform = eng::web;
#else
#include "engine/platform/sdl/sdl_backends.h"
namespace platform = eng::sdl;
#endif

namespace {

void registerGame() { registerGlobals(); }

}  // namespace

int main(int argc, char** argv) {
  eng::setBackends(platform::backends());
  return eng::runMain(
      argc, argv, [] { return std::unique_ptr<eng::Application>(std::make_unique<Game_App>()); },
      registerGame);
}
