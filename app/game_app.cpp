#include "app/game_app.h"

#include "ads/brimlet.h"
#include "common/globals.h"
#include "engine/audio/audio.h"
#include "engine/base/scene_lists.h"
#include "engine/render/texture_cache.h"
#include "menus/main_screen.h"

namespace {

constexpr const char* kMusic = "LEVEL SCREEN MUSIC.mp3";

// Frame heights in pixels of the screens that are not wide (compared exactly).
constexpr float kNotWideHeights[] = {768, 1024, 1536, 1620, 1668, 2048, 2160, 2224, 2388, 2732};

}  // namespace

bool isNotWideFrameHeight(float height) {
  for (float h : kNotWideHeights) {
    if (height == h) return true;
  }
  return false;
}

Game_App::~Game_App() { eng::Audio::get().end(); }

void Game_App::initGLContextAttrs() {
  // The engine's surfaces are made with these attributes already; nothing to hand over.
}

bool Game_App::applicationDidFinishLaunching() {
  auto& director = eng::Director::get();
  auto& audio = eng::Audio::get();

  // The view is the platform's frame; the engine has one from the start.
  director.setDisplayStats(false);
  director.setAnimationInterval(1.0f / 60);

  const eng::Size frame = director.getFrameSize();
  ResolutionSize = frame;
  Device_Resosultion_Height = frame.height;

  director.setDesignResolutionSize({1024, 768});

  const eng::Size frameNow = director.getFrameSize();
  eng::log("Framesize.width=%f ,Framesize.height=%f", frameNow.width, frameNow.height);

  ISIPHONE = !isNotWideFrameHeight(frameNow.height);

  // The images drawn from then on come from the set the frame needs: the 2x set on a dense
  // screen. Every size stays in design units, so nothing else changes.
  eng::setImageSet(eng::imageSetFor(frameNow, director.getDesignResolutionSize()));

  director.setProjection2D();

  // Sound is on at every launch.
  audio.playBackgroundMusic(kMusic, true);
  audio.setBackgroundMusicVolume(0.6f);

  auto& store = eng::Store::get();
  if (!store.getBool("FIRST_TIME", false)) {
    store.setBool("FIRST_TIME", true);
    // Written (and synced) once the first frame is on screen: the launch does not wait for
    // the disk.
    eng::afterFirstFrame([] { eng::Store::get().flush(); });
  }

  if (ISIPHONE) {
    IPHONESCALE = 0.8f;
    IPHONEHEIGHT = 130.0f;
  }

  director.runWithScene(KOV_Main_Screen::createScene());

  Brimlet::showBannerAdsTop();

  audio.preloadEffect("View_Complete_Sfx.mp3");
  audio.preloadEffect("clock_ticking.mp3");
  // The effects the shared code plays in every scene (taps, the praise voice, sparkles).
  eng::preloadSceneEffects(eng::kLaunchList);
  return true;
}

void Game_App::applicationDidEnterBackground() {
  eng::Director::get().stopAnimation();
  eng::Audio::get().pauseBackgroundMusic();
  eng::Audio::get().pauseAllEffects();
}

void Game_App::applicationWillEnterForeground() {
  eng::Director::get().startAnimation();
  eng::Audio::get().resumeBackgroundMusic();
  eng::Audio::get().resumeAllEffects();
}

void GetBannerHeight(eng::Layer* layer) {
  if (!layer) return;
  auto& audio = eng::Audio::get();
  // Music that was stopped comes back (at whatever volume the sound switch left it).
  if (!audio.isBackgroundMusicPlaying()) audio.playBackgroundMusic(kMusic, true);

  const int banner = Brimlet::getBannerHeight();
  if (banner == 0) return;
  if (layer->getScaleY() != 1.0f) return;      // room made already
  if (Device_Resosultion_Height <= 0) return;  // no frame known yet
  // A negative or screen-high answer is no banner: it would stretch or fold the scene.
  if (banner < 0 || static_cast<float>(banner) >= Device_Resosultion_Height) return;
  layer->setAnchorPoint({0.5f, 0.0f});
  layer->setScaleY(1.0f - static_cast<float>(banner) / Device_Resosultion_Height);
}
