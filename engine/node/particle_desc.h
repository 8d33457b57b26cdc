// Particle description: the values of a particle plist, and its reader. The reader is
// outside input: it never throws and never crashes on a malformed file.
#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "engine/base/types.h"

namespace eng {

struct ParticleDesc {
  enum class Emitter { Gravity = 0, Radial = 1 } emitterType = Emitter::Gravity;
  int maxParticles = 0;
  float emissionRate = -1;  // particles a second; -1: maxParticles / particleLifespan
  float duration = -1;      // -1: forever
  float particleLifespan = 1, particleLifespanVariance = 0;
  float angle = 0, angleVariance = 0;
  float speed = 0, speedVariance = 0;
  Vec2 gravity;
  float radialAcceleration = 0, radialAccelVariance = 0;
  float tangentialAcceleration = 0, tangentialAccelVariance = 0;
  Vec2 sourcePositionVariance;
  float maxRadius = 0, maxRadiusVariance = 0, minRadius = 0, minRadiusVariance = 0;
  float rotatePerSecond = 0, rotatePerSecondVariance = 0;
  float startParticleSize = 0, startParticleSizeVariance = 0;
  float finishParticleSize = -1, finishParticleSizeVariance = 0;  // -1: same as start
  float rotationStart = 0, rotationStartVariance = 0, rotationEnd = 0, rotationEndVariance = 0;
  Color4F startColor, startColorVariance{0, 0, 0, 0}, finishColor, finishColorVariance{0, 0, 0, 0};
  int blendFuncSource = 770, blendFuncDestination = 1;  // GL enums
  std::string textureFileName;
  std::string textureImageData;  // base64 of a gzip'ed (or plain) PNG, may be empty
};

// Parses plist text. Nullopt when it is not a plist dictionary at all; unknown keys are
// ignored and missing ones keep their defaults.
std::optional<ParticleDesc> parseParticleDesc(std::string_view plistText);

// The image bytes of an embedded texture: base64 decoded and, when gzip or zlib compressed,
// inflated. Empty when the data is not readable.
std::string decodeEmbeddedImage(std::string_view textureImageData);

}  // namespace eng
