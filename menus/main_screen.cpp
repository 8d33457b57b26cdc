/*
 * Builds the title scene in init() and reacts to its three buttons on press. Entrances and idle
 * loops are separate actions running side by side on the same sprites, so their times have to fit
 * together. Sound state lives in the shared flag isSound, which init() applies to picture and
 * volumes and the sound button flips. A tap on play switches input off, and the end of the
 * button's hop, not a timer, moves on to the street.
 */
#include "menus/main_screen.h"

#include "ads/brimlet.h"
#include "common/feedback.h"
#include "common/globals.h"
#include "common/skeleton.h"
#include "menus/level_screen.h"

using namespace eng::a;

REGISTER_SCENE(KOV_Main_Screen);

eng::Ptr<eng::Scene> KOV_Main_Screen::createScene() {
  return SceneSkeleton::createScene<KOV_Main_Screen>();
}

eng::Ptr<KOV_Main_Screen> KOV_Main_Screen::create() { return eng::createNode<KOV_Main_Screen>(); }

bool KOV_Main_Screen::init() {
  if (!Layer::init()) return false;

  Brimlet::hideRectangleBanner();
  Brimlet::showBannerAdsTop();
  SceneSkeleton::begin(this);

  const float sx = design_sx();
  const float sy = design_sy();
  const float mean = design_mean();
  const eng::Size win = eng::Director::get().getWinSize();

  auto bg = eng::Sprite::create("KOV_MS_BG.png");
  bg->setPosition(win.width / 2, win.height / 2);
  bg->setScale(sx, sy);
  background_ = addChild(bg);

  // The girl walks in from the right.
  auto girl = eng::Sprite::create("KOV_MS_Char.png");
  girl->setPosition(design_pos(1500, 371));
  girl->setScale(mean);
  girl_ = addChild(girl);
  // Ends at the design position shifted by IPHONEHEIGHT to the right; the title below is shifted
  // by the same amount to the left.
  girl_->runAction(backIn(moveTo(1.0f, {784 * sx + IPHONEHEIGHT, 371 * sy})));

  // She blinks: the closed eyes show for 0.15 s every 2.15 s.
  const eng::Size girlSize = girl_->getContentSize();
  // Lash and closed eyes are children of the girl, so they are placed in her own picture's
  // coordinates, at its centre, and follow her walk and scale without further code.
  const eng::Vec2 girlCentre{girlSize.width / 2, girlSize.height / 2};
  auto lash = eng::Sprite::create("KOV_MS_CharEyeLash.png");
  lash->setPosition(girlCentre);
  eyeLash_ = girl_->addChild(lash);
  eyeLash_->runAction(forever(seq(show(), delay(2.0f), hide(), delay(0.15f))));
  auto closed = eng::Sprite::create("KOV_MS_CharEB.png");
  closed->setPosition(girlCentre);
  eyesClosed_ = girl_->addChild(closed);
  // The mirror image of the lash loop. Both last 2.15 s and must keep the same times, or the girl
  // would at moments show both pairs of eyes or none.
  eyesClosed_->runAction(forever(seq(hide(), delay(2.0f), show(), delay(0.15f))));

  // The title drops in from above the screen.
  auto title = eng::Sprite::create("KOV_MS_titel.png");
  title->setPosition(336 * sx - IPHONEHEIGHT, 1200 * sy);
  title->setRotation(-10);
  title->setScale(mean);
  title_ = addChild(title);
  title_->runAction(backIn(moveTo(1.0f, {336 * sx - IPHONEHEIGHT, 599 * sy})));

  auto play = eng::Sprite::create("KOV_MS_play.png");
  play->setPosition(design_pos(288, 346));
  play->setScale(0);
  play_ = addChild(play);
  play_->runAction(backOut(scaleTo(0.2f, mean)));
  // The loop's first wait of 2 s leaves the 0.2 s entrance time to finish, as both change the
  // scale. 720 degrees is two full turns, so the button comes to rest upright.
  play_->runAction(
      forever(seq(delay(2.0f), rotateBy(0.5f, 720), scaleTo(0.2f, 0.9f), scaleTo(0.2f, 1.0f))));

  auto more = eng::Sprite::create("KOV_MS_more_games.png");
  more->setPosition(design_pos(129, 167));
  more->setScale(sx, sy);
  moreGames_ = addChild(more);
  moreGames_->runAction(seq(delay(0.4f), backInOut(scaleTo(0.2f, mean))));
  // A jump by {0, 0} is three hops in place, with no drift. This loop takes 5 s and the one on the
  // sound button 4 s; the first hops come one after the other, at 2 to 3 s and 3 to 4 s.
  moreGames_->runAction(forever(seq(delay(2.0f), jumpBy(1.0f, {0, 0}, 20, 3), delay(2.0f))));

  auto sound = eng::Sprite::create("KOV_MS_sound_on.png");
  sound->setPosition(design_pos(443, 167));
  sound->setScale(0);
  sound_ = addChild(sound);
  sound_->runAction(seq(delay(0.2f), backInOut(scaleTo(0.2f, mean))));
  sound_->runAction(forever(seq(delay(3.0f), jumpBy(1.0f, {0, 0}, 20, 3))));

  // Parked far away and silent until play is tapped.
  if (auto particles = eng::ParticleSystem::create("play_particle.plist")) {
    particles->setPosition(100000000, 100000000);
    particles->setScale(mean);
    particles->stopSystem();
    playParticles_ = addChild(particles, 10);
  }

  // The button was created with the "on" picture, so just the muted state needs correcting here.
  // With sound on, the volumes are left as they are.
  if (!isSound) {
    sound_->setTexture("KOV_MS_sound_off.png");
    auto& audio = eng::Audio::get();
    audio.setBackgroundMusicVolume(0);
    audio.setEffectsVolume(0);
  }

  // One second is also what the girl's walk and the title's drop take, so input opens when they
  // have arrived.
  SceneSkeleton::finish(this, {.inputOnAfter = 1.0f, .withKeyboard = true});
  return true;
}

void KOV_Main_Screen::Touch_Enable() { SceneSkeleton::touchEnable(this, true); }

void KOV_Main_Screen::Touch_Disable() { SceneSkeleton::touchDisable(this, true); }

void KOV_Main_Screen::ReplaceScene() {
  eng::Director::get().replaceScene(
      eng::TransitionFade::create(1.0f, Level_screen_L::createScene()));
}

// The buttons form one else-if chain, so a tap triggers at most one of them, tested in the order
// sound, more games, play.
bool KOV_Main_Screen::onTouchesBegan(eng::Touch* touch, eng::Event*) {
  touchPoint_ = SceneSkeleton::touchPoint(this, touch);
  const float sx = design_sx();
  const float sy = design_sy();

  // The press animation keeps the button at opacity 250, so a second tap during it does
  // not toggle back.
  if (sound_->getBoundingBox().containsPoint(touchPoint_) && sound_->getOpacity() == 255) {
    BUTTON_TAPSOUND();
    sound_->setOpacity(250);
    // The closing fade of zero length puts the opacity back to 255 and so reopens the button after
    // 0.2 s.
    sound_->runAction(
        seq(scaleTo(0.1f, 0.9f * sx, 0.9f * sy), scaleTo(0.1f, sx, sy), fadeTo(0, 255)));
    auto& audio = eng::Audio::get();
    if (isSound) {
      isSound = false;
      sound_->setTexture("KOV_MS_sound_off.png");
      audio.setBackgroundMusicVolume(0);
      audio.setEffectsVolume(0);
    } else {
      isSound = true;
      sound_->setTexture("KOV_MS_sound_on.png");
      // Music comes back at 0.4, under the effects at 1.0.
      audio.setBackgroundMusicVolume(0.4f);
      audio.setEffectsVolume(1.0f);
    }
  } else if (moreGames_->getBoundingBox().containsPoint(touchPoint_) &&
             moreGames_->getOpacity() == 255) {
    BUTTON_TAPSOUND();
    Brimlet::showMoreApps();
  } else if (play_->getBoundingBox().containsPoint(touchPoint_)) {
    BUTTON_TAPSOUND();
    // All input stays off until the street switches it on: one tap, one transition.
    Touch_Disable();
    eng::Audio::get().playEffect("tap_item.mp3");
    if (playParticles_) {
      // Moved in from its parking place before the restart, so the burst appears at the button.
      playParticles_->setPosition(play_->getPosition());
      playParticles_->resetSystem();
    }
    // The hop delays the change by 1 s, which gives the sound and the burst time to be noticed
    // before the fade begins.
    play_->runAction(seq(jumpBy(1.0f, {0, 0}, 10, 2), call([this] { ReplaceScene(); })));
  }
  return true;
}

// Moving and lifting just record the point; nothing on this screen starts on release.
void KOV_Main_Screen::onTouchesMoved(eng::Touch* touch, eng::Event*) {
  touchPoint_ = SceneSkeleton::touchPoint(this, touch);
}

void KOV_Main_Screen::onTouchesEnded(eng::Touch* touch, eng::Event*) {
  touchPoint_ = SceneSkeleton::touchPoint(this, touch);
}

// Ends the director at once. After a tap on play the keyboard is off as well, so the key cannot
// quit during the change to the street.
void KOV_Main_Screen::onKeyReleased(eng::Layer::KeyCode, eng::Event*) {
  eng::Director::get().end();
}
