// One frame update of a scene of N sprites, each running an endless sequence of moves and
// fades. Reported per sprite-frame in the "ns_per_sprite" counter.
#include <benchmark/benchmark.h>

#include "engine/action/actions.h"
#include "engine/base/log.h"
#include "engine/director/director.h"
#include "engine/node/sprite.h"

namespace {

void BM_NodeUpdate(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  eng::setLogEcho(false);
  auto& d = eng::Director::get();
  d.reset();
  auto scene = eng::Scene::create();
  auto* layer = scene->addChild(eng::Layer::create());
  using namespace eng::a;
  for (int i = 0; i < n; ++i) {
    auto s = eng::Sprite::create();
    s->setPosition({static_cast<float>(i % 1024), static_cast<float>(i % 768)});
    // Different lengths so the sprites are at different steps of their sequences.
    float t = 0.5f + static_cast<float>(i % 7) * 0.1f;
    s->runAction(
        forever(seq(moveBy(t, {50, 0}), fadeTo(t, 100), moveBy(t, {-50, 0}), fadeTo(t, 255))));
    layer->addChild(s);
  }
  d.runWithScene(scene);
  for (int i = 0; i < 120; ++i) d.tick(1.0f / 60);  // every action started and warm
  for (auto _ : state) d.tick(1.0f / 60);
  state.counters["ns_per_sprite"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * n,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  d.reset();
}

// The same scene with no actions: what the frame step itself costs a node.
void BM_NodeUpdateIdle(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  eng::setLogEcho(false);
  auto& d = eng::Director::get();
  d.reset();
  auto scene = eng::Scene::create();
  auto* layer = scene->addChild(eng::Layer::create());
  for (int i = 0; i < n; ++i) layer->addChild(eng::Sprite::create());
  d.runWithScene(scene);
  for (auto _ : state) d.tick(1.0f / 60);
  state.counters["ns_per_sprite"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * n,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  d.reset();
}

}  // namespace

BENCHMARK(BM_NodeUpdate)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NodeUpdateIdle)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
