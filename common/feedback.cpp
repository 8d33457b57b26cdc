/*
 * Plays the scenes' short sounds, pulses nodes, and builds and moves a layered character. Most
 * sounds go through playOnce; the praise voice instead keeps its effect id in the global Stop_SFX
 * so that the next praise can stop it. Character_Create leaves its layer hidden, and
 * Character_Entry_Exit with mode 1 shows it and slides it in.
 */
#include "common/feedback.h"

#include "common/globals.h"

namespace {

void playOnce(const char* file) { eng::Audio::get().playEffect(file, false, 1.0f, 0.0f, 1.0f); }

// The lower scale of a pulse, worked out in double and rounded to float.
float pulseLow(float scale) { return static_cast<float>(static_cast<double>(scale) - 0.1); }

eng::a::ActionPtr pulse(float scale) {
  using namespace eng::a;
  // The dip is a fixed 0.1, not a share of the scale: 1.0 goes to 0.9 and back, 0.5 to 0.4 and
  // back.
  return seq(scaleTo(0.2f, pulseLow(scale)), scaleTo(0.2f, scale));
}

}  // namespace

void TAP_SOUND() { playOnce("tap button.mp3"); }
void BUTTON_TAPSOUND() { playOnce("button_tap_new.mp3"); }
void PICK_SOUND() { playOnce("tool_pick_up.mp3"); }
void PanalCome_SOUND() { playOnce("Panel_Entry.mp3"); }
void PanalOut_SOUND() { playOnce("Tool_Exit.mp3"); }

void Appriciation() {
  static const char* const kVoices[] = {"SV_Appriciation_1.mp3", "SV_Appriciation_2.mp3",
                                        "SV_Appriciation_3.mp3", "SV_Appriciation_4.mp3",
                                        "SV_Appriciation_5.mp3", "SV_Appriciation_6.mp3",
                                        "SV_Appriciation_7.mp3"};
  auto& audio = eng::Audio::get();
  audio.stopEffect(Stop_SFX);  // the previous praise never overlaps the new one
  // n - 1 has to stay within the seven entries: 7 picks index 6, the last one. Another voice needs
  // both the array and this upper bound changed.
  const int n = eng::Random::uniformInt(1, 7);
  Stop_SFX = audio.playEffect(kVoices[n - 1], false, 1.0f, 0.0f, 1.0f);
}

void Scale_In_Out(eng::Node* node, float scale) {
  if (node) node->runAction(eng::a::forever(pulse(scale)));
}

void Tap_Effect(eng::Node* node, float scale) {
  if (node) node->runAction(pulse(scale));
}

void Character_Create(eng::Layer* layer, eng::Vec2 position) {
  using namespace eng::a;
  if (!layer) return;
  layer->setVisible(false);
  static const char* const kParts[] = {"V2_Ch_Body.png",     "V2_Ch_EyeBack.png",
                                       "V2_Ch_EyeBall.png",  "V2_Ch_EyeLash.png",
                                       "V2_Ch_EyeBlink.png", "V2_Ch_Lips_1.png"};
  for (const char* file : kParts) {
    auto sprite = eng::Sprite::create(file);
    sprite->setPosition(position);
    auto* part = layer->addChild(sprite);
    if (std::string(file) == "V2_Ch_EyeBlink.png") {
      // Eyes closed for 0.3 s every 1.8 s.
      part->runAction(forever(seq(hide(), delay(1.5f), show(), delay(0.3f))));
    }
  }
}

// Mode 1 waits, shows, then moves. Any other mode waits, moves, then hides, so the slide out is
// seen to its end. The offset is relative: returning to the start takes the entry's dx and dy
// negated.
void Character_Entry_Exit(int mode, float delaySeconds, eng::Layer* layer, float dx, float dy,
                          float duration) {
  using namespace eng::a;
  if (!layer) return;
  if (mode == 1) {
    layer->runAction(seq(delay(delaySeconds), show(), easeOut(moveBy(duration, {dx, dy}), 1.0f)));
  } else {
    layer->runAction(seq(delay(delaySeconds), easeIn(moveBy(duration, {dx, dy}), 1.0f), hide()));
  }
}
