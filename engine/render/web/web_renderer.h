// The renderer of the browser build on WebGL 1 (OpenGL ES 2): the page's canvas, and the
// same renderer for headless runs in the page (the runner), read back from the canvas.
//
// Alpha: every texture holds premultiplied colour (images are premultiplied when decoded,
// canvases end up premultiplied), and the shader multiplies by the vertex colour with its
// alpha premultiplied, so a quad's colour arrives premultiplied. The engine's blend factors
// are then applied as they stand, except that "SrcAlpha" on the source side becomes "One"
// (its alpha is already in the colour): {One, Zero} with opacity 0 writes transparent black
// and really erases a canvas.
//
// Geometry: quads arrive in the 1024 x 768 design space, origin bottom left; on screen the
// design area is stretched to the canvas (exact fit). A canvas is a framebuffer with one
// pixel per design unit (two with the 2x images) whose first row is its top, as an image's.
// Consecutive quads of one texture and blend go to WebGL in one glDrawElements call.
#pragma once
#include <GLES2/gl2.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/render/renderer.h"

namespace eng::web {

// Premultiplied RGBA pixels, top row first, as uploaded.
struct Pixels {
  int width = 0, height = 0;
  std::vector<unsigned char> rgba;
};

class WebTexture : public Texture {
 public:
  WebTexture(GLuint tex, int w, int h, std::string file);
  ~WebTexture() override;
  WebTexture(const WebTexture&) = delete;
  WebTexture& operator=(const WebTexture&) = delete;
  // Its GL texture; one whose pixels were kept for later (WebRenderer::keepImage) is
  // uploaded here, the first time it is asked for (0 when WebGL cannot).
  GLuint gl() const;
  GLuint framebuffer() const { return fbo_; }

 private:
  friend class WebRenderer;
  mutable GLuint tex_;
  mutable std::unique_ptr<ImagePixels> kept_;  // pixels not uploaded yet
  GLuint fbo_ = 0;                             // canvases only
};

class WebRenderer : public Renderer {
 public:
  // On the current WebGL context (the page's canvas); null when shaders fail.
  static std::unique_ptr<WebRenderer> create();
  ~WebRenderer() override;

  Ptr<Texture> loadImage(const std::string& path) override;
  Ptr<Texture> uploadImage(const ImagePixels& image, const std::string& file) override;
  // Keeps the pixels in the texture and uploads them when it is first drawn.
  Ptr<Texture> keepImage(ImagePixels&& image, const std::string& file) override;
  bool swapImagePixels(Texture& a, Texture& b) override;
  Ptr<Texture> renderText(const std::string& text, const std::string& fontPath, float size,
                          Color4B color) override;
  Ptr<Texture> createCanvas(int width, int height) override;

  bool saveScreenshot(const std::string& path) override;
  void setOutputSize(int width, int height) override;

  // Draw calls issued so far (batching shows here).
  unsigned long drawCalls() const { return drawCalls_; }

 protected:
  void onBeginFrame(Color4B clearColor) override;
  void onDrawQuad(const Texture* texture, const Quad& quad, BlendFunc blend) override;
  void onFillRect(const Rect& rect, Color4B color) override;
  void onPushClip(const Rect& rect) override;
  void onPopClip() override;
  void onEndFrame() override;
  void onBeginCanvas(Texture* canvas) override;
  void onClearCanvas(Texture* canvas, Color4F color) override;
  void onEndCanvas() override;
  bool fillsPixelCentres() const override { return true; }  // WebGL

 private:
  WebRenderer() = default;
  bool init();
  struct Target {
    GLuint framebuffer;       // 0: the canvas
    int width, height;        // pixels
    float designW, designH;   // size in design units
    bool flipped;             // a canvas: its first row is its top
    std::vector<Rect> clips;  // pixel rectangles, GL window co-ordinates
  };
  void flush();
  void bind(const Target& t);
  Target screenTarget() const;
  Ptr<Texture> uploadPixels(const Pixels& p, const std::string& file);
  Ptr<Texture> drawText(const std::string& text, const std::string& fontPath, float px,
                        Color4B color);

  GLuint program_ = 0, vbo_ = 0, ibo_ = 0, white_ = 0;
  GLint xformLoc_ = -1;
  int outW_ = 1024, outH_ = 768;
  std::vector<Target> targets_;
  struct GlVertex {
    float x, y, u, v;
    unsigned char r, g, b, a;
  };
  std::vector<GlVertex> vertices_;
  GLuint batchTex_ = 0;
  GLenum batchSrc_ = GL_ONE, batchDst_ = GL_ONE_MINUS_SRC_ALPHA;
  unsigned long drawCalls_ = 0;
  std::map<std::string, std::weak_ptr<Texture>> images_;
  struct Font;
  std::map<std::string, std::shared_ptr<Font>> fonts_;
};

}  // namespace eng::web
