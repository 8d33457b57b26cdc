// The drawing interface between the engine core and its graphics backends. The core walks
// the scene graph and hands the backend quads (already in design space) and a few state
// changes; the backend turns them into pixels (SDL) or nothing (null).
//
// Backends: render/null (headless: sizes from file headers, no pixels) and render/sdl
// (window, or a software surface for headless screenshots).
#pragma once
#include <memory>
#include <string>

#include "engine/base/types.h"
#include "engine/render/texture.h"

namespace eng {

struct Vertex {
  Vec2 pos;        // design space, origin bottom left
  Vec2 uv;         // 0..1, origin top left of the image
  Color4B color;   // tint and opacity (not premultiplied)
};

struct Quad {
  Vertex v[4];     // bottom-left, bottom-right, top-right, top-left
};

class Renderer {
 public:
  virtual ~Renderer() = default;

  // ---- resources ----
  // Null when the file is missing or unreadable; the caller logs once.
  virtual Ptr<Texture> loadImage(const std::string& path) = 0;
  // Decoded from bytes (a particle's embedded PNG); null when unreadable.
  virtual Ptr<Texture> loadImageData(const std::string& bytes) = 0;
  virtual Ptr<Texture> renderText(const std::string& text, const std::string& fontPath,
                                  float size, Color4B color) = 0;
  // Transparent canvas that can be drawn into (RenderTexture).
  virtual Ptr<Texture> createCanvas(int width, int height) = 0;

  // ---- drawing ----
  // One frame: beginFrame, any number of quads/clips, endFrame.
  virtual void beginFrame(Color4B clearColor) = 0;
  virtual void drawQuad(const Texture* texture, const Quad& quad, BlendFunc blend) = 0;
  // A solid rectangle (fade transitions), in design space.
  virtual void fillRect(const Rect& rect, Color4B color) = 0;
  // Scissor in design space; nested clips intersect.
  virtual void pushClip(const Rect& rect) = 0;
  virtual void popClip() = 0;
  virtual void endFrame() = 0;

  // Redirect drawing into a canvas (1 pixel per design unit, bottom-left origin) and back.
  virtual void beginCanvas(Texture* canvas) = 0;
  virtual void clearCanvas(Texture* canvas, Color4F color) = 0;
  virtual void endCanvas() = 0;

  // ---- output ----
  // The last frame as a PNG; false when the backend has no pixels.
  virtual bool saveScreenshot(const std::string& path) { (void)path; return false; }
  // Output size in pixels (the frame size).
  virtual void setOutputSize(int width, int height) { (void)width; (void)height; }
};

}  // namespace eng
