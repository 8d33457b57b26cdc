/*
 * Runs a face-care scene of eighteen tools used strictly in order, with Tool_Step naming the
 * current one. Panal_Tool_Come slides an icon in, BeganTool puts the tool under the finger as
 * Picked_Object, and onTouchesMoved passes moves to that tool's method, while the showers run per
 * frame. The methods test Tool_Collider's box against sprites on the face and, once the work is
 * done, call finishTool, whose sequence leads through EndTool and Panal_Tool_Out to the next icon.
 * Sprites double as state: tags hold tallies, opacities mark what has been treated, and running
 * actions serve as timers and locks.
 */
#include "levels/spa/kov_spa_view.h"

#include <cstdio>
#include <string>

#include "app/game_app.h"
#include "common/feedback.h"
#include "common/globals.h"
#include "common/hand_indication.h"
#include "common/scene_kit.h"
#include "common/setting_panal.h"

REGISTER_SCENE(KOV_Spa_View);

using namespace eng::a;

namespace {

constexpr int kTools = 18;
constexpr int kHands = 5;
constexpr int kCheckPoints = 32;
constexpr int kDrops = 10;
constexpr int kHairs = 8;
constexpr int kPimples = 4;
// Where parked sprites wait, far outside the screen.
const eng::Vec2 kParked{1e8f, 1e8f};
// Passed to Tool_Pick_Indication to only clear the hints.
constexpr int kNoHints = 25;

// The pattern must hold exactly one integer placeholder. snprintf cuts the result at 63
// characters, so a longer image name would come out truncated instead of overrunning the buffer.
std::string numbered(const char* pattern, int n) {
  char name[64];
  std::snprintf(name, sizeof name, pattern, n);
  return name;
}

// Gives null for an index outside 1 to 5 and when the global slot holds no hand, so callers test
// the result before using it.
Hand_Indication* hand(int k) { return (k >= 1 && k <= kHands) ? hnd_SpaView[k].get() : nullptr; }

eng::Vec2 P(double x, double y) { return design_pos(x, y); }

// Each of these tools opens a cycle of three: put a mask on, shower it off, towel the drops away.
// The cycles are 1-2-3, 5-6-7 and 8-9-10.
bool isMaskTool(int tool) { return tool == 1 || tool == 5 || tool == 8; }

}  // namespace

// The order matters. Tool_Step must be 1 and the hands and panel must exist before
// Create_MainPanal, because that method ends by bringing in the first icon. All_Position comes
// before both creation methods, which read the position arrays it fills.
bool KOV_Spa_View::init() {
  if (!Layer::init()) return false;
  Tool_Step = 1;
  SceneSkeleton::begin(this);
  for (int k = 1; k <= kHands; ++k) hnd_SpaView[k] = SceneSkeleton::addHand(this, 10);
  stn_SpaView = SceneSkeleton::addPanel(this, 20);

  BG = addBackground(this, "SV_BG.png");

  All_Position();
  Character_Create();
  Create_MainPanal();

  schedule("View_Scale", [this](float) { View_Scale(); });
  // The skeleton squeezes the layer, turns the back key on after 2 s, registers the touch
  // listener (a cancelled touch ends like a lifted finger, so no tool - the every-frame
  // shower least of all - keeps working without a finger on the screen) and switches input
  // off for the first second.
  SceneSkeleton::finish(this, {.inputOnAfter = 1.0f, .keyBackAfter = 2.0f});
  setTag(21200);
  return true;
}

// The tables count from 0 and the member arrays from 1, hence the n - 1. Slot 0 of the arrays is
// left alone, so that an index equals the tool number in Tool_Step and in the image names.
void KOV_Spa_View::All_Position() {
  static const eng::Vec2 tools[kTools] = {{525, 76}, {527, 92}, {513, 90},  {521, 98}, {512, 109},
                                          {531, 86}, {508, 90}, {508, 104}, {516, 85}, {512, 89},
                                          {507, 74}, {500, 89}, {503, 94},  {511, 84}, {510, 119},
                                          {508, 86}, {512, 88}, {512, 115}};
  static const eng::Vec2 drops[kDrops] = {{448, 518}, {513, 473}, {565, 512}, {407, 354},
                                          {440, 307}, {562, 354}, {609, 355}, {587, 296},
                                          {456, 355}, {486, 263}};
  static const eng::Vec2 points[kCheckPoints] = {
      {428, 497}, {465, 526}, {515, 533}, {558, 523}, {594, 493}, {550, 485}, {507, 488},
      {473, 487}, {511, 443}, {514, 402}, {514, 361}, {489, 368}, {461, 356}, {433, 359},
      {407, 377}, {407, 336}, {425, 304}, {449, 280}, {474, 256}, {504, 245}, {536, 253},
      {567, 275}, {594, 304}, {612, 336}, {626, 379}, {589, 367}, {553, 365}, {576, 334},
      {548, 332}, {446, 323}, {531, 509}, {396, 402}};
  for (int n = 1; n <= kTools; ++n) Panel_Tool_Pos[n] = P(tools[n - 1].x, tools[n - 1].y);
  for (int j = 1; j <= kDrops; ++j) Water_Drop_Pos[j] = P(drops[j - 1].x, drops[j - 1].y);
  for (int i = 1; i <= kCheckPoints; ++i) Check_Point_Pos[i] = P(points[i - 1].x, points[i - 1].y);
}

// Builds the face inside Character_Layer, so that RenderTexture_Read can draw it into the canvas
// as one node. The drops, the mask and the cucumber slices are children of the scene instead and
// therefore stay out of that picture.
void KOV_Spa_View::Character_Create() {
  const float m = design_mean();
  Character_Layer = addChild(eng::Layer::create());
  auto part = [this, m](const std::string& image, eng::Vec2 pos) {
    auto* sprite = Character_Layer->addChild(eng::Sprite::create(image));
    sprite->setPosition(pos);
    sprite->setScale(m);
    return sprite;
  };
  const eng::Vec2 at = P(512, 370);
  Char_WhitePart = part("SV_Char_WhitePart.png", at);
  Char_EyeBall = part("SV_Char_EyeBall.png", at);
  Char_Body = part("SV_Character_Body.png", at);
  Char_EyeLash = part("SV_Char_EyeLash.png", at);
  Char_EyeBro = part("SV_Char_EyeBro.png", at);
  Char_EyeCircle[1] = part("SV_Char_EyeCircle_1.png", P(582, 394));
  Char_EyeCircle[2] = part("SV_Char_EyeCircle_2.png", P(441, 394));
  // Only the tag of the first circle is counted on: Tool_16_Eyescricls raises it once for each
  // circle that has faded out and finishes at 2.
  for (int k = 1; k <= 2; ++k) Char_EyeCircle[k]->setTag(0);
  Char_NoseDirty = part("SV_Char_nosedirty.png", P(514, 353));
  static const eng::Vec2 pimples[kPimples] = {{506, 494}, {434, 348}, {599, 341}, {511, 250}};
  // The tag of Char_Pimple[1] is shared by two tools. Tool_12_PimpleRemover counts it up to 4 and
  // Tool_13_Cotton counts it back down to 0, so the second depends on the first having finished.
  for (int k = 1; k <= kPimples; ++k) {
    Char_Pimple[k] = part("SV_Char_Pimple_1.png", P(pimples[k - 1].x, pimples[k - 1].y));
    Char_Pimple[k]->setTag(0);
  }
  static const eng::Vec2 hairs[kHairs] = {{554, 472}, {578, 475}, {599, 469}, {615, 458},
                                          {480, 463}, {461, 473}, {435, 474}, {412, 462}};
  for (int k = 1; k <= kHairs; ++k) {
    Char_EyeBro_Hair[k] =
        part(numbered("SV_Char_EyeBro_%d.png", k), P(hairs[k - 1].x, hairs[k - 1].y));
    Char_EyeBro_Hair[k]->setTag(0);
  }
  Char_Dirty = part("SV_Char_dirty.png", P(504, 392));
  Char_Dirty->setTag(0);

  // The drops run down the face for the whole scene; hidden, they run unseen.
  for (int j = 1; j <= kDrops; ++j) {
    Water_Drop[j] = addChild(eng::Sprite::create("SV_water_drop.png"), 2);
    Water_Drop[j]->setPosition(Water_Drop_Pos[j]);
    Water_Drop[j]->setScale(m);
    Water_Drop[j]->setVisible(false);
    Water_Drop[j]->setTag(0);
    // A random share added to the one-second slide gives each drop its own period, which keeps the
    // ten drops from running in step.
    const float r = static_cast<float>(eng::Random::crand() / 4294967295.0);
    Water_Drop[j]->runAction(forever(
        seq(fadeTo(0, 255), moveBy(1 + r, {0, -30}), fadeTo(0, 0), moveTo(0, Water_Drop_Pos[j]))));
  }

  // Added after Character_Layer at the same depth, so the mask is drawn over the face. The canvas
  // at depth 1 lies above the mask and hides it until the player rubs the canvas away.
  Mask_Sprite = addChild(eng::Sprite::create());
  Mask_Sprite->setScale(m);
  Mask_Sprite->setVisible(false);

  // Added to Character_Layer after the other face parts, so the closed lids are drawn over the
  // eyes and the body.
  Char_EyeBlink = part("SV_Char_EyeBlink.png", at);

  static const eng::Vec2 slices[2] = {{436, 410}, {586, 410}};
  for (int k = 1; k <= 2; ++k) {
    Cucumber_Slice[k] = addChild(eng::Sprite::create("SV_UseTool_11.png"));
    Cucumber_Slice[k]->setPosition(P(slices[k - 1].x, slices[k - 1].y));
    Cucumber_Slice[k]->setScale(m);
    Cucumber_Slice[k]->setVisible(false);
    Cucumber_Slice[k]->setTag(0);
  }
  EyeBlink();
}

// Panal_Tool_Come must stay the last call here: it starts actions on the icons and on the table,
// and the touch code that follows relies on Picked_Object, Tool_Collider and the bar being there.
void KOV_Spa_View::Create_MainPanal() {
  const float m = design_mean();
  const eng::Size win = eng::Director::get().getWinSize();
  const eng::Vec2 centre{win.width / 2, win.height / 2};

  Panel_Table = addChild(eng::Sprite::create("SV_table.png"), 2);
  Panel_Table->setPosition(P(512, 384));
  Panel_Table->setScale(m);
  for (int n = 1; n <= kTools; ++n) {
    Panel_Tool[n] = addChild(eng::Sprite::create(numbered("SV_Panal_Tool_%d.png", n)), 2);
    // The icons wait below the screen at the x of their final place, so Panal_Tool_Come only has
    // to move them straight up.
    Panel_Tool[n]->setPosition({Panel_Tool_Pos[n].x, -500});
    Panel_Tool[n]->setScale(m);
  }
  const eng::Size icon = Panel_Tool[11]->getContentSize();
  // The two slices are children of icon 11 and travel with it. Their image numbers start at 2
  // because the name ending in _1 is the icon's picked look, which BeganTool sets.
  for (int k = 1; k <= 2; ++k) {
    Panel_Slice[k] = Panel_Tool[11]->addChild(
        eng::Sprite::create(numbered("SV_Panal_Tool_11_%d.png", k + 1)), 2);
    Panel_Slice[k]->setPosition({icon.width / 2, icon.height / 2});
  }

  // The rest of the code checks Mask_Canvas for null before use. Without a canvas the mask shows
  // whole as soon as the tool is picked, while the check points still decide when the step ends.
  Mask_Canvas = addChild(
      eng::RenderTexture::create(static_cast<int>(win.width), static_cast<int>(win.height)), 1);
  if (Mask_Canvas) {
    Mask_Canvas->setPosition(centre);
    Mask_Canvas->clear(0, 0, 0, 0);
  }

  // These sprites serve as hit boxes for the mask tools. Opacity 255 means not yet rubbed, and the
  // tag of the first one counts those that have been.
  for (int i = 1; i <= kCheckPoints; ++i) {
    Check_Point[i] = addChild(eng::Sprite::create("CloseNormal.png"), -2);
    Check_Point[i]->setPosition(Check_Point_Pos[i]);
    Check_Point[i]->setScale(0.8f * design_sx(), 0.8f * design_sy());
    Check_Point[i]->setTag(0);
  }

  Progress_Back = addChild(eng::Sprite::create("MC_Progress_Back.png"));
  Progress_Back->setPosition(P(-557, 144));
  // The name holds the state of the bar, "OUT" or "IN". Progres_BarCome and Progres_BarOut test
  // it, so a repeated call does nothing.
  Progress_Back->setName("OUT");
  const eng::Size back = Progress_Back->getContentSize();
  Progress_Bar = Progress_Back->addChild(
      eng::ProgressTimer::create(eng::Sprite::create("MC_Progress_Front.png")));
  Progress_Bar->setPosition({back.width / 2, back.height / 2});
  Progress_Bar->setMidpoint({1.0f, 0.0f});
  Progress_Bar->setBarChangeRate({0.0f, 1.0f});
  Progress_Bar->setPercentage(0);

  Clock_Overlay = addChild(eng::Sprite::create("Common_Tranferent.png"), 11);
  Clock_Overlay->setPosition(centre);
  Clock_Overlay->setOpacity(0);
  Clock_Overlay->setVisible(false);
  Clock = addChild(eng::Sprite::create("SV_clock.png"), 11);
  Clock->setPosition(P(1800, 384));
  const eng::Size face = Clock->getContentSize();
  const eng::Vec2 mid{face.width / 2, face.height / 2};
  Clock_Green = Clock->addChild(eng::Sprite::create("SV_Clock_Green.png"));
  Clock_Green->setPosition(mid);
  Clock_Green->setAnchorPoint({0.5f, 1.0f});
  Clock_Yellow = Clock->addChild(eng::Sprite::create("SV_Clock_Yellow.png"));
  Clock_Yellow->setPosition(mid);
  Clock_Yellow->setAnchorPoint({0.5f, 0.0f});
  Clock_Dot = Clock->addChild(eng::Sprite::create("SV_Clock_dot.png"));
  Clock_Dot->setPosition(mid);

  Picked_Object = addChild(eng::Sprite::create(), 10);
  Picked_Object->setScale(m);
  // The particles sit in the held tool's own space (origin at its image's lower left).
  auto particles = [](eng::Node* parent, const char* file, eng::Vec2 pos, int z, float scaleX,
                      float scaleY) -> eng::ParticleSystem* {
    auto system = eng::ParticleSystem::create(file);
    if (!system) return nullptr;
    system->setPosition(pos);
    system->setScale(scaleX, scaleY);
    system->stopSystem();
    return parent->addChild(system, z);
  };
  // Particles parented to Picked_Object follow the held tool without further code. The pimple
  // burst is a child of the scene, because it has to stay at the pimple while the tool moves on.
  Shower_Particle = particles(Picked_Object, "SV_Shower_Particle.plist", {28, 1658}, -1, -1, 1);
  Powder_Particle = particles(Picked_Object, "Powder.plist", {14, 28}, -1, -1, 1);
  Magic_Particle = particles(Picked_Object, "magic.plist", {17, 144}, -1, 1, 1);
  Pimple_Particle = particles(this, "New_pimple.plist", kParked, 5, 1, 1);
  Steam_Particle = particles(Picked_Object, "steamParticle.plist", {69, 116}, 0, 1, 1);

  // An invisible probe in effect: only its bounding box is used, to say where the working end of
  // the held tool is. Parked, it touches nothing on the face.
  Tool_Collider = addChild(eng::Sprite::create("CloseNormal.png"), -10);
  Tool_Collider->setPosition(kParked);
  Tool_Collider->setScale(m);

  Panal_Tool_Come();
}

// Runs every frame to hold the horizontal squeeze. Code that needs the layer at another scale has
// to unschedule it first, as RenderTexture_Read does.
void KOV_Spa_View::View_Scale() { setScaleX(IPHONESCALE); }

// Both blink loops must be stopped before visibility is set, otherwise their next show or hide
// step would open the eyes again.
void KOV_Spa_View::closeEyes() {
  Char_EyeBlink->stopAllActions();
  Char_EyeLash->stopAllActions();
  Char_EyeBlink->setVisible(true);
  Char_EyeLash->setVisible(false);
}

// Two loops of 2.5 s run in opposition: lids shown and lashes hidden for 0.5 s, then the reverse
// for 2 s. They are restarted together because starting just one would let lids and lashes drift
// apart.
void KOV_Spa_View::EyeBlink() {
  Char_EyeBlink->stopAllActions();
  Char_EyeLash->stopAllActions();
  Char_EyeBlink->runAction(forever(seq(show(), delay(0.5f), hide(), delay(2.0f))));
  Char_EyeLash->runAction(forever(seq(hide(), delay(0.5f), show(), delay(2.0f))));
}

// ------------------------------------------------------------------ the tool panel

void KOV_Spa_View::Panal_Tool_Come() {
  // Panal_Tool_Out raises Tool_Step to 19 after the last tool, and the scene then ends here with
  // the level-complete call. Returning early also keeps Panel_Tool from being indexed past 18.
  if (Tool_Step > kTools) {
    if (auto* h = hand(1)) h->Particle({512, 384}, 0.2f, true);
    if (auto* panel = stn_SpaView.get()) panel->Level_Complatestn();
    return;
  }
  eng::Audio::get().playEffect("Panel_Entry.mp3");
  eng::Sprite* icon = Panel_Tool[Tool_Step];
  icon->runAction(moveTo(0.5f, Panel_Tool_Pos[Tool_Step]));
  Scale_In_Out(icon, 1.0f);
  // This delay moves nothing. While it runs inputLocked is true, so the icon cannot be picked
  // during its 0.5 s slide.
  Panel_Table->runAction(delay(0.7f));
}

void KOV_Spa_View::Panal_Tool_Out() {
  eng::Audio::get().playEffect("Tool_Exit.mp3");
  if (Tool_Step >= 1 && Tool_Step <= kTools) {
    Panel_Tool[Tool_Step]->runAction(moveTo(0.5f, {Panel_Tool_Pos[Tool_Step].x, -500}));
  }
  // The icon must be sent off before this line, since Tool_Step still has to name the old tool
  // there. The next icon follows 0.7 s later, and the wait on the table keeps input locked in
  // between.
  ++Tool_Step;
  Panel_Table->runAction(seq(delay(0.7f), call([this] { Panal_Tool_Come(); })));
}

// Input is locked while the held tool flies or runs its finishing sequence, while the panel
// changes icons, and while the clock overlay is up. Any action added to Picked_Object or
// Panel_Table therefore also blocks touches for as long as it lasts.
bool KOV_Spa_View::inputLocked() const {
  return Picked_Object->getNumberOfRunningActions() > 0 ||
         Panel_Table->getNumberOfRunningActions() > 0 || Clock_Overlay->isVisible();
}

// Clears every hint first and then shows those for the given tool, skipping places already
// treated. Tools without a case, and kNoHints, only get the clearing.
void KOV_Spa_View::Tool_Pick_Indication(int tool) {
  for (int k = 1; k <= kHands; ++k) {
    if (auto* h = hand(k)) {
      h->HideHand();
      h->HideArrow1();
      h->HideRound1();
    }
  }
  const eng::Vec2 up{0, 30}, down{0, -30};
  switch (tool) {
    case 1:
      if (auto* h = hand(1)) h->TowWayMove(P(408, 356), P(619, 358), -90, 0.0f, 1.2f, -1);
      break;
    case 11:
      for (int k = 1; k <= 2; ++k) {
        if (Cucumber_Slice[k]->isVisible()) continue;
        if (auto* h = hand(k))
          h->TapEffect(Cucumber_Slice[k]->getPosition() + up, 0.2f, 1.2f, -1, -90);
      }
      break;
    case 12:
    case 13:
      for (int k = 1; k <= kPimples; ++k) {
        const uint8_t o = Char_Pimple[k]->getOpacity();
        // For tool 12 an untouched pimple is at opacity 255 and a squeezed one at 254. For tool 13
        // any pimple not yet faded to 0 still gets a ring.
        if (tool == 12 ? o != 255 : o == 0) continue;
        if (auto* h = hand(k)) h->Round1Indi1(Char_Pimple[k]->getPosition(), 0.0f, -1);
      }
      break;
    case 14:
      if (auto* h = hand(1)) h->TapEffect(Char_NoseDirty->getPosition() + up, 0.2f, 1.2f, -1, -90);
      break;
    case 16:
      for (int k = 1; k <= 2; ++k) {
        if (Char_EyeCircle[k]->getOpacity() == 0) continue;
        if (auto* h = hand(k))
          h->TapEffect(Char_EyeCircle[k]->getPosition() + down, 0.2f, 0.8f, -1, 90);
      }
      break;
    default:
      break;
  }
}

void KOV_Spa_View::restart(eng::ParticleSystem* particles) {
  if (particles) particles->resetSystem();
}

// Picks up the current tool if the touch lies on its icon. Anchor, collider scale and rotation are
// first set to common defaults and then changed per tool, so that nothing carries over from the
// previous one.
void KOV_Spa_View::BeganTool() {
  if (inputLocked()) return;
  if (Tool_Step < 1 || Tool_Step > kTools) return;
  eng::Sprite* icon = Panel_Tool[Tool_Step];
  if (!icon->getBoundingBox().containsPoint(Touch_Location)) return;

  // Opens the gate of gatedSound, so the first rub of this pick is heard at once.
  BG->stopAllActions();
  TAP_SOUND();
  Is_Tool_Picked = true;
  Tool_Pick_Indication(Tool_Step);
  icon->setTexture(numbered("SV_Panal_Tool_%d_1.png", Tool_Step));

  const float m = design_mean();
  // inputLocked was false above, so no finishing sequence can be running here; stopping one would
  // leave Tool_Step stuck on the same tool.
  Picked_Object->stopAllActions();
  // Tools 4, 12 and 13 halve this below, so that they must be aimed at a single hair or pimple.
  Tool_Collider->setScale(m);
  Picked_Object->setScale(m);
  Picked_Object->setAnchorPoint({0.5f, 0.0f});
  Picked_Object->setRotation(0);
  Picked_Object->setPosition(Touch_Location);
  Picked_Object->setVisible(true);
  Picked_Object->setTexture(numbered("SV_UseTool_%d.png", Tool_Step));

  auto& audio = eng::Audio::get();
  switch (Tool_Step) {
    case 1:
    case 5:
    case 8:
      RenderTexture_Read();
      break;
    case 2:
    case 6:
    case 9:
      closeEyes();
      audio.playEffect("Shower.mp3", true);
      Picked_Object->setAnchorPoint({1.0f, 0.9f});
      restart(Shower_Particle);
      Progres_BarCome();
      // Scheduled per frame, so the shower goes on washing while the finger rests. EndTool takes
      // it off again.
      schedule("Tool_2_Shower", [this](float) { Tool_2_Shower(); });
      break;
    case 3:
    case 7:
    case 10:
      Progres_BarCome();
      break;
    case 4:
      Picked_Object->setAnchorPoint({1.0f, 0.0f});
      Tool_Collider->setScale(m * 0.5f);
      break;
    case 11: {
      closeEyes();
      // The tag counts slices already on the eyes, so with one placed the second slice leaves the
      // icon. The range check keeps the index within the two slices.
      const int next = 1 + Cucumber_Slice[1]->getTag();
      if (next >= 1 && next <= 2) Panel_Slice[next]->setVisible(false);
      break;
    }
    case 12:
      Picked_Object->setAnchorPoint({0.5f, 0.5f});
      Tool_Collider->setScale(m * 0.5f);
      break;
    case 13:
      Tool_Collider->setScale(m * 0.5f);
      Progres_BarCome();
      break;
    case 15:
      restart(Steam_Particle);
      Progres_BarCome();
      audio.playEffect("steam machine.mp3", true);
      break;
    case 16:
      Progres_BarCome();
      audio.playEffect("EyeDarkCercleRmv.mp3", true);
      break;
    case 17:
      restart(Powder_Particle);
      Progres_BarCome();
      break;
    case 18:
      restart(Magic_Particle);
      Progres_BarCome();
      audio.playEffect("object tap sparkle.mp3", true);
      break;
    default:
      break;
  }
}

// Puts the tool down, whether the finger was lifted early or finishTool ends the step. Tallies and
// the bar are left as they are, so picking the same tool again continues where the work stopped.
void KOV_Spa_View::EndTool() {
  for (int k = 1; k <= kHands; ++k) {
    if (auto* h = hand(k)) {
      h->HideHand();
      h->HideArrow1();
      h->HideRound1();
    }
  }
  BG->stopAllActions();
  auto& audio = eng::Audio::get();
  // The looping tool sounds are silenced before the exit sound starts; in the other order the exit
  // sound would be cut as well.
  audio.stopAllEffects();
  Tool_Collider->setPosition(kParked);
  for (auto* particles : {Shower_Particle, Steam_Particle, Powder_Particle, Magic_Particle}) {
    if (particles) particles->stopSystem();
  }
  audio.playEffect("Tool_Exit.mp3");
  // Without this Tool_2_Shower would keep setting the tool to the last touch point and fight the
  // flight back to the icon below.
  unschedule("Tool_2_Shower");
  Is_Tool_Picked = false;

  if (Tool_Step >= 1 && Tool_Step <= kTools) {
    eng::Sprite* icon = Panel_Tool[Tool_Step];
    Picked_Object->runAction(seq(easeIn(moveTo(0.2f, icon->getPosition()), 0.5f), place(kParked)));
    // Tool_Step is read when the call fires, 0.2 s later. It still names this tool, because
    // finishTool waits at least 1 s after EndTool before Panal_Tool_Out raises it.
    icon->runAction(seq(delay(0.2f), call([this, icon] {
                          icon->setTexture(numbered("SV_Panal_Tool_%d.png", Tool_Step));
                        })));
  }
  // Brings back a slice that was picked but not placed. A placed one stays unseen even when shown,
  // since Tool_11_Cacumber has set its opacity to 0.
  for (int k = 1; k <= 2; ++k) Panel_Slice[k]->runAction(seq(delay(0.2f), show()));
  // During the mask tools, and while one cucumber slice lies on an eye, the eyes stay shut.
  if (!isMaskTool(Tool_Step) && Cucumber_Slice[1]->getTag() == 0) EyeBlink();
  Tool_Pick_Indication(kNoHints);
}

void KOV_Spa_View::Progres_BarCome() {
  if (Progress_Back->getName() != "OUT") return;
  eng::Audio::get().playEffect("Panel_Entry.mp3");
  Progress_Back->stopAllActions();
  Progress_Back->setName("IN");
  Progress_Back->runAction(
      backOut(moveTo(0.2f, {57 * design_sx() - IPHONEHEIGHT, 144 * design_sy()})));
}

// Emptying the bar comes last, so the player does not see it drop, and takes 1.2 s in all. After
// Panal_Tool_Out the table stays busy for 0.7 + 0.7 = 1.4 s, so the bar is empty before the next
// tool can be picked. Shortening those delays could let Progres_BarCome cancel the reset.
void KOV_Spa_View::Progres_BarOut() {
  if (Progress_Back->getName() != "IN") return;
  Progress_Back->stopAllActions();
  Progress_Back->setName("OUT");
  Progress_Back->runAction(seq(delay(1.0f), backIn(moveTo(0.2f, P(-557, 144))),
                               call([this] { Progress_Bar->setPercentage(0); })));
}

// The overlay is visible for 1 + 3.2 + 1 + 1 = 6.2 s and locks input all that time. The clock face
// needs 6 s to come, wait and go, so it is gone before the lock opens. finishTool times tools 11
// and 14 to these lengths.
void KOV_Spa_View::Clock_Entry_Exit() {
  Clock_Overlay->runAction(
      seq(show(), fadeIn(1.0f), delay(3.2f), fadeOut(1.0f), delay(1.0f), hide()));
  Clock->runAction(
      seq(backOut(moveTo(0.5f, P(512, 384))), delay(5.0f), backIn(moveTo(0.5f, P(1800, 384)))));
  Clock_Yellow->runAction(
      seq(delay(0.5f), call([] { eng::Audio::get().playEffect("clock_ticking.mp3"); }),
          rotateBy(3.5f, 360), call([] { eng::Audio::get().stopAllEffects(); })));
}

// ------------------------------------------------------------------ touches

bool KOV_Spa_View::onTouchesBegan(eng::Touch* touch, eng::Event*) {
  Touch_Location = SceneSkeleton::touchPoint(this, touch);
  if (Tool_Step <= kTools) BeganTool();
  return true;
}

void KOV_Spa_View::onTouchesMoved(eng::Touch* touch, eng::Event*) {
  Touch_Location = SceneSkeleton::touchPoint(this, touch);
  // Moves are ignored during a finishing sequence, which is why the tool methods can leave their
  // full tallies standing without finishing twice.
  if (inputLocked() || !Is_Tool_Picked) return;
  switch (Tool_Step) {
    case 1:
    case 5:
    case 8:
      Tool_1_Soap(touch);
      break;
    case 3:
    case 7:
    case 10:
      Tool_3_Towel();
      break;
    case 4:
      Tool_4_EyeCliper();
      break;
    case 11:
      Tool_11_Cacumber();
      break;
    case 12:
      Tool_12_PimpleRemover();
      break;
    case 13:
      Tool_13_Cotton();
      break;
    case 14:
      Tool_14_NoseMask();
      break;
    case 15:
      Tool_15_Steam();
      break;
    case 16:
      Tool_16_Eyescricls();
      break;
    case 17:
      Tool_17_Powder();
      break;
    case 18:
      Tool_18_Sprey();
      break;
    default:  // the showers work every frame, not per move
      break;
  }
}

void KOV_Spa_View::onTouchesEnded(eng::Touch* touch, eng::Event*) {
  Touch_Location = SceneSkeleton::touchPoint(this, touch);
  // Several tools clear Is_Tool_Picked themselves when their work is done. Lifting the finger then
  // does nothing more, and EndTool is left to their sequence.
  if (!Is_Tool_Picked) return;
  EndTool();
  Tool_Pick_Indication(kNoHints);
  // Half a second without touches covers the 0.2 s flight back and the change of the icon's
  // picture.
  Touch_Disable();
  scheduleOnce(
      "Touch_Enable", [this] { Touch_Enable(); }, 0.5f);
}

// ------------------------------------------------------------------ shared tool work

eng::Vec2 KOV_Spa_View::colliderOffset(int tool) {
  const float sx = design_sx(), sy = design_sy();
  switch (tool) {
    case 1:
    case 5:
      return {0, 50 * sy};
    case 8:
      return {-30 * sx, 150 * sy};
    case 2:
    case 6:
    case 9:
      return {-200 * sx, -100 * sy};
    case 3:
    case 7:
    case 10:
      return {0, 100 * sy};
    case 4:
      return {-145 * sx, 42 * sy};
    case 11:
      return {0, 40 * sy};
    case 12:
      return {-66 * sx, 81 * sy};
    case 13:
      return {-40 * sx, 105 * sy};
    case 14:
      return {0, 20 * sy};
    case 15:
      return {0, 150};
    case 16:
      return {0, 115};
    case 17:
    case 18:
      return {0, 50};
    default:
      return {0, 0};
  }
}

void KOV_Spa_View::moveTool(int tool) {
  Picked_Object->setPosition(Touch_Location);
  Tool_Collider->setPosition(Touch_Location + colliderOffset(tool));
}

// Plays a sound at most once per gate seconds. The background sprite serves as the timer: while
// its delay action runs, further calls are dropped, so a rub does not stack a new sound on every
// move.
void KOV_Spa_View::gatedSound(const char* file, float gate) {
  if (BG->getNumberOfRunningActions() > 0) return;
  eng::Audio::get().playEffect(file);
  BG->runAction(delay(gate));
}

// Besides guarding the bar, this sets the pace of the tools: each step of work starts a short bar
// action, and the next step waits until it has ended.
bool KOV_Spa_View::barBusy() const { return Progress_Bar->getNumberOfRunningActions() > 0; }

// Starts from the percentage reached at this moment. When one pass of a tool treats two spots,
// both actions start from the same value, so the bar is only a display and the tags and opacities
// decide when a tool is finished.
void KOV_Spa_View::barGain(float percent, float seconds) {
  const float now = Progress_Bar->getPercentage();
  Progress_Bar->runAction(progressFromTo(seconds, now, now + percent));
}

void KOV_Spa_View::particleAt(int k, eng::Vec2 position, float wait, bool fullScreen) {
  if (auto* h = hand(k)) h->Particle(position, wait, fullScreen);
}

// Builds the closing sequence and runs it on Picked_Object, which locks input until it is over. In
// each of them EndTool comes before Panal_Tool_Out, because EndTool needs the old Tool_Step to
// find the icon to fly back to.
void KOV_Spa_View::finishTool(int tool) {
  auto end = call([this] { EndTool(); });
  auto out = call([this] { Panal_Tool_Out(); });
  auto barOut = call([this] { Progres_BarOut(); });
  auto clock = call([this] { Clock_Entry_Exit(); });
  eng::Ptr<eng::Action> sequence;
  switch (tool) {
    case 1:
    case 5:
    case 8:
      sequence = seq(end, delay(1.0f), out);
      break;
    case 2:
    case 3:
    case 4:
    case 6:
    case 7:
    case 9:
    case 10:
      // Tool 4 shares this sequence although it never brings the bar in; Progres_BarOut sees the
      // name "OUT" and returns.
      sequence = seq(end, delay(0.3f), barOut, delay(1.0f), out);
      break;
    case 11:
      // The clock starts at 0.2 s and its overlay hides 6.2 s later, at 6.4 s, which is when
      // EndTool runs here.
      sequence = seq(delay(0.2f), clock, delay(6.2f), end, delay(1.0f), out);
      break;
    case 12:
      sequence = seq(delay(0.2f), end, delay(1.0f), out);
      break;
    case 13:
    case 16:
      sequence = seq(delay(0.1f), end, delay(1.0f), barOut, out);
      break;
    case 14:
      sequence = seq(moveTo(0.2f, P(513, 337)), clock, delay(6.4f), end, delay(1.0f), out);
      break;
    default:  // 15, 17, 18
      sequence = seq(delay(0.1f), end, delay(0.3f), barOut, delay(1.0f), out);
      break;
  }
  Picked_Object->runAction(sequence);
}

// ------------------------------------------------------------------ the masks

void KOV_Spa_View::ResetAll() {
  for (int i = 1; i <= kCheckPoints; ++i) {
    Check_Point[i]->setOpacity(255);
    Check_Point[i]->setTag(0);
  }
  for (int j = 1; j <= kDrops; ++j) {
    Water_Drop[j]->setVisible(false);
    Water_Drop[j]->setTag(0);
  }
}

// Prepares the rubbing: the mask goes over the face, and a picture of the bare face goes over the
// mask. Tool_1_Soap then wipes the picture away, which looks like the mask being spread.
void KOV_Spa_View::RenderTexture_Read() {
  // A mask cycle under way: a repeated pick goes on with the same drawing and count.
  if (Mask_Sprite->isVisible()) return;
  // The eyes have to be shut before the picture is taken, since it is a still and would otherwise
  // show them as the blink happened to leave them.
  closeEyes();
  ResetAll();
  switch (Tool_Step) {
    case 1:
      Mask_Sprite->setTexture("SV_Char_Soap_mask.png");
      Mask_Sprite->setPosition(P(511, 392));
      break;
    case 5:
      Mask_Sprite->setTexture("SV_Char_Tube_mask.png");
      Mask_Sprite->setPosition(P(511, 404));
      break;
    default:
      Mask_Sprite->setTexture("SV_Char_Green_mask.png");
      Mask_Sprite->setPosition(P(510, 416));
      break;
  }
  Mask_Sprite->setVisible(true);
  Mask_Sprite->setOpacity(255);

  // The face is drawn with the layer at scale 1 and the per-frame squeeze unscheduled. Both are
  // put back as soon as the drawing is flushed.
  unschedule("View_Scale");
  setScale(1.0f, 1.0f);
  if (Mask_Canvas) {
    // The photograph of the face as it is now, over the mask that lies beneath it.
    Mask_Canvas->begin();
    Mask_Canvas->drawNode(Character_Layer);
    Mask_Canvas->end();
    Mask_Canvas->flush();
  }
  setScaleX(IPHONESCALE);
  schedule(
      "View_Scale", [this](float) { View_Scale(); }, 0, eng::Node::kRepeatForever, 0.001f);
  GetBannerHeight(this);
}

// Used by all three mask tools. It wipes the canvas along the finger's path for the eye, and
// separately counts check points under the collider to decide when the face is covered.
void KOV_Spa_View::Tool_1_Soap(eng::Touch* touch) {
  moveTool(Tool_Step);
  const eng::Vec2 offset = colliderOffset(Tool_Step);
  // The previous point goes through the same conversions as the current one, so that the
  // stroke runs between two points of the same space.
  const eng::Vec2 c = Touch_Location;
  const eng::Vec2 p =
      convertToNodeSpace(eng::Director::get().convertToGL(touch->getPreviousLocationInView()));
  const float d = c.distance(p);

  if (Mask_Canvas) {
    Mask_Canvas->begin();
    Brush_Stamps.clear();
    if (d > 1.0f) {
      // Places about one stamp per unit of distance, from the current point back towards the
      // previous one, so a fast stroke leaves no gaps. With d = 4 the stamps lie at 0, 1/4, 2/4
      // and 3/4 of the way; the far end was the starting point of the move before.
      for (int i = 0; i < d; ++i) {
        auto stamp = eng::Sprite::create("CloseNormal.png");
        stamp->setScale(1.3f * design_sx(), 1.3f * design_sy());
        // Source one, destination zero at opacity 0: the stamp writes transparent black
        // over its whole square, so the photograph is gone there.
        stamp->setBlendFunc({eng::BlendFactor::One, eng::BlendFactor::Zero});
        stamp->setOpacity(0);
        stamp->setPosition(c + (p - c) * (static_cast<float>(i) / d) + offset);
        // Keeps the stamps alive until end() has closed the drawing pass; the list is emptied only
        // after that.
        Brush_Stamps.push_back(stamp);
        Mask_Canvas->drawNode(stamp.get());
      }
    }
    Mask_Canvas->end();
    Brush_Stamps.clear();
  }

  const eng::Rect probe = Tool_Collider->getBoundingBox();
  for (int i = 1; i <= kCheckPoints; ++i) {
    if (Check_Point[i]->getOpacity() < 250) continue;
    if (!Check_Point[i]->getBoundingBox().intersectsRect(probe)) continue;
    gatedSound("Cream_mask.mp3", 1.6f);
    if (auto* h = hand(1)) h->HideHand();
    // Any value below 250 marks the point as rubbed. The break after the tally means that one move
    // counts at most one point, even if the collider covers several.
    Check_Point[i]->setOpacity(150);
    Check_Point[1]->setTag(Check_Point[1]->getTag() + 1);
    break;
  }

  // 30 of the 32 points are enough, so the player need not hunt for the last two. Clearing the
  // canvas then removes what is left of the picture and shows the whole mask.
  if (Check_Point[1]->getTag() >= 30) {
    particleAt(1, Mask_Sprite->getPosition(), 0.1f, false);
    if (Mask_Canvas) Mask_Canvas->clear(0, 0, 0, 0);
    finishTool(Tool_Step);
    // EndTool does not restart the blinking for mask tools, so it is done here once the mask is
    // complete.
    EyeBlink();
  }
}

// ------------------------------------------------------------------ shower and towel

void KOV_Spa_View::Tool_2_Shower() {
  moveTool(Tool_Step);
  if (barBusy()) return;
  if (!Tool_Collider->getBoundingBox().intersectsRect(Mask_Sprite->getBoundingBox())) return;
  // Once the mask has been washed off its opacity is 0, so the frames before EndTool unschedules
  // this method stop here and do not finish the tool again.
  if (Mask_Sprite->getOpacity() < 40) return;
  Mask_Sprite->setOpacity(static_cast<uint8_t>(Mask_Sprite->getOpacity() - 5));
  barGain(2.5f, 0.1f);
  if (Mask_Sprite->getOpacity() > 50) return;
  Char_Dirty->setVisible(false);
  Mask_Sprite->setOpacity(0);
  Mask_Sprite->setVisible(false);
  particleAt(1, Mask_Sprite->getPosition(), 0.1f, false);
  if (Mask_Canvas) Mask_Canvas->clear(0, 0, 0, 0);
  finishTool(Tool_Step);
  // Leaves the wet face for the towel that comes next; Tool_3_Towel counts only visible drops.
  for (int j = 1; j <= kDrops; ++j) Water_Drop[j]->setVisible(true);
}

void KOV_Spa_View::Tool_3_Towel() {
  moveTool(Tool_Step);
  // The towel rubs audibly wherever it goes, over drops or not.
  gatedSound("towel RUB.mp3", 0.79f);
  if (barBusy()) return;
  const eng::Rect probe = Tool_Collider->getBoundingBox();
  for (int j = 1; j <= kDrops; ++j) {
    if (!Water_Drop[j]->isVisible() || !Water_Drop[j]->getBoundingBox().intersectsRect(probe)) {
      continue;
    }
    // Hiding is also the mark that a drop has been counted. One drop goes per step at 10 percent
    // each, so ten drops fill the bar.
    Water_Drop[j]->setVisible(false);
    Water_Drop[1]->setTag(Water_Drop[1]->getTag() + 1);
    barGain(10, 0.1f);
    break;
  }
  if (Water_Drop[1]->getTag() >= kDrops) {
    particleAt(1, Mask_Sprite->getPosition(), 0.1f, false);
    finishTool(Tool_Step);
  }
}

// ------------------------------------------------------------------ eyebrows and eyes

void KOV_Spa_View::Tool_4_EyeCliper() {
  moveTool(4);
  if (Picked_Object->getNumberOfRunningActions() > 0) return;
  const eng::Rect probe = Tool_Collider->getBoundingBox();
  for (int k = 1; k <= kHairs; ++k) {
    eng::Sprite* hair = Char_EyeBro_Hair[k];
    if (hair->getOpacity() != 255 || !hair->getBoundingBox().intersectsRect(probe)) continue;
    eng::Sprite* tool = Picked_Object;
    // The brief change of picture shows the tool closing. As an action on Picked_Object it also
    // locks input for 0.1 s, so the hairs come out one at a time.
    tool->runAction(seq(call([tool] { tool->setTexture("SV_UseTool_4_1.png"); }), delay(0.1f),
                        call([tool] { tool->setTexture("SV_UseTool_4.png"); })));
    Char_EyeBro_Hair[1]->setTag(Char_EyeBro_Hair[1]->getTag() + 1);
    // 250 looks nearly the same as 255 but fails the test above, so a hair that is already falling
    // cannot be counted twice.
    hair->setOpacity(250);
    hair->runAction(seq(jumpBy(0.5f, {0, 0}, 10, 1),
                        together(rotateBy(1.0f, 720), moveBy(1.0f, {0, -500})), hide()));
    eng::Audio::get().playEffect("eyebrow hair pick.mp3");
    break;
  }
  if (Char_EyeBro_Hair[1]->getTag() >= kHairs) {
    particleAt(1, P(444, 473), 0.1f, false);
    particleAt(2, P(587, 470), 0.1f, false);
    finishTool(4);
  }
}

// The collider can hit a slice that is still hidden, because the box does not depend on
// visibility. Each pick places one slice, and the player returns to the icon for the second.
void KOV_Spa_View::Tool_11_Cacumber() {
  moveTool(11);
  const eng::Rect probe = Tool_Collider->getBoundingBox();
  eng::Sprite* chosen = nullptr;
  for (int k = 1; k <= 2 && !chosen; ++k) {
    if (!Cucumber_Slice[k]->isVisible() &&
        Cucumber_Slice[k]->getBoundingBox().intersectsRect(probe)) {
      chosen = Cucumber_Slice[k];
    }
  }
  if (chosen) {
    // The tool counts as put down from here, so lifting the finger does not call EndTool, which
    // would send it back to the icon as if nothing had been placed.
    Is_Tool_Picked = false;
    PICK_SOUND();
    Tool_Pick_Indication(kNoHints);
    Picked_Object->runAction(seq(moveTo(0.2f, chosen->getPosition()), place(kParked)));
    chosen->runAction(seq(delay(0.2f), show()));
    const int on = Cucumber_Slice[1]->getTag() + 1;
    Cucumber_Slice[1]->setTag(on);
    if (on >= 1 && on <= 2) Panel_Slice[on]->setOpacity(0);
    Tool_Collider->setPosition(kParked);
  }
  if (Cucumber_Slice[1]->getTag() >= 2) {
    finishTool(11);
    particleAt(1, Cucumber_Slice[1]->getPosition(), 6.5f, false);
    particleAt(2, Cucumber_Slice[2]->getPosition(), 6.5f, false);
    // Set back to 0 at once, so that EndTool, running 6.4 s later, finds no slice on the eyes and
    // starts the blinking again.
    Cucumber_Slice[1]->setTag(0);
    for (int k = 1; k <= 2; ++k) {
      Cucumber_Slice[k]->runAction(seq(delay(6.0f), moveBy(1.0f, {0, -500}), hide()));
    }
  }
}

void KOV_Spa_View::Tool_16_Eyescricls() {
  moveTool(16);
  if (barBusy()) return;
  const eng::Rect probe = Tool_Collider->getBoundingBox();
  for (int k = 1; k <= 2; ++k) {
    eng::Sprite* circle = Char_EyeCircle[k];
    if (circle->getOpacity() < 40 || !circle->getBoundingBox().intersectsRect(probe)) continue;
    if (auto* h = hand(k)) h->HideHand();
    // From 255 in steps of 20 the circle reaches 55 after ten steps and 35 after eleven, which is
    // under the limit of 50 and is turned into 0. The tally therefore rises once per circle.
    circle->setOpacity(static_cast<uint8_t>(circle->getOpacity() - 20));
    barGain(5, 0.05f);
    if (circle->getOpacity() <= 50) {
      circle->setOpacity(0);
      particleAt(1, circle->getPosition(), 0.2f, false);
      Char_EyeCircle[1]->setTag(Char_EyeCircle[1]->getTag() + 1);
    }
  }
  if (Char_EyeCircle[1]->getTag() >= 2) {
    // With the flag down a lifted finger no longer calls EndTool, so it runs just once, from the
    // finishing sequence.
    Is_Tool_Picked = false;
    finishTool(16);
  }
}

// ------------------------------------------------------------------ pimples and nose

void KOV_Spa_View::Tool_12_PimpleRemover() {
  moveTool(12);
  const eng::Rect probe = Tool_Collider->getBoundingBox();
  for (int k = 1; k <= kPimples; ++k) {
    eng::Sprite* pimple = Char_Pimple[k];
    if (pimple->getOpacity() != 255 || !pimple->getBoundingBox().intersectsRect(probe)) continue;
    if (auto* h = hand(k)) h->HideRound1();
    Char_Pimple[1]->setTag(Char_Pimple[1]->getTag() + 1);
    if (Pimple_Particle) {
      Pimple_Particle->setPosition(pimple->getPosition());
      Pimple_Particle->resetSystem();
    }
    // 254 marks the pimple as squeezed: this tool now passes over it, while Tool_13_Cotton still
    // finds it well above its lower limit of 40.
    pimple->setOpacity(254);
    eng::Audio::get().playEffect("pimple remove.mp3");
    pimple->setTexture("SV_Char_Pimple_2.png");
    break;
  }
  if (Char_Pimple[1]->getTag() >= kPimples) {
    Is_Tool_Picked = false;
    particleAt(1, Mask_Sprite->getPosition(), 0.3f, false);
    finishTool(12);
  }
}

void KOV_Spa_View::Tool_13_Cotton() {
  moveTool(13);
  if (barBusy()) return;
  const eng::Rect probe = Tool_Collider->getBoundingBox();
  // Every pimple under the bud, not only the first.
  for (int k = 1; k <= kPimples; ++k) {
    eng::Sprite* pimple = Char_Pimple[k];
    if (pimple->getOpacity() < 40 || !pimple->getBoundingBox().intersectsRect(probe)) continue;
    gatedSound("cotton bud rub 2.mp3", 0.57f);
    if (auto* h = hand(k)) h->HideRound1();
    // A squeezed pimple starts at 254 and is at 34 after eleven steps, then set to 0. The bar
    // gains 2.5 per step and may be full before the last pimple is gone.
    pimple->setOpacity(static_cast<uint8_t>(pimple->getOpacity() - 20));
    barGain(2.5f, 0.05f);
    if (pimple->getOpacity() <= 50) {
      pimple->setOpacity(0);
      particleAt(1, pimple->getPosition(), 0.2f, false);
      Char_Pimple[1]->setTag(Char_Pimple[1]->getTag() - 1);
    }
  }
  // The tally counts down from the 4 left by Tool_12_PimpleRemover, so reaching 0 means that no
  // pimple remains.
  if (Char_Pimple[1]->getTag() < 1) {
    Is_Tool_Picked = false;
    finishTool(13);
  }
}

void KOV_Spa_View::Tool_14_NoseMask() {
  moveTool(14);
  if (!Tool_Collider->getBoundingBox().intersectsRect(Char_NoseDirty->getBoundingBox())) return;
  PICK_SOUND();
  if (auto* h = hand(1)) h->HideHand();
  Is_Tool_Picked = false;
  // Needs one touch only. finishTool moves the strip onto the nose, runs the clock, and calls
  // EndTool at 0.2 + 6.4 = 6.6 s, just after the overlay has gone at 6.4 s.
  finishTool(14);
  particleAt(1, Char_NoseDirty->getPosition(), 7.0f, false);
  // The dirt fades between 0.5 and 1.5 s, while the strip still lies on the nose, and is gone when
  // the strip comes off.
  Char_NoseDirty->runAction(seq(delay(0.5f), fadeOut(1.0f)));
}

// ------------------------------------------------------------------ steam, powder, spray

void KOV_Spa_View::steamLike() {
  moveTool(Tool_Step);
  if (barBusy()) return;
  // The dirt was washed off by the first shower; its box still marks the face.
  if (Tool_Collider->getBoundingBox().intersectsRect(Char_Dirty->getBoundingBox())) {
    // Each step adds 10 to the tag and 5 percent to the bar, so after 20 steps the tag is 200, the
    // limit below is passed, and the bar has gained 100 percent.
    Char_Dirty->setTag(Char_Dirty->getTag() + 10);
    barGain(5, 0.05f);
  }
  if (Char_Dirty->getTag() > 199) {
    Is_Tool_Picked = false;
    particleAt(1, Char_Dirty->getPosition(), 0.2f, false);
    // The next tool of this group counts in the same tag and has to start from 0, or it would
    // finish on its first move.
    Char_Dirty->setTag(0);
    finishTool(Tool_Step);
  }
}

void KOV_Spa_View::Tool_15_Steam() { steamLike(); }
void KOV_Spa_View::Tool_17_Powder() { steamLike(); }
void KOV_Spa_View::Tool_18_Sprey() { steamLike(); }
