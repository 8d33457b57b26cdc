// Building the quads the nodes hand to the renderer.
#pragma once
#include <algorithm>

#include "engine/node/node.h"
#include "engine/render/renderer.h"

namespace eng::quad_util {

// Vertex colour of a node: its tint with the opacity it is drawn at.
inline Color4B tint(Color3B c, uint8_t opacity) { return {c.r, c.g, c.b, opacity}; }

inline uint8_t mulByte(uint8_t a, uint8_t b) {
  return static_cast<uint8_t>((static_cast<unsigned>(a) * b + 127) / 255);
}

// The quad of the local rectangle (x0, y0)-(x1, y1), with texture coordinates u0..u1
// (left to right) and v0..v1 (top to bottom of the picture), in world space.
inline Quad make(const Affine& world, float x0, float y0, float x1, float y1, float u0, float v0,
                 float u1, float v1, Color4B color) {
  Quad q;
  q.v[0] = {world.apply({x0, y0}), {u0, v1}, color};
  q.v[1] = {world.apply({x1, y0}), {u1, v1}, color};
  q.v[2] = {world.apply({x1, y1}), {u1, v0}, color};
  q.v[3] = {world.apply({x0, y1}), {u0, v0}, color};
  return q;
}

}  // namespace eng::quad_util
