// One frame of particle systems: the simulation step and the quads handed to a renderer,
// for systems of 180 live particles each (the size of the full-screen star burst).
// Reported per particle-frame in the "ns_per_particle" counter.
#include <benchmark/benchmark.h>

#include "engine/node/particle_system.h"
#include "engine/render/null/null_renderer.h"

namespace {

// PNG signature and header: enough for the null renderer to give the texture a size.
std::string tinyPngBase64() { return "iVBORw0KGgoAAAANSUhEUgAAAAgAAAAICAYAAAAAAAAA"; }

void BM_ParticleFrame(benchmark::State& state) {
  const int systems = static_cast<int>(state.range(0));
  eng::ParticleDesc d;
  d.maxParticles = 180;
  d.particleLifespan = 1.6f;
  d.particleLifespanVariance = 0.4f;
  d.angleVariance = 180;
  d.speed = 300;
  d.speedVariance = 100;
  d.gravity = {0, -200};
  d.radialAcceleration = -50;
  d.tangentialAcceleration = 30;
  d.startParticleSize = 54;
  d.finishParticleSize = 10;
  d.rotationEnd = 360;
  d.textureImageData = tinyPngBase64();
  std::vector<eng::Ptr<eng::ParticleSystem>> all;
  for (int i = 0; i < systems; ++i) {
    all.push_back(eng::ParticleSystem::createWithDesc(d));
    all.back()->setPosition({512, 384});
  }
  for (int f = 0; f < 240; ++f)  // full and steady
    for (auto& p : all) p->engineStep(1.0f / 60);
  eng::NullRenderer renderer;
  long particles = 0;
  for (auto _ : state) {
    for (auto& p : all) {
      p->engineStep(1.0f / 60);
      p->draw(renderer, eng::Affine{}, 255);
      particles += p->getParticleCount();
    }
  }
  state.counters["ns_per_particle"] = benchmark::Counter(
      static_cast<double>(particles), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

}  // namespace

BENCHMARK(BM_ParticleFrame)->Arg(1)->Arg(10)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
