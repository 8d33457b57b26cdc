// The guide hand and effect layer: gestures end parked and transparent, endless ones run
// until hidden, and a burst made during the delay of an earlier one takes over its start.
#include "common/hand_indication.h"
#include "shell_support.h"

namespace {

using shelltest::ShellTest;

// Where idle sprites are put, far outside the picture. Tests compare against it exactly to tell a
// finished or hidden gesture from one still going on.
constexpr eng::Vec2 kPark{10000, 10000};

// The pictures are written before the layer is created so that its sprites find them. Particle
// files are left to the tests that need them, since one test depends on a file being absent.
class HandTest : public ShellTest {
 protected:
  Hand_Indication* showHand() {
    writePng("Hand_Indication.png", 60, 80);
    writePng("Round_indication.png", 100, 100);
    writePng("arrow.png", 40, 60);
    auto scene = eng::Scene::create();
    auto* hand = scene->addChild(Hand_Indication::create());
    show(scene);
    return hand;
  }
};

TEST_F(HandTest, CreatedEverythingParkedAndTransparent) {
  Hand_Indication* h = showHand();
  ASSERT_NE(h, nullptr);
  // The child order is also the drawing order among equal z values: the hand comes first and the
  // arrow last.
  ASSERT_EQ(h->getChildren().size(), 4u);
  EXPECT_EQ(h->getChildren()[0].get(), h->hand());
  EXPECT_EQ(h->getChildren()[3].get(), h->arrow());
  for (eng::Sprite* s : {h->hand(), h->ring1(), h->ring2(), h->arrow()}) {
    EXPECT_EQ(s->getPosition(), kPark);
  }
  EXPECT_EQ(h->hand()->getAnchorPoint(), eng::Vec2(0.0f, 0.87f));
  // The sprites are hidden in different ways: the hand has no scale and no opacity, while the
  // arrow is switched invisible. Code that shows one of them has to undo the matching state.
  EXPECT_EQ(h->hand()->getScaleX(), 0.0f);
  EXPECT_EQ(h->hand()->getOpacity(), 0);
  EXPECT_EQ(h->ring1()->getScaleX(), 0.7f);
  EXPECT_EQ(h->ring2()->getScaleX(), 0.0f);
  EXPECT_FALSE(h->arrow()->isVisible());
  EXPECT_EQ(h->arrow()->getAnchorPoint(), eng::Vec2(0.5f, 0.0f));
}

TEST_F(HandTest, EndlessTapRunsUntilHideHand) {
  Hand_Indication* h = showHand();
  // The arguments are place, delay, scale, number of taps and rotation; -1 taps means no end.
  h->TapEffect({300, 200}, 0.5f, 1.0f, -1, -90);
  wait(0.4f);
  EXPECT_EQ(h->hand()->getOpacity(), 0);  // still in the delay
  wait(20.0f);
  EXPECT_EQ(h->hand()->getOpacity(), 255);
  EXPECT_EQ(h->hand()->getPosition(), eng::Vec2(300, 200));
  EXPECT_EQ(h->hand()->getRotation(), -90.0f);
  EXPECT_GT(h->hand()->getNumberOfRunningActions(), 0);
  const float s = h->hand()->getScaleX();
  // The check can fall anywhere in the pulse, so it accepts the whole range from 0.9 to 1.0 with a
  // little room for rounding.
  EXPECT_TRUE(s >= 0.9f - 1e-4f && s <= 1.0f + 1e-4f) << s;

  h->HideHand();
  // Hiding must also stop the endless action; otherwise the hand would go on pulsing at its
  // parking place.
  frames(2);
  EXPECT_EQ(h->hand()->getOpacity(), 0);
  EXPECT_EQ(h->hand()->getPosition(), kPark);
  EXPECT_EQ(h->hand()->getNumberOfRunningActions(), 0);
  EXPECT_EQ(h->hand()->getAnchorPoint(), eng::Vec2(0.0f, 0.87f));
}

TEST_F(HandTest, FiniteTapLeavesTheHandVisible) {
  Hand_Indication* h = showHand();
  h->TapEffect({300, 200}, 0.0f, 1.2f, 2, 0);
  wait(1.5f);
  // Unlike the moves, a finite tap does not park the hand. It stops at full scale where it tapped
  // and stays until something hides it.
  EXPECT_EQ(h->hand()->getNumberOfRunningActions(), 0);
  EXPECT_EQ(h->hand()->getOpacity(), 255);
  EXPECT_EQ(h->hand()->getPosition(), eng::Vec2(300, 200));
  EXPECT_FLOAT_EQ(h->hand()->getScaleX(), 1.2f);
}

// Finite moves: how often the hand reaches its target, and that it ends parked.
struct MoveCase {
  const char* name;
  // Zero is allowed: the hand must then be parked without ever being seen.
  int times;
  // Each pass takes 1.5 s, so two passes take 3.0 s.
  float total;  // seconds until parked
  int arrivals;
};

// Adds the parameter to the hand fixture, so each case gets its own fresh layer.
class HandMoveTest : public HandTest, public ::testing::WithParamInterface<MoveCase> {};

TEST_P(HandMoveTest, OneWayMoveArrivesTimesThenParks) {
  const MoveCase c = GetParam();
  Hand_Indication* h = showHand();
  const eng::Vec2 from{100, 100}, to{400, 300};
  h->OneWayMove(from, to, 30, 0.0f, 0.8f, c.times);
  // The starting pose is set by the call itself, before any frame has run.
  EXPECT_EQ(h->hand()->getPosition(), from);
  EXPECT_EQ(h->hand()->getRotation(), 30.0f);
  EXPECT_EQ(h->hand()->getScaleX(), 0.8f);
  int arrivals = 0;
  bool atTarget = false;
  int maxOpacity = 0;
  // Runs half a second past the expected end: 90 + 30 = 120 frames for one pass, and 30 frames
  // when there is none.
  for (int i = 0; i < static_cast<int>(c.total * 60) + 30; ++i) {
    frames(1);
    const bool now = h->hand()->getPosition() == to;
    // Counts the change from away to there, so a hand that rests on the target for several frames
    // counts as one arrival.
    if (now && !atTarget) ++arrivals;
    atTarget = now;
    maxOpacity = std::max<int>(maxOpacity, h->hand()->getOpacity());
  }
  EXPECT_EQ(arrivals, c.arrivals);
  // Full opacity must be reached at some point when there are passes. With none, the hand has to
  // stay transparent in every frame.
  EXPECT_EQ(maxOpacity, c.times > 0 ? 255 : 0);
  EXPECT_EQ(h->hand()->getPosition(), kPark);
  EXPECT_EQ(h->hand()->getOpacity(), 0);
  EXPECT_EQ(h->hand()->getNumberOfRunningActions(), 0);
}

INSTANTIATE_TEST_SUITE_P(Counts, HandMoveTest,
                         ::testing::Values(MoveCase{"once", 1, 1.5f, 1},
                                           MoveCase{"twice", 2, 3.0f, 2},
                                           MoveCase{"never", 0, 0.0f, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(HandTest, TwoWayMoveGoesBackAndForthThenParks) {
  Hand_Indication* h = showHand();
  const eng::Vec2 from{100, 100}, to{400, 300};
  // After the 0.5 s delay, two round trips make four legs of 1 s each, ending at 4.5 s.
  h->TowWayMove(from, to, 0, 0.5f, 1.0f, 2);
  wait(0.4f);
  EXPECT_EQ(h->hand()->getOpacity(), 0);  // still in the delay
  int arrivals = 0;
  bool atTarget = false;
  for (int i = 0; i < 228; ++i) {  // to 4.2 s: out by 1.5 s, back, out again by 3.5 s
    frames(1);
    const bool now = h->hand()->getPosition() == to;
    if (now && !atTarget) ++arrivals;
    atTarget = now;
    if (now) {
      // The hand must be fully visible at the target, so no fade may overlap the turning point.
      EXPECT_EQ(h->hand()->getOpacity(), 255);
    }
  }
  EXPECT_EQ(arrivals, 2);
  wait(0.5f);  // back by 4.5 s, then parked
  EXPECT_EQ(h->hand()->getPosition(), kPark);
  EXPECT_EQ(h->hand()->getOpacity(), 0);
}

TEST_F(HandTest, RingAndArrowEndParked) {
  Hand_Indication* h = showHand();
  h->Round1Indi1({200, 200}, 0.0f, 2);  // 0.1 s fade in, two pulses of 0.8 s
  h->Arrow1Indi({300, 300}, 0.0f, 3);   // three hops of 0.4 s
  // Both are still running here. The ring ends at 0.1 + 2 x 0.8 = 1.7 s and the arrow at 3 x 0.4 =
  // 1.2 s, so the next check at 2.0 s finds both parked.
  wait(0.5f);
  EXPECT_EQ(h->ring1()->getPosition(), eng::Vec2(200, 200));
  EXPECT_EQ(h->ring1()->getOpacity(), 255);
  EXPECT_TRUE(h->arrow()->isVisible());
  wait(1.5f);
  EXPECT_EQ(h->ring1()->getPosition(), kPark);
  EXPECT_EQ(h->ring1()->getOpacity(), 0);
  EXPECT_EQ(h->arrow()->getPosition(), kPark);
  EXPECT_FALSE(h->arrow()->isVisible());

  // The second ring runs without end, so it has to be parked by its own hide call.
  h->Round1Indi2({50, 50}, 0.0f, -1);
  wait(1.0f);
  EXPECT_EQ(h->ring2()->getOpacity(), 255);
  h->HideRound2();
  frames(1);
  EXPECT_EQ(h->ring2()->getPosition(), kPark);
  EXPECT_EQ(h->ring2()->getNumberOfRunningActions(), 0);
}

// A success burst made during the delay of an earlier one: the earlier system never
// starts, the newer one is started by both callbacks, the sparkle sounds twice and the
// second praise voice cuts the first short.
TEST_F(HandTest, OverlappingSuccessBurstsStartTheNewerSystemTwice) {
  writeParticles("success 6.plist");
  Hand_Indication* h = showHand();
  h->Particle({100, 100}, 0.1f, false);
  // Kept now, because the accessor returns the newest system and the next burst replaces it.
  eng::ParticleSystem* first = h->successParticles();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->getPosition(), eng::Vec2(100, 100));
  // Shorter than the 0.1 s delay, so the first burst has not started when the second is made.
  frames(3);  // 0.05 s
  h->Particle({500, 400}, 0.1f, false);
  eng::ParticleSystem* second = h->successParticles();
  ASSERT_NE(second, nullptr);
  ASSERT_NE(first, second);

  int firstMax = 0, secondMax = 0;
  // Half a second covers both starts, at about 0.1 s and 0.15 s. The highest counts are kept
  // because particles die off again.
  for (int i = 0; i < 30; ++i) {
    frames(1);
    firstMax = std::max(firstMax, first->getParticleCount());
    secondMax = std::max(secondMax, second->getParticleCount());
  }
  EXPECT_EQ(firstMax, 0);
  EXPECT_GT(secondMax, 0);
  EXPECT_EQ(played("Sparkle_SFx.mp3"), 2);

  // Two praises; the second stops the first.
  std::vector<unsigned> praise;
  // rfind from position 0 tests whether the name begins with the prefix. The call list is read
  // again below, so it must be looked at without emptying it.
  for (const auto& c : audio_->pendingCalls())
    if (c.op == "play" && c.file.rfind("SV_Appriciation_", 0) == 0) praise.push_back(c.id);
  ASSERT_EQ(praise.size(), 2u);
  bool firstStopped = false;
  // Finds the stop by the id of the first voice, since a stop of some other effect would prove
  // nothing.
  for (const auto& c : audio_->pendingCalls())
    if (c.op == "stop" && c.id == praise[0]) firstStopped = true;
  EXPECT_TRUE(firstStopped);
  EXPECT_EQ(Stop_SFX, praise[1]);
  // Both systems stay children of the layer.
  EXPECT_EQ(first->getParent(), h);
  EXPECT_EQ(second->getParent(), h);
}

// The other bursts: file, sound, praise or not.
struct BurstCase {
  const char* name;
  const char* file;
  const char* sound;
  // Whether a praise voice follows the sound.
  bool praise;
};

class HandBurstTest : public HandTest, public ::testing::WithParamInterface<BurstCase> {};

TEST_P(HandBurstTest, StartsAfterItsDelayWithItsSound) {
  const BurstCase c = GetParam();
  // Written before the layer is shown, so that the burst can load it when it is made.
  writeParticles(c.file);
  Hand_Indication* h = showHand();
  const std::string name = c.name;
  // The name picks the method under test, so a new case needs a line here as well. For Particle,
  // the last argument selects the full-screen burst, which has its own sound and no praise.
  if (name == "fullScreen") h->Particle({512, 384}, 0.2f, true);
  if (name == "unlock") h->UnlockParticle({512, 384}, 0.2f, false);
  if (name == "toolDone") h->Tool_Done({512, 384}, 0.2f, true);
  // Halfway through the 0.2 s delay nothing may sound yet; 0.6 s in, it must have sounded exactly
  // once.
  wait(0.1f);
  EXPECT_EQ(played(c.sound), 0);
  wait(0.5f);
  EXPECT_EQ(played(c.sound), 1);
  int praise = 0;
  for (const auto& call : audio_->pendingCalls())
    if (call.op == "play" && call.file.rfind("SV_Appriciation_", 0) == 0) ++praise;
  EXPECT_EQ(praise, c.praise ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, HandBurstTest,
    ::testing::Values(BurstCase{"fullScreen", "fullscreen_star 3.plist", "View_Complete_Sfx.mp3",
                                false},
                      BurstCase{"unlock", "sparkls.plist", "fix_success.mp3", false},
                      BurstCase{"toolDone", "dogIsClean.plist", "fix_success.mp3", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(HandTest, BurstWithoutPraiseRemovesItselfASecondAfterStarting) {
  writeParticles("Tool_Complete.plist");
  Hand_Indication* h = showHand();
  const size_t before = h->getChildren().size();
  h->Particle_WithOut_SFX({200, 200}, 0.2f, 1.5f);
  // The system joins the layer at once, not when its delay is over.
  ASSERT_EQ(h->getChildren().size(), before + 1);
  EXPECT_EQ(h->getChildren().back()->getScaleX(), 1.5f);
  wait(0.5f);
  EXPECT_EQ(played("Sparkle_SFx.mp3"), 1);
  EXPECT_EQ(h->getChildren().size(), before + 1);
  // It starts at 0.2 s and goes a second later, at 1.2 s. The checks at 0.5 s and 1.5 s lie on
  // either side of that.
  wait(1.0f);
  EXPECT_EQ(h->getChildren().size(), before);
}

TEST_F(HandTest, MissingParticleFileStillPlaysTheSound) {
  // No particle file has been written in this test, so no system can be made. The delayed start
  // still runs and has to cope with having none.
  Hand_Indication* h = showHand();
  h->Particle({100, 100}, 0.0f, false);
  EXPECT_EQ(h->successParticles(), nullptr);
  wait(0.5f);
  EXPECT_EQ(played("Sparkle_SFx.mp3"), 1);
}

}  // namespace
