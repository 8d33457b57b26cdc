// Particle descriptions (a plist read from outside input) and the particle simulation.
#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "core_support.h"
#include "engine/base/log.h"
#include "engine/node/particle_system.h"
#include "engine/render/null/null_renderer.h"
#include "engine/render/texture_cache.h"

namespace {

// Feeds plist text to parseParticleDesc and runs particle systems frame by frame, counting live
// particles and drawn quads. The plist below is the well-formed sample; a table of damaged texts
// covers the other side of the reader. Small builders make base64, gzip and PNG bytes in memory,
// so the pictures need no stored files. The simulation tests share a fixture with a temporary
// asset folder, put systems into a running scene and advance them with frames; those that look at
// the drawing then visit the system with a renderer that notes quads. Expected counts come from
// rate times time at 60 frames a second.
const char* const kPlist = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<dict>
  <key>maxParticles</key><integer>40</integer>
  <key>duration</key><real>0.5</real>
  <key>emitterType</key><real>0</real>
  <key>particleLifespan</key><real>1.0</real>
  <key>particleLifespanVariance</key><real>0.25</real>
  <key>angle</key><real>90</real>
  <key>angleVariance</key><real>30</real>
  <key>speed</key><real>+150</real>
  <key>gravityx</key><real>0</real>
  <key>gravityy</key><real>-300.5</real>
  <!-- a comment between entries -->
  <key>sourcePositionVariancex</key><real>12</real>
  <key>startParticleSize</key><real>32</real>
  <key>finishParticleSize</key><real>-1</real>
  <key>startColorRed</key><real>1</real>
  <key>startColorGreen</key><real>0.5</real>
  <key>startColorBlue</key><real>0.25</real>
  <key>startColorAlpha</key><real>1</real>
  <key>finishColorAlpha</key><real>0</real>
  <key>startColorVarianceGreen</key><real>0.1</real>
  <key>blendFuncSource</key><integer>770</integer>
  <key>blendFuncDestination</key><integer>1</integer>
  <key>nested</key><dict><key>maxParticles</key><integer>7</integer><array><dict/></array></dict>
  <key>list</key><array><real>1</real><string>x</string></array>
  <key>yAxisFlipped</key><true/>
  <key>textureFileName</key><string>stars &amp; sparks.png</string>
  <key>textureImageData</key><string></string>
</dict>
</plist>
)";

// The sample tests more than plain entries: it has a comment between keys, a nested dictionary and
// an array to pass over, an entity in the file name, and a plus sign in +150, which
// eng::readDouble by itself refuses.
TEST(ParticleDesc, ParsesTheKeysOfAParticlePlist) {
  auto d = eng::parseParticleDesc(kPlist);
  ASSERT_TRUE(d.has_value());
  EXPECT_EQ(d->maxParticles, 40);  // the nested dictionary's key is not the top one's
  EXPECT_FLOAT_EQ(d->duration, 0.5f);
  EXPECT_EQ(d->emitterType, eng::ParticleDesc::Emitter::Gravity);
  EXPECT_FLOAT_EQ(d->particleLifespan, 1.0f);
  EXPECT_FLOAT_EQ(d->particleLifespanVariance, 0.25f);
  EXPECT_FLOAT_EQ(d->angle, 90);
  EXPECT_FLOAT_EQ(d->angleVariance, 30);
  EXPECT_FLOAT_EQ(d->speed, 150);
  EXPECT_FLOAT_EQ(d->gravity.y, -300.5f);
  EXPECT_FLOAT_EQ(d->sourcePositionVariance.x, 12);
  EXPECT_FLOAT_EQ(d->startParticleSize, 32);
  EXPECT_FLOAT_EQ(d->finishParticleSize, -1);
  EXPECT_FLOAT_EQ(d->startColor.g, 0.5f);
  EXPECT_FLOAT_EQ(d->startColor.b, 0.25f);
  EXPECT_FLOAT_EQ(d->finishColor.a, 0);
  EXPECT_FLOAT_EQ(d->finishColor.r, 1);  // missing keys keep their defaults
  EXPECT_FLOAT_EQ(d->startColorVariance.g, 0.1f);
  EXPECT_EQ(d->blendFuncSource, 770);
  EXPECT_EQ(d->blendFuncDestination, 1);
  EXPECT_EQ(d->textureFileName, "stars & sparks.png");
  EXPECT_TRUE(d->textureImageData.empty());
}

TEST(ParticleDesc, ReadsARadialEmitter) {
  auto d = eng::parseParticleDesc(
      "<plist><dict><key>emitterType</key><real>1</real><key>maxRadius</key><real>100</real>"
      "<key>minRadius</key><integer>5</integer><key>rotatePerSecond</key><real>-45.5</real>"
      "</dict></plist>");
  ASSERT_TRUE(d.has_value());
  EXPECT_EQ(d->emitterType, eng::ParticleDesc::Emitter::Radial);
  EXPECT_FLOAT_EQ(d->maxRadius, 100);
  EXPECT_FLOAT_EQ(d->minRadius, 5);
  EXPECT_FLOAT_EQ(d->rotatePerSecond, -45.5f);
}

struct MalformedCase {
  const char* name;
  std::string text;
  bool isDict;       // a dictionary was found (what was readable before the fault is kept)
  int maxParticles;  // what the reader made of the count
};

class MalformedDescTest : public ::testing::TestWithParam<MalformedCase> {};

TEST_P(MalformedDescTest, NeverThrowsAndKeepsDefaults) {
  const MalformedCase& c = GetParam();
  std::optional<eng::ParticleDesc> d;
  ASSERT_NO_THROW(d = eng::parseParticleDesc(c.text));
  ASSERT_EQ(d.has_value(), c.isDict);
  if (d) {
    EXPECT_EQ(d->maxParticles, c.maxParticles);
  }
}

// Leaves 100,000 dictionaries open inside the first. A reader that called itself for each level
// could run out of stack here; the expected outcome is an ordinary description with a count of 0.
std::string deepNesting() {
  std::string s = "<dict><key>a</key>";
  for (int i = 0; i < 100000; ++i) s += "<dict><key>b</key>";
  return s;
}

// An xorshift generator with a fixed seed, so the noise is the same in each run; the seed must not
// be 0, a state it could not leave. The dict tag put in front gets the reader past its search for
// a dictionary and into the noise.
std::string binaryNoise() {
  std::string s;
  uint32_t x = 2463534242u;
  for (int i = 0; i < 4096; ++i) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    s += static_cast<char>(x & 0xFF);
  }
  return "<dict>" + s;
}

// A number counts once a matching closing tag is found: the cut-off 12 and the 3 closed as a real
// are dropped, while the 12 closed before a cut-off key stays. The count is held in range, so
// 99999999999999 becomes 10000 and -5 comes out as 0. A value without a key ends the reading, so
// the 6 after it is not taken; bad entities in a string do not, so the 4 behind them is.
const MalformedCase kMalformed[] = {
    {"Empty", "", false, 0},
    {"NotXml", "particles: many", false, 0},
    {"NoDict", "<plist><array><real>1</real></array></plist>", false, 0},
    {"SelfClosedDict", "<plist><dict/></plist>", false, 0},
    {"Unterminated", "<plist><dict><key>maxParticles</key><integer>12", true, 0},
    {"UnterminatedTag", "<dict><key>maxParticles</key><integer>12</integer><key", true, 12},
    {"KeyWithoutValue", "<dict><key>maxParticles</key></dict>", true, 0},
    {"ValueWithoutKey",
     "<dict><integer>5</integer><key>maxParticles</key><integer>6</integer></dict>", true, 0},
    {"NotANumber", "<dict><key>maxParticles</key><integer>many</integer></dict>", true, 0},
    {"TrailingGarbageInNumber", "<dict><key>maxParticles</key><integer>12abc</integer></dict>",
     true, 12},
    {"HugeCount", "<dict><key>maxParticles</key><integer>99999999999999</integer></dict>", true,
     10000},
    {"NegativeCount", "<dict><key>maxParticles</key><integer>-5</integer></dict>", true, 0},
    {"Infinity", "<dict><key>maxParticles</key><real>1e999</real></dict>", true, 0},
    {"NanText", "<dict><key>maxParticles</key><real>nan</real></dict>", true, 0},
    {"MismatchedClose", "<dict><key>maxParticles</key><integer>3</real></dict>", true, 0},
    {"UnclosedComment", "<dict><!-- <key>maxParticles</key><integer>3</integer>", true, 0},
    {"UnclosedNestedDict", "<dict><key>x</key><dict><key>maxParticles</key><integer>3</integer>",
     true, 0},
    {"DeepNesting", deepNesting(), true, 0},
    {"BinaryNoise", binaryNoise(), true, 0},
    {"BadEntities",
     "<dict><key>textureFileName</key><string>&#xFFFFFFFF;&bogus;&#;&</string>"
     "<key>maxParticles</key><integer>4</integer></dict>",
     true, 4},
};

// The case names become part of the test names, so they must be unique and made of letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(ParticleDesc, MalformedDescTest, ::testing::ValuesIn(kMalformed),
                         [](const auto& info) { return std::string(info.param.name); });

// Turns three bytes into four characters and pads what is left over: Man gives TWFu, Ma gives TWE=
// and M gives TQ==.
std::string base64(const std::string& in) {
  static const char* t = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  size_t i = 0;
  // Written with i + 2 on the left because size() - 2 would wrap around for an input of fewer than
  // two bytes.
  for (; i + 2 < in.size(); i += 3) {
    // The casts matter where char is signed: a byte from 0x80 up would otherwise spread its sign
    // bit over the bytes above it.
    uint32_t v = (uint8_t(in[i]) << 16) | (uint8_t(in[i + 1]) << 8) | uint8_t(in[i + 2]);
    for (int k = 18; k >= 0; k -= 6) out += t[(v >> k) & 63];
    if (out.size() % 60 == 0) out += "\n    ";  // plists wrap the data
  }
  if (i + 1 == in.size()) {
    uint32_t v = uint8_t(in[i]) << 16;
    out += t[(v >> 18) & 63];
    out += t[(v >> 12) & 63];
    out += "==";
  } else if (i + 2 == in.size()) {
    uint32_t v = (uint8_t(in[i]) << 16) | (uint8_t(in[i + 1]) << 8);
    out += t[(v >> 18) & 63];
    out += t[(v >> 12) & 63];
    out += t[(v >> 6) & 63];
    out += '=';
  }
  return out;
}

std::string gzip(const std::string& in) {
  z_stream zs{};
  // 15 is the largest window, and the added 16 asks for a gzip header and trailer in place of the
  // zlib ones.
  deflateInit2(&zs, 9, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
  std::string out(deflateBound(&zs, in.size()) + 32, '\0');
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
  zs.avail_in = static_cast<uInt>(in.size());
  zs.next_out = reinterpret_cast<Bytef*>(out.data());
  zs.avail_out = static_cast<uInt>(out.size());
  deflate(&zs, Z_FINISH);
  out.resize(zs.total_out);
  deflateEnd(&zs);
  return out;
}

// Writes the highest byte first, as PNG stores its numbers: 64 becomes 00 00 00 40. The braces
// build the string from four chars, so zero bytes stay in.
std::string be32(uint32_t v) { return {char(v >> 24), char(v >> 16), char(v >> 8), char(v)}; }
// Just enough of a PNG for its size to be read: the signature, a header chunk of 13 bytes with
// width and height, then zeros. The lengths given to the string constructors keep the zero bytes,
// at which a plain literal would end.
std::string png(uint32_t w, uint32_t h) {
  return std::string("\x89PNG\r\n\x1a\n", 8) + be32(13) + "IHDR" + be32(w) + be32(h) +
         std::string("\x08\x06\x00\x00\x00", 5) + be32(0) + std::string(300, '\0');
}

TEST(ParticleDesc, EmbeddedTextureIsGzipOrPlainPngInBase64) {
  const std::string image = png(64, 32);
  for (const std::string& data : {base64(gzip(image)), base64(image)}) {
    std::string bytes = eng::decodeEmbeddedImage(data);
    auto size = eng::readImageSize(bytes);
    ASSERT_TRUE(size.has_value());
    EXPECT_EQ(size->width, 64);
    EXPECT_EQ(size->height, 32);
  }
  // A cut-off or corrupt stream gives nothing rather than half a picture.
  std::string packed = gzip(image);
  EXPECT_TRUE(eng::decodeEmbeddedImage(base64(packed.substr(0, packed.size() / 2))).empty());
  // A gzip stream ends with 4 bytes of checksum and 4 of length, so 6 from the end is inside the
  // checksum: the data still unpacks and it is the comparison that fails.
  packed[packed.size() - 6] ^= 0x55;  // the checksum
  EXPECT_TRUE(eng::decodeEmbeddedImage(base64(packed)).empty());
  EXPECT_TRUE(eng::decodeEmbeddedImage("!!!!").empty());
}

// ---------------------------------------------------------------- the simulation

// Records the centre of every particle drawn (culling off: the emitter stands at the origin,
// so half of them are off screen).
struct Centres : eng::NullRenderer {
  Centres() { setCulling(false); }
  std::vector<eng::Vec2> at;
  void onDrawQuad(const eng::Texture*, const eng::Quad& q, eng::BlendFunc) override {
    // Corners 0 and 2 lie across from one another, so their middle is the centre whatever the
    // particle's size.
    at.push_back((q.v[0].pos + q.v[2].pos) * 0.5f);
  }
};

class ParticleSystemTest : public coretest::CoreTest {
 protected:
  // Log lines and cached textures can be left over from an earlier test, so both are emptied here;
  // the tests that count log lines depend on it.
  void SetUp() override {
    CoreTest::SetUp();
    eng::setLogEcho(false);
    eng::takeLogLines();
    eng::clearTextureCache();
    dir_ = coretest::freshAssetFolder("mallday_particles");
    director().setAssetRoot(dir_.string());
  }
  void TearDown() override {
    director().setAssetRoot("");
    eng::takeLogLines();
    std::filesystem::remove_all(dir_);
    CoreTest::TearDown();
  }
  void writeFile(const std::string& name, const std::string& bytes) {
    // The temporary stream closes at the end of the statement, so the bytes are written out before
    // a test loads the file. Folders in the name must already exist.
    std::ofstream(dir_ / name, std::ios::binary) << bytes;
  }
  std::filesystem::path dir_;
};

TEST_F(ParticleSystemTest, FiniteSystemEmitsStopsEndsAndRemovesItself) {
  std::string plist = kPlist;
  // 17 is the length of the empty string element, which occurs once, under textureImageData. With
  // the picture embedded, the file named in the plist is not needed and the log can stay empty.
  plist.replace(plist.find("<string></string>"), 17,
                "<string>" + base64(gzip(png(16, 16))) + "</string>");
  writeFile("burst.plist", plist);
  auto* layer = runNewScene();
  auto p = eng::ParticleSystem::create("burst.plist");
  ASSERT_TRUE(p);
  EXPECT_EQ(p->getFile(), "burst.plist");
  p->stopSystem();  // as the guide hand does: nothing shows until it is restarted
  layer->addChild(p);
  frames(10);
  EXPECT_EQ(p->getParticleCount(), 0);
  EXPECT_FALSE(p->isActive());

  p->resetSystem();
  p->setAutoRemoveOnFinish(true);
  frames(15);  // 0.25 s at 40 a second
  EXPECT_TRUE(p->isActive());
  EXPECT_NEAR(p->getParticleCount(), 10, 1);
  // This reaches 45 frames after the restart, 0.75 s. Emission has released 0.5 * 40 = 20
  // particles, and the shortest life is 1.0 - 0.25 = 0.75 s, so hardly any can have died. The
  // system counts as active while particles are left, even with emission over.
  frames(30);  // emission ends after 0.5 s
  const int emitted = p->getParticleCount();
  EXPECT_NEAR(emitted, 20, 2);
  EXPECT_TRUE(p->isActive());
  frames(60);  // the last particles live at most 1.25 s
  EXPECT_LT(p->getParticleCount(), emitted);
  // Now 135 frames, or 2.25 s, well past the latest possible death at 0.5 + 1.25 = 1.75 s.
  frames(30);
  EXPECT_EQ(p->getParticleCount(), 0);
  EXPECT_FALSE(p->isActive());
  frames(2);
  EXPECT_TRUE(layer->getChildren().empty());
  EXPECT_TRUE(eng::takeLogLines().empty());
}

TEST_F(ParticleSystemTest, GravityPullsParticlesAndDrawsOneQuadEach) {
  eng::ParticleDesc d;
  d.maxParticles = 5;
  d.particleLifespan = 0.5f;
  d.speed = 0;
  d.gravity = {0, -100};
  d.startParticleSize = 10;
  d.textureImageData = base64(png(4, 4));
  auto* layer = runNewScene();
  auto p = eng::ParticleSystem::createWithDesc(d);
  p->setPosition({500, 500});
  layer->addChild(p);
  frames(60);
  // Ten a second for half a second each: about five alive at once.
  EXPECT_GE(p->getParticleCount(), 4);
  EXPECT_LE(p->getParticleCount(), 5);
  EXPECT_TRUE(p->isActive());  // endless: keeps emitting
  Centres r;
  p->visit(r, eng::Affine{}, 255);
  ASSERT_EQ(static_cast<int>(r.at.size()), p->getParticleCount());
  for (auto c : r.at) {
    EXPECT_NEAR(c.x, 500, 1e-3f);
    EXPECT_LT(c.y, 500);
    // The longest fall is 0.5 * 100 * 0.5 * 0.5 = 12.5, so with a margin of 1 a centre must stay
    // above 486.5.
    EXPECT_GT(c.y, 500 - 0.5f * 100 * 0.5f * 0.5f - 1);
  }
}

TEST_F(ParticleSystemTest, RadialParticlesCircleAtTheirRadius) {
  eng::ParticleDesc d;
  d.emitterType = eng::ParticleDesc::Emitter::Radial;
  d.maxParticles = 30;
  d.particleLifespan = 1;
  d.maxRadius = 100;
  // Equal radii hold the particles at one distance through their life; with the emitter at the
  // origin, the length of a centre is that radius.
  d.minRadius = 100;
  d.rotatePerSecond = 90;
  d.angleVariance = 180;
  d.startParticleSize = 4;
  d.textureImageData = base64(png(4, 4));
  auto* layer = runNewScene();
  auto p = eng::ParticleSystem::createWithDesc(d);
  layer->addChild(p);
  frames(20);
  ASSERT_GT(p->getParticleCount(), 0);
  Centres r;
  p->visit(r, eng::Affine{}, 255);
  ASSERT_EQ(static_cast<int>(r.at.size()), p->getParticleCount());
  for (auto c : r.at) EXPECT_NEAR(c.length(), 100, 0.1f);
}

TEST_F(ParticleSystemTest, ParticlesStayWhereTheyWereLetGoWhenTheEmitterMoves) {
  eng::ParticleDesc d;
  d.maxParticles = 1;
  d.particleLifespan = 10;
  // The rate is one particle a frame, but there is room for one and it lives 10 s, so the one born
  // at (100, 100) is still there after the move.
  d.emissionRate = 60;
  d.startParticleSize = 4;
  d.textureImageData = base64(png(4, 4));
  auto* layer = runNewScene();
  auto p = eng::ParticleSystem::createWithDesc(d);
  p->setPosition({100, 100});
  layer->addChild(p);
  frames(2);
  p->setPosition({300, 150});
  // No frame runs between the move and this drawing, so the drawing itself must allow for the
  // emitter's new position; a particle tied to the emitter would show at (300, 150).
  Centres r;
  p->visit(r, eng::Affine{}, 255);
  ASSERT_EQ(r.at.size(), 1u);
  EXPECT_NEAR(r.at[0].x, 100, 1e-3f);
  EXPECT_NEAR(r.at[0].y, 100, 1e-3f);
}

// Half a second is shorter than the life of 2 s, so the count is rate times time. A rate given in
// the description wins over the derived one: 200 * 0.5 = 100, which is also the cap.
TEST_F(ParticleSystemTest, EmissionRateFromTheDescriptionOrFromCountAndLife) {
  auto* layer = runNewScene();
  for (auto [text, expected] : {std::pair{"<dict><key>maxParticles</key><integer>100</integer>"
                                          "<key>particleLifespan</key><real>2</real></dict>",
                                          25},  // 50 a second for half a second
                                std::pair{"<dict><key>maxParticles</key><integer>100</integer>"
                                          "<key>particleLifespan</key><real>2</real>"
                                          "<key>emissionRate</key><real>200</real></dict>",
                                          100}}) {
    auto d = eng::parseParticleDesc(text);
    ASSERT_TRUE(d);
    auto p = eng::ParticleSystem::createWithDesc(*d);
    layer->addChild(p);
    frames(30);
    EXPECT_NEAR(p->getParticleCount(), expected, 1) << text;
    p->removeFromParent();
  }
}

TEST_F(ParticleSystemTest, MissingOrBrokenFileGivesNullAndOneLogLine) {
  writeFile("broken.plist", "this is not a plist");
  EXPECT_FALSE(eng::ParticleSystem::create("nothing.plist"));
  // A repeated request for the same file must fail again without a second log line, hence two
  // lines for three calls.
  EXPECT_FALSE(eng::ParticleSystem::create("nothing.plist"));
  EXPECT_FALSE(eng::ParticleSystem::create("broken.plist"));
  auto lines = eng::takeLogLines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[0].find("nothing.plist"), std::string::npos);
  EXPECT_NE(lines[1].find("broken.plist"), std::string::npos);
}

TEST_F(ParticleSystemTest, TextureNamedInTheDescriptionIsFoundBesideIt) {
  std::filesystem::create_directories(dir_ / "fx");
  writeFile("fx/spark.png", png(8, 8));
  writeFile("fx/spark.plist",
            "<plist><dict><key>maxParticles</key><integer>3</integer>"
            "<key>startParticleSize</key><real>8</real>"
            "<key>textureFileName</key><string>spark.png</string></dict></plist>");
  writeFile("fx/escape.plist",
            "<plist><dict><key>maxParticles</key><integer>3</integer>"
            "<key>startParticleSize</key><real>8</real>"
            "<key>textureFileName</key><string>../../etc/passwd</string></dict></plist>");
  auto p = eng::ParticleSystem::create("fx/spark.plist");
  ASSERT_TRUE(p);
  auto q = eng::ParticleSystem::create("fx/escape.plist");
  ASSERT_TRUE(q);  // a system without a picture still runs

  struct Count : eng::NullRenderer {
    int quads = 0;
    void onDrawQuad(const eng::Texture*, const eng::Quad&, eng::BlendFunc) override { ++quads; }
  } r;
  auto* layer = runNewScene();
  layer->addChild(p);
  layer->addChild(q);
  frames(30);
  p->visit(r, eng::Affine{}, 255);
  EXPECT_GT(r.quads, 0);
  // The counter is shared by both visits, so it starts again before q, which has run as long as p
  // and still draws nothing for want of a picture.
  r.quads = 0;
  q->visit(r, eng::Affine{}, 255);
  EXPECT_EQ(r.quads, 0);
}

}  // namespace
