// The spa's mask reveal through the SDL off-screen renderer, with the generated assets:
//
// - BM_SpaStroke/L: one move event of the soap, L units long, and the frame after it, stepped
//   and drawn. The move erases the photograph with one stamp per unit of stroke length, all
//   drawn in one canvas pass; L = 0 draws none and is the frame alone.
// - BM_SpaShowerFrame: one frame of the scene while the shower is held over the mask (the
//   every-frame handler, actions, particles) and drawn with the canvas over the face.
//
//   build/spa_stroke
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <memory>

#include "common/globals.h"
#include "engine/engine.h"
#include "engine/platform/sdl/sdl_backends.h"
#include "engine/render/renderer.h"
#include "levels/spa/kov_spa_view.h"

namespace {

using eng::Vec2;

// A spa scene with tool 1 up, drawn by an off-screen renderer; assets from build/assets.
class SpaBench {
 public:
  SpaBench() {
    eng::setLogEcho(false);
    auto& d = eng::Director::get();
    d.reset();
    const auto exe = std::filesystem::read_symlink("/proc/self/exe");
    d.setAssetRoot((exe.parent_path() / "assets").string());
    renderer_ = eng::sdl::makeOffscreenRenderer(1024, 768);
    d.setRenderer(renderer_.get());
    isSelectedLevel = 6;
    d.runWithScene(KOV_Spa_View::createScene());
    frames(80);
    spa_ = dynamic_cast<KOV_Spa_View*>(d.getRunningScene()->getChildren().front().get());
  }
  ~SpaBench() {
    auto& d = eng::Director::get();
    d.reset();
    d.setRenderer(nullptr);
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) eng::Director::get().tick(1.0f / 60);
  }
  static Vec2 view(Vec2 design) { return {design.x, 768 - design.y}; }
  void down(Vec2 p) { eng::Director::get().getEventDispatcher().touchBegan(1, view(p)); }
  void move(Vec2 p) { eng::Director::get().getEventDispatcher().touchMoved(1, view(p)); }
  void pick(int tool) {
    down(spa_->Panel_Tool_Pos[tool]);
    frames(1);
  }
  KOV_Spa_View* spa() const { return spa_; }

 private:
  std::unique_ptr<eng::Renderer> renderer_;
  KOV_Spa_View* spa_ = nullptr;
};

void BM_SpaStroke(benchmark::State& state) {
  const float length = static_cast<float>(state.range(0));
  SpaBench bench;
  bench.pick(1);
  // Back and forth over the hair above the face, where no coverage point ends the tool.
  const Vec2 a{512 - length / 2, 600}, b{512 + length / 2, 600};
  bench.move(a);
  bench.frames(1);
  bool forth = true;
  for (auto _ : state) {
    bench.move(forth ? b : a);
    bench.frames(1);
    eng::Director::get().drawFrame();
    forth = !forth;
  }
  if (!bench.spa()->Is_Tool_Picked) state.SkipWithError("the soap was put down");
}

void BM_SpaShowerFrame(benchmark::State& state) {
  SpaBench bench;
  KOV_Spa_View* spa = bench.spa();
  // The first mask on the face, photographed, as after the soap.
  spa->Tool_Step = 1;
  bench.pick(1);
  eng::Director::get().getEventDispatcher().touchEnded(1, {0, 0});
  bench.frames(40);
  spa->Tool_Step = 2;
  spa->Panal_Tool_Come();
  bench.frames(80);
  bench.pick(2);
  bench.move(spa->Mask_Sprite->getPosition() + Vec2(200, 100));
  bench.frames(1);
  for (auto _ : state) {
    // A fresh mask keeps the shower working for the whole run.
    spa->Mask_Sprite->setOpacity(255);
    eng::Director::get().tick(1.0f / 60);
    eng::Director::get().drawFrame();
  }
  if (!spa->isScheduled("Tool_2_Shower")) state.SkipWithError("the shower stopped");
}

}  // namespace

BENCHMARK(BM_SpaStroke)->Arg(0)->Arg(10)->Arg(100)->Arg(400)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SpaShowerFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
