/*
 * Emits, moves and draws particles from a description that is read from a file or handed over.
 * create() goes through a cache of parsed descriptions and textures, then gives the new system its
 * own copy of the settings. Each engineStep() emits through emit(), ages and moves the live
 * particles, and updates the active flag. draw() turns the same list into quads. Positions are
 * kept relative to the emitter, along with the place where it stood at emission.
 */
#include "engine/node/particle_system.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <numbers>
#include <random>
#include <set>
#include <unordered_map>

#include "engine/base/log.h"
#include "engine/director/director.h"
#include "engine/node/quad_util.h"
#include "engine/random/random.h"
#include "engine/render/renderer.h"
#include "engine/render/texture_cache.h"

namespace eng {
namespace {

constexpr size_t kMaxFileBytes = 16u << 20;
constexpr float kDegToRad = std::numbers::pi_v<float> / 180.0f;

struct Loaded {
  ParticleDesc desc;
  Ptr<Texture> texture;
};

// Descriptions and their textures, read once per file and renderer.
struct DescCache {
  Renderer* renderer = nullptr;
  unsigned generation = 0;
  std::unordered_map<std::string, Loaded> entries;
  std::set<std::string> reported;
};

DescCache& descCache() {
  static DescCache c;
  return c;
}

bool readFile(const std::string& path, std::string& out) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return false;
  std::streamoff size = in.tellg();
  // An empty file counts as unreadable, and so does a failed tellg(), which gives -1. The limit is
  // checked before out is resized, so an oversized file costs no memory.
  if (size <= 0 || static_cast<size_t>(size) > kMaxFileBytes) return false;
  in.seekg(0);
  out.resize(static_cast<size_t>(size));
  in.read(out.data(), size);
  return static_cast<std::streamoff>(in.gcount()) == size;
}

std::string folderOf(const std::string& file) {
  size_t slash = file.find_last_of('/');
  return slash == std::string::npos ? std::string() : file.substr(0, slash + 1);
}

// The embedded picture if there is one, else the named file (next to the description first).
Ptr<Texture> textureFor(const ParticleDesc& d, const std::string& plistFile) {
  if (!d.textureImageData.empty()) {
    // An embedded picture that fails to decode or load is no final failure: control falls through
    // to the file name.
    std::string bytes = decodeEmbeddedImage(d.textureImageData);
    if (!bytes.empty())
      if (auto t = activeRenderer().loadImageData(bytes)) return t;
  }
  if (d.textureFileName.empty()) return nullptr;
  // Only a plain name beside the description, never a path that climbs out of the assets.
  const std::string& name = d.textureFileName;
  if (name.front() == '/' || name.find("..") != std::string::npos) return nullptr;
  std::string folder = folderOf(plistFile);
  if (!folder.empty()) {
    if (auto t = activeRenderer().loadImage(Director::get().fullPath(folder + name))) return t;
  }
  return loadTexture(name);
}

BlendFactor factorOf(int gl) {
  switch (gl) {
    case 0:
      return BlendFactor::Zero;
    case 1:
      return BlendFactor::One;
    case 0x0301:
      return BlendFactor::OneMinusSrcColor;
    case 0x0302:
      return BlendFactor::SrcAlpha;
    case 0x0303:
      return BlendFactor::OneMinusSrcAlpha;
    case 0x0304:
      return BlendFactor::DstAlpha;
    case 0x0305:
      return BlendFactor::OneMinusDstAlpha;
    case 0x0306:
      return BlendFactor::DstColor;
    default:
      return BlendFactor::One;
  }
}

// Textures are premultiplied, so the usual "source alpha, one minus source alpha" of a
// description is drawn as premultiplied alpha.
BlendFunc blendOf(const ParticleDesc& d) {
  BlendFunc b{factorOf(d.blendFuncSource), factorOf(d.blendFuncDestination)};
  if (b.src == BlendFactor::SrcAlpha && b.dst == BlendFactor::OneMinusSrcAlpha)
    return BlendFunc::ALPHA_PREMULTIPLIED;
  return b;
}

float clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

// Rounds to nearest after clamping: 0.5 becomes 127.5 and then 128. Without the clamp, an
// out-of-range colour would wrap in the cast.
uint8_t toByte(float v) { return static_cast<uint8_t>(std::lround(clamp01(v) * 255.0f)); }

unsigned nextSeed() {
  static unsigned seed = 12345;
  return seed++;
}

}  // namespace

Ptr<ParticleSystem> ParticleSystem::create(const std::string& plistFile) {
  DescCache& c = descCache();
  Renderer* renderer = &activeRenderer();
  // A new texture cache generation makes the cached textures stale, so descriptions are read
  // afresh; failed files may be logged once more too.
  if (c.generation != textureCacheGeneration()) {
    c.entries.clear();
    c.reported.clear();
    c.generation = textureCacheGeneration();
  }
  // Cached textures came from the renderer that was active then, so a change of renderer drops
  // them. The record of logged failures stays.
  if (c.renderer != renderer) {
    c.entries.clear();
    c.renderer = renderer;
  }
  const std::string path = Director::get().fullPath(plistFile);
  auto it = c.entries.find(path);
  if (it == c.entries.end()) {
    std::string text;
    std::optional<ParticleDesc> desc;
    if (readFile(path, text)) desc = parseParticleDesc(text);
    if (!desc) {
      // insert() reports true just the first time, which limits the log to one line per path. The
      // failure itself isn't cached, so a later call tries the file again.
      if (c.reported.insert(path).second)
        log("Missing or unreadable particle file: %s", plistFile.c_str());
      return nullptr;
    }
    Loaded l;
    l.desc = std::move(*desc);
    l.texture = textureFor(l.desc, plistFile);
    l.desc.textureImageData.clear();  // decoded once; no need to keep the text
    it = c.entries.emplace(path, std::move(l)).first;
  }
  auto p = std::make_shared<ParticleSystem>();
  if (!p->init()) return nullptr;
  // A copy, so changes to one system's settings can't reach the cache or its siblings. The texture
  // is shared.
  p->desc_ = it->second.desc;
  p->file_ = plistFile;
  p->texture_ = it->second.texture;
  return p;
}

Ptr<ParticleSystem> ParticleSystem::createWithDesc(const ParticleDesc& desc) {
  auto p = std::make_shared<ParticleSystem>();
  if (!p->init()) return nullptr;
  p->desc_ = desc;
  // A negative count would turn into a huge capacity when engineStep() casts it to size_t.
  p->desc_.maxParticles = std::max(p->desc_.maxParticles, 0);
  if (!desc.textureImageData.empty() || !desc.textureFileName.empty())
    p->texture_ = textureFor(desc, "");
  p->particles_.reserve(static_cast<size_t>(std::min(p->desc_.maxParticles, 1000)));
  return p;
}

ParticleSystem::ParticleSystem() : rng_(nextSeed()) { setAnchorPoint({0.5f, 0.5f}); }

// The active flag falls at once if no particle is alive; otherwise engineStep() clears it after
// the last one dies. elapsed_ is kept, and resetSystem() is what starts a finite duration again.
void ParticleSystem::stopSystem() {
  emitting_ = false;
  emitCounter_ = 0;
  active_ = !particles_.empty();
}

void ParticleSystem::resetSystem() {
  particles_.clear();
  emitting_ = true;
  active_ = true;
  elapsed_ = 0;
  emitCounter_ = 0;
  removeScheduled_ = false;
}

float ParticleSystem::random11() { return Random::uniformRealFrom(rng_, -1.0f, 1.0f); }

void ParticleSystem::emit() {
  const ParticleDesc& d = desc_;
  Particle p;
  // The properties below are a base value plus variance times a random factor in [-1, 1]: a
  // lifespan of 2 with variance 0.5 gives 1.5 to 2.5 seconds. A negative lifespan becomes 0.
  p.life = std::max(0.0f, d.particleLifespan + d.particleLifespanVariance * random11());
  p.pos = {d.sourcePositionVariance.x * random11(), d.sourcePositionVariance.y * random11()};
  p.start = getPosition();  // emitted particles stay where they were let go
  // Guards the divisions below. p.life itself may stay 0, and the particle is then removed in the
  // step that emitted it.
  const float life = std::max(p.life, 1e-6f);

  Color4F start{clamp01(d.startColor.r + d.startColorVariance.r * random11()),
                clamp01(d.startColor.g + d.startColorVariance.g * random11()),
                clamp01(d.startColor.b + d.startColorVariance.b * random11()),
                clamp01(d.startColor.a + d.startColorVariance.a * random11())};
  Color4F end{clamp01(d.finishColor.r + d.finishColorVariance.r * random11()),
              clamp01(d.finishColor.g + d.finishColorVariance.g * random11()),
              clamp01(d.finishColor.b + d.finishColorVariance.b * random11()),
              clamp01(d.finishColor.a + d.finishColorVariance.a * random11())};
  p.color = start;
  // Rates per second, chosen to reach the end colour when life runs out: alpha going from 1 to 0
  // over 2 seconds changes by -0.5 per second. Size, rotation and radius work the same way.
  p.deltaColor = {(end.r - start.r) / life, (end.g - start.g) / life, (end.b - start.b) / life,
                  (end.a - start.a) / life};

  float startSize = std::max(0.0f, d.startParticleSize + d.startParticleSizeVariance * random11());
  // A finish size of -1 means the particle keeps its start size.
  float endSize =
      d.finishParticleSize == -1
          ? startSize
          : std::max(0.0f, d.finishParticleSize + d.finishParticleSizeVariance * random11());
  p.size = startSize;
  p.deltaSize = (endSize - startSize) / life;

  float startRot = d.rotationStart + d.rotationStartVariance * random11();
  float endRot = d.rotationEnd + d.rotationEndVariance * random11();
  p.rotation = startRot;
  p.deltaRotation = (endRot - startRot) / life;

  const float angle = (d.angle + d.angleVariance * random11()) * kDegToRad;
  if (d.emitterType == ParticleDesc::Emitter::Gravity) {
    const float speed = d.speed + d.speedVariance * random11();
    p.dir = Vec2(std::cos(angle), std::sin(angle)) * speed;
    p.radialAccel = d.radialAcceleration + d.radialAccelVariance * random11();
    p.tangentialAccel = d.tangentialAcceleration + d.tangentialAccelVariance * random11();
  } else {
    const float startRadius = d.maxRadius + d.maxRadiusVariance * random11();
    const float endRadius = d.minRadius + d.minRadiusVariance * random11();
    p.radius = startRadius;
    p.deltaRadius = (endRadius - startRadius) / life;
    p.angle = angle;
    // Despite its name the field holds radians per second, matching p.angle. p.rotation, by
    // contrast, stays in degrees until draw().
    p.degreesPerSecond = (d.rotatePerSecond + d.rotatePerSecondVariance * random11()) * kDegToRad;
    p.pos = p.pos + Vec2(-std::cos(angle), -std::sin(angle)) * p.radius;
  }
  particles_.push_back(p);
}

void ParticleSystem::engineStep(float dt) {
  // Written this way round, the test rejects NaN as well as zero and negative steps.
  if (!(dt > 0)) return;
  const size_t capacity = static_cast<size_t>(desc_.maxParticles);
  if (emitting_) {
    if (capacity > 0) {
      // Without an explicit rate, the rate is what keeps the system full: 100 particles living 2
      // seconds need 50 per second.
      const float rate =
          desc_.emissionRate > 0
              ? desc_.emissionRate
              : (desc_.particleLifespan > 0 ? static_cast<float>(capacity) / desc_.particleLifespan
                                            : 0.0f);
      if (rate > 0 && std::isfinite(rate)) {
        const float interval = 1.0f / rate;
        // Time spent full isn't saved up, so room that opens later isn't filled by a burst.
        if (particles_.size() < capacity) emitCounter_ += dt;
        // The remainder carries over to the next step: at 50 per second a step of 0.05 emits two
        // particles and leaves 0.01. The small tolerance keeps rounding from delaying one that is
        // due.
        while (particles_.size() < capacity && emitCounter_ + 1e-6f >= interval) {
          emit();
          emitCounter_ -= interval;
        }
      }  // no lifespan and no rate: nothing would live to be seen
    }
    elapsed_ += dt;
    // A negative duration emits until stopSystem() is called.
    if (desc_.duration >= 0 && elapsed_ > desc_.duration) stopSystem();
  }

  for (size_t i = 0; i < particles_.size();) {
    Particle& p = particles_[i];
    p.life -= dt;
    if (p.life <= 0) {
      // The last particle fills the gap, which avoids shifting the rest but gives up their order.
      // The index stays put because the moved particle hasn't been stepped yet.
      p = particles_.back();
      particles_.pop_back();
      continue;
    }
    if (desc_.emitterType == ParticleDesc::Emitter::Gravity) {
      Vec2 radial;
      const float len = p.pos.length();
      if (len > 0) radial = p.pos * (1.0f / len);
      Vec2 tangential(-radial.y, radial.x);
      Vec2 accel = radial * p.radialAccel + tangential * p.tangentialAccel + desc_.gravity;
      p.dir = p.dir + accel * dt;
      p.pos = p.pos + p.dir * dt;
    } else {
      p.angle += p.degreesPerSecond * dt;
      p.radius += p.deltaRadius * dt;
      p.pos = Vec2(-std::cos(p.angle), -std::sin(p.angle)) * p.radius;
    }
    p.color.r += p.deltaColor.r * dt;
    p.color.g += p.deltaColor.g * dt;
    p.color.b += p.deltaColor.b * dt;
    p.color.a += p.deltaColor.a * dt;
    p.size = std::max(0.0f, p.size + p.deltaSize * dt);
    p.rotation += p.deltaRotation * dt;
    ++i;
  }

  active_ = emitting_ || !particles_.empty();
  if (!active_ && autoRemove_ && getParent() && !removeScheduled_) {
    // Leave the parent from the scheduler, not from inside the engine's walk of the tree.
    removeScheduled_ = true;
    scheduleOnce(
        "eng.particles.autoRemove", [this] { removeFromParent(); }, 0);
  }
}

void ParticleSystem::draw(Renderer& renderer, const Affine& world, uint8_t opacity) {
  if (!texture_ || particles_.empty()) return;
  const BlendFunc blend = blendOf(desc_);
  // Particles do not follow the emitter when it moves: each is drawn shifted by how far the
  // emitter has gone since it was emitted (in the emitter's own units).
  const Vec2 here = getPosition();
  const float sx = getScaleX() != 0 ? getScaleX() : 1.0f;
  const float sy = getScaleY() != 0 ? getScaleY() : 1.0f;
  for (const Particle& p : particles_) {
    if (p.size <= 0) continue;
    // Example: the emitter went from x 100 to 130 at scale 2. The shift is (100 - 130) / 2 = -15
    // local units, which the scale in world turns back into -30, cancelling the move.
    const Vec2 at{p.pos.x + (p.start.x - here.x) / sx, p.pos.y + (p.start.y - here.y) / sy};
    const float h = p.size / 2;
    // Rotation is clockwise in degrees, like a node's.
    const float r = -p.rotation * kDegToRad;
    const float c = std::cos(r), s = std::sin(r);
    auto corner = [&](float x, float y) {
      return world.apply({at.x + x * c - y * s, at.y + x * s + y * c});
    };
    // The node's opacity scales alpha alone: 200 at opacity 128 gives 100.
    Color4B col{toByte(p.color.r), toByte(p.color.g), toByte(p.color.b),
                quad_util::mulByte(toByte(p.color.a), opacity)};
    Quad q;
    q.v[0] = {corner(-h, -h), {0, 1}, col};
    q.v[1] = {corner(h, -h), {1, 1}, col};
    q.v[2] = {corner(h, h), {1, 0}, col};
    q.v[3] = {corner(-h, h), {0, 0}, col};
    renderer.drawQuad(texture_.get(), q, blend);
  }
}

}  // namespace eng
