// The menu screens on a fresh engine: the shell's test engine plus the images whose sizes
// the menus' hit tests depend on, and a way to reach the layer of the running scene.
#pragma once
#include "menus/level_screen.h"
#include "menus/main_screen.h"
#include "shell_support.h"

namespace menustest {

class MenusTest : public shelltest::ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    writePng("KOV_MS_play.png", 210, 210);
    writePng("KOV_MS_more_games.png", 140, 140);
    writePng("KOV_MS_sound_on.png", 140, 140);
    writePng("KOV_MS_sound_off.png", 140, 140);
    writePng("KOV_MS_Char.png", 340, 660);
    writePng("KOV_MS_titel.png", 560, 250);
    writeParticles("play_particle.plist");
    writeParticles("success 6.plist");
    writePng("KOV_btn_home.png", 96, 96);
    writePng("KOV_btn_MoreGame.png", 96, 96);
    for (const char* shop : {"Cleaning.png", "Dress-up.png", "Market-veg-fruit.png",
                             "Redy-for-mall-1.png", "Dount.png", "Spa.png"}) {
      writePng(shop, 280, 240);
    }
  }

  // The game layer of the running scene (during a fade, of the incoming scene), or null.
  template <class T>
  static T* running() {
    eng::Scene* scene = eng::Director::get().getRunningScene();
    if (auto* fade = dynamic_cast<eng::TransitionScene*>(scene)) scene = fade->getInScene();
    if (!scene || scene->getChildren().empty()) return nullptr;
    return dynamic_cast<T*>(scene->getChildren().front().get());
  }
  static bool inTransition() { return eng::Director::get().isInTransition(); }
  static bool inputOn() { return eng::Director::get().getEventDispatcher().isEnabled(); }

  // Shows a menu screen and lets its one-second input lock and its entry animations pass.
  template <class T>
  T* open() {
    show(T::createScene());
    wait(1.1f);
    return running<T>();
  }
};

}  // namespace menustest
