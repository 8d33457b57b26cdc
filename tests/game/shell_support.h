// A fresh engine for each shell test: null audio and native bridge that record every call,
// a temporary store, the 1024 x 768 frame, the shared globals at their launch values, and
// helpers to let game time pass and to touch the screen in design coordinates.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/globals.h"
#include "engine/audio/null/null_audio.h"
#include "engine/engine.h"
#include "engine/native/null/null_native.h"

namespace shelltest {

inline void resetGlobals() {
  isSound = true;
  ISIPHONE = false;
  IPHONESCALE = 1.0f;
  IPHONEHEIGHT = 0.0f;
  ResolutionSize = {1024, 768};
  Device_Resosultion_Height = 768;
  isSelectedLevel = 1;
  open_check = 0;
  Stop_SFX = 0;
  Total_Money = 0;
  DV_isSelectedItem = 1;
}

class ShellTest : public ::testing::Test {
 protected:
  void SetUp() override {
    eng::setLogEcho(false);
    eng::takeLogLines();
    eng::Director::get().reset();
    auto audio = std::make_unique<eng::NullAudio>();
    audio_ = audio.get();
    eng::Audio::set(std::move(audio));
    auto native = std::make_unique<eng::NullNative>();
    native_ = native.get();
    eng::Native::set(std::move(native));
    dir_ = std::filesystem::temp_directory_path() /
           ("mallday_shell_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    eng::Store::setPath((dir_ / "store.txt").string());
    eng::Director::get().setAssetRoot(dir_.string());
    eng::Random::seed(7);
    resetGlobals();
  }

  void TearDown() override {
    eng::Director::get().reset();
    eng::Director::get().getEventDispatcher().setEnabled(true);
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

  // Whole frames of 1/60 s.
  void frames(int n) {
    for (int i = 0; i < n; ++i) eng::Director::get().tick(1.0f / 60);
  }
  void wait(float seconds) { frames(static_cast<int>(std::ceil(seconds * 60 - 1e-3))); }

  // Runs `scene` and lets its first frame pass.
  void show(const eng::Ptr<eng::Scene>& scene) {
    eng::Director::get().runWithScene(scene);
    frames(1);
  }

  // Touches at a design point (the frame is 1024 x 768, so a view pixel is a design unit
  // with y flipped).
  static eng::Vec2 view(eng::Vec2 design) { return {design.x, 768 - design.y}; }
  void down(eng::Vec2 p) { eng::Director::get().getEventDispatcher().touchBegan(1, view(p)); }
  void move(eng::Vec2 p) { eng::Director::get().getEventDispatcher().touchMoved(1, view(p)); }
  void up(eng::Vec2 p) { eng::Director::get().getEventDispatcher().touchEnded(1, view(p)); }
  void cancel() { eng::Director::get().getEventDispatcher().touchCancelled(1); }
  void tap(eng::Vec2 p) {
    down(p);
    frames(1);
    up(p);
    frames(1);
  }
  void backKey() { eng::Director::get().getEventDispatcher().keyReleased(true); }

  // The centre of a node's box in design (world) space.
  static eng::Vec2 centre(const eng::Node* node) {
    const eng::Rect box = node->getWorldBoundingBox();
    return {box.midX(), box.midY()};
  }

  std::vector<eng::NullAudio::Call> audioCalls(const std::string& op) {
    std::vector<eng::NullAudio::Call> out;
    for (const auto& c : audio_->pendingCalls())
      if (c.op == op) out.push_back(c);
    return out;
  }
  int played(const std::string& file) {
    int n = 0;
    for (const auto& c : audio_->pendingCalls())
      if ((c.op == "play" || c.op == "playMusic") && c.file == file) ++n;
    return n;
  }
  int adsCalled(const std::string& method) {
    int n = 0;
    for (const auto& c : native_->pendingCalls())
      if (c.method == method) ++n;
    return n;
  }
  std::vector<std::string> adsMethods() {
    std::vector<std::string> out;
    for (const auto& c : native_->pendingCalls()) out.push_back(c.method);
    return out;
  }

  // Writes a small particle description under the asset folder.
  void writeParticles(const std::string& file) {
    std::ofstream out(dir_ / file);
    out << R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict>
<key>maxParticles</key><real>20</real>
<key>duration</key><real>0.3</real>
<key>particleLifespan</key><real>0.5</real>
<key>emitterType</key><real>0</real>
<key>speed</key><real>100</real>
<key>startParticleSize</key><real>8</real>
</dict></plist>
)";
  }

  // Writes a fully transparent w x h PNG under the asset folder, so that sprites made from
  // it have that size.
  void writePng(const std::string& file, int w, int h) {
    auto be32 = [](std::string& out, uint32_t v) {
      for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<char>((v >> s) & 0xff));
    };
    auto chunk = [&](std::string& out, const char* type, const std::string& data) {
      be32(out, static_cast<uint32_t>(data.size()));
      std::string body = std::string(type, 4) + data;
      out += body;
      be32(out, static_cast<uint32_t>(
                    crc32(0, reinterpret_cast<const Bytef*>(body.data()), body.size())));
    };
    std::string ihdr;
    be32(ihdr, static_cast<uint32_t>(w));
    be32(ihdr, static_cast<uint32_t>(h));
    ihdr += std::string("\x08\x06\x00\x00\x00", 5);
    std::string raw(static_cast<size_t>(h) * (1 + 4 * static_cast<size_t>(w)), '\0');
    uLongf size = compressBound(raw.size());
    std::string packed(size, '\0');
    compress(reinterpret_cast<Bytef*>(packed.data()), &size,
             reinterpret_cast<const Bytef*>(raw.data()), raw.size());
    packed.resize(size);
    std::string png("\x89PNG\r\n\x1a\n", 8);
    chunk(png, "IHDR", ihdr);
    chunk(png, "IDAT", packed);
    chunk(png, "IEND", "");
    const auto path = dir_ / file;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << png;
  }

  eng::NullAudio* audio_ = nullptr;
  eng::NullNative* native_ = nullptr;
  std::filesystem::path dir_;
};

}  // namespace shelltest

namespace shelltest {

// Makes sure a scene class can be started by name: a real one linked into the tests is
// kept; otherwise a stand-in whose layer is named "stand-in NAME" is registered.
inline void ensureScene(const std::string& name) {
  if (eng::registry::findScene(name)) return;
  eng::registry::addScene(name, [name] {
    auto scene = eng::Scene::create();
    auto layer = eng::Layer::create();
    layer->setName("stand-in " + name);
    scene->addChild(layer);
    return scene;
  });
}

// The layer of the running scene is `name` (the real class or its stand-in).
inline bool runningIs(const std::string& name) {
  eng::Scene* scene = eng::Director::get().getRunningScene();
  if (!scene || scene->getChildren().empty()) return false;
  const eng::Node* layer = scene->getChildren().front().get();
  return layer->gameClassName() == name || layer->getName() == "stand-in " + name;
}

}  // namespace shelltest
