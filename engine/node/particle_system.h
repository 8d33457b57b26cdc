// ParticleSystem from a particle description file (the plist format of 2D engines and
// particle editors): gravity or radial emitter, counts, life, speeds, angles, colours,
// sizes, texture file or embedded (gzip+base64) texture. A system with a finite duration
// stops emitting by itself and, with auto-remove, leaves its parent once its last
// particle has died.
//
//   auto p = eng::ParticleSystem::create("success 6.plist");
//   p->setPosition({512, 384});
//   p->stopSystem();      // nothing shows yet
//   layer->addChild(p);
//   p->resetSystem();     // start (again) from the beginning
#pragma once
#include <random>
#include <string>
#include <vector>

#include "engine/node/node.h"
#include "engine/node/particle_desc.h"
#include "engine/render/texture.h"

namespace eng {

class ParticleSystem : public Node {
 public:
  // Null when the file is missing or unreadable (one log line).
  static Ptr<ParticleSystem> create(const std::string& plistFile);
  static Ptr<ParticleSystem> createWithDesc(const ParticleDesc& desc);
  ParticleSystem();
  const char* typeName() const override { return "ParticleSystem"; }
  void stopSystem();   // stop emitting; live particles fade out as they die
  void resetSystem();  // restart emission from the beginning
  // True while emitting or while particles are alive.
  bool isActive() const { return active_; }
  int getParticleCount() const { return static_cast<int>(particles_.size()); }
  void setAutoRemoveOnFinish(bool r) { autoRemove_ = r; }
  const std::string& getFile() const { return file_; }
  const ParticleDesc& getDesc() const { return desc_; }
  void engineStep(float dt) override;
  void draw(Renderer& renderer, const Affine& world, uint8_t opacity) override;

  struct Particle {
    Vec2 pos, start, dir;
    float radialAccel = 0, tangentialAccel = 0;
    float angle = 0, degreesPerSecond = 0, radius = 0, deltaRadius = 0;
    Color4F color, deltaColor;
    float size = 0, deltaSize = 0, rotation = 0, deltaRotation = 0, life = 0;
  };

 private:
  void emit();
  float random11();  // uniform in [-1, 1], from the system's own generator
  ParticleDesc desc_;
  std::string file_;
  Ptr<Texture> texture_;
  std::vector<Particle> particles_;
  float elapsed_ = 0, emitCounter_ = 0;
  bool active_ = true, emitting_ = true, autoRemove_ = false, removeScheduled_ = false;
  // Particles draw from their own generator, never from the game's shared one, so that
  // effects on screen do not change what a seeded run of the game does.
  std::minstd_rand rng_;
};

}  // namespace eng
