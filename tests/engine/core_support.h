// Helpers of the engine core tests: a fresh director per test, tiny actions that do not
// depend on the action library, a node that records when it is drawn, a renderer that
// records clips and fills.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/action/action.h"
#include "engine/director/director.h"
#include "engine/node/node.h"
#include "engine/render/renderer.h"

namespace coretest {

constexpr float kFrame = 1.0f / 60;

// Runs `fn` at its first step and is done at once.
class CallOnce : public eng::Action {
 public:
  explicit CallOnce(std::function<void()> fn) : fn_(std::move(fn)) {}
  void step(float) override {
    done_ = true;
    if (fn_) fn_();
  }
  bool isDone() const override { return done_; }

 private:
  std::function<void()> fn_;
  bool done_ = false;
};

// Lasts `duration` seconds of steps, then calls `atEnd` in its last step.
class Wait : public eng::Action {
 public:
  explicit Wait(float duration, std::function<void()> atEnd = {})
      : duration_(duration), atEnd_(std::move(atEnd)) {}
  void step(float dt) override {
    elapsed_ += dt;
    if (elapsed_ + 1e-6f >= duration_ && !done_) {
      done_ = true;
      if (atEnd_) atEnd_();
    }
  }
  bool isDone() const override { return done_; }
  float getDuration() const override { return duration_; }
  void stop() override {
    ++stops;
    Action::stop();
  }
  int stops = 0;

 private:
  float duration_, elapsed_ = 0;
  std::function<void()> atEnd_;
  bool done_ = false;
};

inline eng::Ptr<CallOnce> callOnce(std::function<void()> fn) {
  return std::make_shared<CallOnce>(std::move(fn));
}
inline eng::Ptr<Wait> wait(float d, std::function<void()> atEnd = {}) {
  return std::make_shared<Wait>(d, std::move(atEnd));
}

// A node that appends its name to a shared log when drawn.
class Probe : public eng::Node {
 public:
  explicit Probe(std::vector<std::string>* log) : log_(log) {}
  void draw(eng::Renderer&, const eng::Affine&, uint8_t opacity) override {
    log_->push_back(getName());
    lastOpacity = opacity;
  }
  uint8_t lastOpacity = 0;

 private:
  std::vector<std::string>* log_;
};

class RecordingRenderer : public eng::Renderer {
 public:
  eng::Ptr<eng::Texture> loadImage(const std::string&) override { return nullptr; }
  eng::Ptr<eng::Texture> loadImageData(const std::string&) override { return nullptr; }
  eng::Ptr<eng::Texture> uploadImage(const eng::ImagePixels&, const std::string&) override {
    return nullptr;
  }
  eng::Ptr<eng::Texture> renderText(const std::string&, const std::string&, float,
                                    eng::Color4B) override {
    return nullptr;
  }
  eng::Ptr<eng::Texture> createCanvas(int, int) override { return nullptr; }
  void onBeginFrame(eng::Color4B) override { ++frames; }
  void onDrawQuad(const eng::Texture*, const eng::Quad&, eng::BlendFunc) override {}
  void onFillRect(const eng::Rect& r, eng::Color4B c) override { fills.push_back({r, c}); }
  void onPushClip(const eng::Rect& r) override { clips.push_back(r); }
  void onPopClip() override { ++pops; }
  void onEndFrame() override {}
  void onBeginCanvas(eng::Texture*) override {}
  void onClearCanvas(eng::Texture*, eng::Color4F) override {}
  void onEndCanvas() override {}
  struct Fill {
    eng::Rect rect;
    eng::Color4B color;
  };
  int frames = 0, pops = 0;
  std::vector<Fill> fills;
  std::vector<eng::Rect> clips;
};

// Every test starts from a fresh director.
class CoreTest : public ::testing::Test {
 protected:
  void SetUp() override { eng::Director::get().reset(); }
  void TearDown() override { eng::Director::get().reset(); }
  eng::Director& director() { return eng::Director::get(); }
  // A scene with one layer, run at once.
  eng::Layer* runNewScene() {
    auto scene = eng::Scene::create();
    auto* layer = scene->addChild(eng::Layer::create());
    director().runWithScene(scene);
    return layer;
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) director().tick(kFrame);
  }
  void seconds(float s) { frames(static_cast<int>(s * 60 + 0.5f)); }
};

// A new empty asset folder for the running test: one per process and test, since other
// checkouts may run the same tests at the same time.
inline std::filesystem::path freshAssetFolder(const std::string& prefix) {
  auto dir = std::filesystem::temp_directory_path() /
             (prefix + "_" + std::to_string(getpid()) + "_" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name());
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

// A real PNG of 8-bit pixels with `channels` (3: RGB, 4: RGBA) a pixel, top row first.
inline std::string encodePng(int w, int h, int channels, const std::vector<uint8_t>& px) {
  auto be32 = [](uint32_t v) {
    return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
  };
  auto chunk = [&](const std::string& type, const std::string& data) {
    std::string body = type + data;
    uLong crc = crc32(0, reinterpret_cast<const Bytef*>(body.data()), uInt(body.size()));
    return be32(uint32_t(data.size())) + body + be32(uint32_t(crc));
  };
  std::string raw;
  for (int y = 0; y < h; ++y) {
    raw += '\0';  // no filter
    raw.append(reinterpret_cast<const char*>(px.data()) + y * w * channels, w * channels);
  }
  uLongf size = compressBound(uLong(raw.size()));
  std::string packed(size, '\0');
  compress(reinterpret_cast<Bytef*>(packed.data()), &size,
           reinterpret_cast<const Bytef*>(raw.data()), uLong(raw.size()));
  packed.resize(size);
  const char type = channels == 4 ? 6 : 2;
  std::string ihdr = be32(w) + be32(h) + std::string{8, type, 0, 0, 0};
  return std::string("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", ihdr) + chunk("IDAT", packed) +
         chunk("IEND", "");
}

}  // namespace coretest
