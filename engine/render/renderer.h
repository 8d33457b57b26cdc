// The drawing interface between the engine core and its graphics backends. The core walks
// the scene graph and hands the renderer quads (already in design space) and a few state
// changes; the backend turns them into pixels (SDL) or nothing (null).
//
// Drawing goes through the front door of this base class (drawQuad, fillRect, pushClip...,
// not virtual): it skips quads that cannot show - wholly outside the current target (the
// screen or a canvas, within its clips) or fully transparent under a blend that leaves the
// destination alone - draws images without a transparent pixel unblended, draws an image
// shown one texel a pixel around its wholly transparent tiles (Texture::coverage), counts
// what it hands over, and only then calls the backend's hook (onDrawQuad...). Backends
// implement the hooks and never cull on their own.
//
// On the screen, between beginFrame and endFrame, the quads wait in a draw list until the
// frame ends (or a canvas begins): then whatever opaque pixels drawn later cover wholly is
// left out - a quad, or a 32-texel tile of an image shown one texel a pixel - and the rest
// reaches the backend in its order. Left out is only what would not change a pixel. A
// backend that lands an image shown one texel a pixel on whole pixels of its own (SDL's
// software renderer) moves it there first (snapToPixels), so that images sliding between
// whole pixels are cut into tiles too.
//
//   renderer.beginFrame({0, 0, 0, 255});
//   renderer.drawQuad(texture, quad, BlendFunc::ALPHA_PREMULTIPLIED);
//   renderer.endFrame();
//   renderer.frameStats().pixels;   // pixels handed to the backend in that frame
//
// Images load in two steps: decoding (engine/render/image_decode.h: file -> RGBA pixels, any
// thread) and uploading (upload, which calls the backend's uploadImage: main thread only).
//
// Under a see-through layer that covers the whole screen (a dim behind a popup), what is
// drawn up to it is kept in a canvas of the screen's size, the layer included, while it
// stays the same from frame to frame: the canvas is then copied one texel a pixel instead.
// That is done where two screens of pixels or more lie under it and the canvas takes one
// texel a pixel. It is made a band of rows at a time in frames that leave room under the
// pixel budget (setPixelBudget), mended where something under the layer changes, given up
// for a while when it cannot be made whole within half a second, and let go when the layer
// goes. Drawn by the backend itself, the copy gives the very pixels drawing it all would
// give.
//
// Backends: render/null (headless: sizes from file headers, no pixels) and render/sdl
// (window, or a software surface for headless screenshots).
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/base/types.h"
#include "engine/render/cover_mask.h"
#include "engine/render/image_decode.h"
#include "engine/render/texture.h"

namespace eng {

struct Vertex {
  Vec2 pos;       // design space, origin bottom left
  Vec2 uv;        // 0..1, origin top left of the image
  Color4B color;  // tint and opacity (not premultiplied)
};

struct Quad {
  Vertex v[4];  // bottom-left, bottom-right, top-right, top-left
};

// An upright quad whose image is upright too and whose corners share one tint: what a
// backend can copy as a rectangle.
bool isPlainRectangle(const Quad& q);

// What the front door let through and what it kept back. Pixels are target pixels: on the
// screen design units times the frame's pixels a unit, in a canvas one a unit.
struct DrawStats {
  unsigned long quads = 0;          // handed to the backend (fillRect counts as one)
  unsigned long culledOutside = 0;  // wholly outside the target or its clip
  unsigned long culledClear = 0;    // fully transparent
  unsigned long culledHidden = 0;   // wholly under opaque pixels drawn later in the frame
  unsigned long unblended = 0;      // opaque images drawn without blending
  unsigned long trimmed = 0;        // images drawn in pieces around their empty tiles
  unsigned long baked = 0;          // quads drawn into the kept layer (counted in pixels too)
  unsigned long layered = 0;        // frames in which the kept layer stood in for what it holds
  double pixels = 0;                // area of the quads handed over
  double visiblePixels = 0;         // the part of that area inside the target and its clip
  void add(const DrawStats& o);
};

class Renderer {
 public:
  virtual ~Renderer() = default;

  // ---- resources ----
  // Decodes the file and uploads it; null when the file is missing or unreadable (the
  // caller logs once).
  virtual Ptr<Texture> loadImage(const std::string& path);
  // Decoded from bytes (a particle's embedded PNG); null when unreadable.
  virtual Ptr<Texture> loadImageData(const std::string& bytes);
  // The texture of decoded pixels (main thread), knowing whether it is opaque and where it
  // is empty. `file` names it ("" for none).
  Ptr<Texture> upload(const ImagePixels& image, const std::string& file);
  // The backend's part of upload.
  virtual Ptr<Texture> uploadImage(const ImagePixels& image, const std::string& file) = 0;
  // As upload, with the pixels handed over: a backend may keep them and upload them when the
  // texture is first drawn (a launch's images its first frame does not show).
  Ptr<Texture> uploadWhenDrawn(ImagePixels&& image, const std::string& file);
  // The backend's part of uploadWhenDrawn; by default an upload now.
  virtual Ptr<Texture> keepImage(ImagePixels&& image, const std::string& file) {
    return uploadImage(image, file);
  }
  // Gives `texture` the pixels of `other` (the same picture at another resolution, made by
  // this renderer) and `other` those of `texture`, in place: each keeps its design size and
  // file, the pixels take their content scale, opacity and coverage with them. Main thread
  // only; false (and nothing changed) when the backend cannot.
  //
  //   renderer.exchangePixels(*held2x, *fresh1x);  // held2x now shows the 1x pixels
  bool exchangePixels(Texture& texture, Texture& other);
  // The backend's part of exchangePixels: swaps what it holds of the two textures' pixels.
  virtual bool swapImagePixels(Texture& a, Texture& b) {
    (void)a;
    (void)b;
    return false;
  }
  // False for a backend that shows no pixels (the null one): images are then never
  // decoded, only their sizes read.
  virtual bool drawsPixels() const { return true; }
  virtual Ptr<Texture> renderText(const std::string& text, const std::string& fontPath, float size,
                                  Color4B color) = 0;
  // Transparent canvas that can be drawn into (RenderTexture).
  virtual Ptr<Texture> createCanvas(int width, int height) = 0;

  // ---- drawing: the front door ----
  // One frame: beginFrame, any number of quads/clips/canvases, endFrame.
  void beginFrame(Color4B clearColor);
  void drawQuad(const Texture* texture, const Quad& quad, BlendFunc blend);
  // A solid rectangle (fade transitions), in design space.
  void fillRect(const Rect& rect, Color4B color);
  // Scissor in design space; nested clips intersect.
  void pushClip(const Rect& rect);
  void popClip();
  void endFrame();
  // Redirect drawing into a canvas (contentScale() pixels a design unit, bottom-left origin)
  // and back.
  void beginCanvas(Texture* canvas);
  void clearCanvas(Texture* canvas, Color4F color);
  void endCanvas();

  // The screen in design units and in frame pixels (default 1024 x 768 both); the director
  // sets it before each frame.
  void setScreen(Size design, Size pixels);
  // Off: every quad goes to the backend as it comes (benchmarks compare the two).
  void setCulling(bool on) { culling_ = on; }
  // The screens of pixels a frame may hand over, the work of keeping a layer included: the
  // kept layer is made and mended only with the room a frame leaves under it (default 2.5).
  void setPixelBudget(float screens) { pixelBudget_ = screens; }
  // The frame being drawn (what has reached the backend of it so far), or the last one once
  // endFrame has run.
  const DrawStats& frameStats() const { return frame_; }
  // Every frame and canvas since the renderer was made.
  const DrawStats& totalStats() const { return total_; }

  // ---- output ----
  // The last frame as a PNG; false when the backend has no pixels.
  virtual bool saveScreenshot(const std::string& path) {
    (void)path;
    return false;
  }
  // Output size in pixels (the frame size).
  virtual void setOutputSize(int width, int height) {
    (void)width;
    (void)height;
  }

 protected:
  // ---- backend hooks: the front door has culled, counted and chosen the blend ----
  virtual void onBeginFrame(Color4B clearColor) = 0;
  virtual void onDrawQuad(const Texture* texture, const Quad& quad, BlendFunc blend) = 0;
  virtual void onFillRect(const Rect& rect, Color4B color) = 0;
  virtual void onPushClip(const Rect& rect) = 0;
  virtual void onPopClip() = 0;
  virtual void onEndFrame() = 0;
  virtual void onBeginCanvas(Texture* canvas) = 0;
  virtual void onClearCanvas(Texture* canvas, Color4F color) = 0;
  virtual void onEndCanvas() = 0;
  // A backend that draws an upright image one texel a pixel on whole screen pixels of its
  // own choosing, whatever the corners asked for (SDL's software renderer cuts the corner
  // and the size to whole pixels), moves the quad to those pixels and says true: drawn
  // either way it gives the same pixels. The draw list then knows the pixels it changes and
  // can cut it into tiles. A backend that filters between pixels keeps the quad (false).
  virtual bool snapToPixels(const Texture& texture, Quad& quad) const {
    (void)texture;
    (void)quad;
    return false;
  }
  // True for a backend that fills exactly the pixels whose centres a quad covers, wherever
  // its corners are (a GPU's): a layer of one colour can be cut between whole pixels there.
  virtual bool fillsPixelCentres() const { return false; }

 private:
  struct Target {
    Rect bounds;              // design units
    float pxX, pxY;           // target pixels a design unit
    std::vector<Rect> clips;  // each one already within the one below
    Texture* canvas = nullptr;
  };
  // A quad, fill or clip of the screen's draw list, waiting for the frame's end.
  struct Pending {
    enum class Kind : uint8_t { Quad, Fill, PushClip, PopClip };
    Kind kind = Kind::Quad;
    bool dropped = false;
    bool keep = false;  // never left out (corners that are not numbers)
    int run = -1;       // the tiles of one row of one image share it (joined when drawn)
    const Texture* texture = nullptr;
    Quad quad;
    BlendFunc blend;
    Rect rect;  // fill, clip
    Color4B color;
    DrawStats stats;           // what it counts once drawn
    PixelBox touches, covers;  // target pixels it may change / leaves opaque whatever was below
    int coverFirst = 0, coverCount = 0;  // more it leaves opaque, in coverBoxes_
  };
  Target& target();
  Rect visibleRect();
  DrawStats measure(const Vec2 (&corners)[4]);
  void count(const DrawStats& s);
  // Culls, counts and hands one quad to the backend (or the draw list); `run` >= 0 for a
  // tile of an image, which may cover what is below when `opaqueTile`.
  void submit(const Texture* texture, const Quad& quad, BlendFunc blend, int run, bool opaqueTile);
  // Draws an image shown one texel a pixel as the tiles that show anything; false when it
  // is not drawn that way.
  bool drawTrimmed(const Texture* texture, const Quad& quad, BlendFunc blend);
  // Draws an image whose texels are all alike (a dim layer), scaled, as pieces on whole
  // pixels; false when it is not drawn that way.
  bool drawAlike(const Texture* texture, const Quad& quad, BlendFunc blend);
  // An upright quad over all of the screen, no clip set.
  bool wholeScreen(const Quad& q);
  // What an image drawn whole leaves opaque: its opaque tiles but for a rim.
  void coverOpaqueTiles(const Texture& texture, const Quad& quad, Pending& p);
  // True when the quad lies wholly outside what the target shows.
  bool outside(const Vec2 (&corners)[4]);
  // Whether quads wait in the draw list now: the screen, within a frame, culling on.
  bool deferring() const { return culling_ && inFrame_ && targets_.size() == 1; }
  // Target pixels of a design box, grown by `margin` pixels (negative: shrunk), rounded out
  // (or in, for `inward`), within what the target shows.
  PixelBox pixelBox(float x0, float y0, float x1, float y1, float margin, bool inward);
  // A canvas remembers the tiles drawn into since its last clear: design box of the canvas.
  void noteDrawn(float x0, float y0, float x1, float y1);
  // Leaves out of the draw list what later opaque pixels cover, hands the rest over; at the
  // frame's end the kept layer may stand in for the start of the list.
  void flush(bool frameEnd = false);
  // Marks what later opaque pixels cover (dropped); the pixels of what is left.
  double cull();
  void draw(Pending& p);
  // The draw list's item `i`, joined with the tiles of its row that follow it (`skip`: left
  // out); `i` moves to the last one joined.
  template <class Skip>
  Pending joined(size_t& i, size_t end, Skip skip) const;

  // ---- the kept layer ----
  struct LayerItem {
    Pending item;
    std::weak_ptr<const Texture> texture;  // the very texture, with the pixels it had
    bool shared = false;                   // held by a Ptr (else only the address is known)
    unsigned version = 0;
  };
  // At the frame's end, with the draw list culled (`kept` pixels left): mends and makes the
  // layer within the room left; true when it stands in (the list changed: cull it again).
  bool layerFrame(double kept);
  void dropLayer();
  // The pixels of the list's start (up to the layer) within rows y0 <= y < y1 of the screen.
  double rowsCost(int y0, int y1) const;
  // Rows grown so that no item that must not be cut (a quad drawn scaled, which a backend
  // may sample differently when clipped) lies across an edge.
  void wholeItems(int& y0, int& y1) const;
  // Draws the list's start into the layer within rows y0 <= y < y1.
  void bake(int y0, int y1);

  int layerCut_ = -1;          // the draw list's items up to the last layer over the whole screen
  bool flushedEarly_ = false;  // part of the frame's list went to the backend before its end
  Color4B clear_;
  Ptr<Texture> layer_;
  std::vector<LayerItem> layerKey_;  // what the layer holds
  int layerRows_ = 0;                // rows from the bottom made so far
  static constexpr int kNoRow = 1 << 30;
  int staleFrom_ = kNoRow, staleTo_ = 0;  // rows made that have changed since
  Color4B layerClear_;                    // the clear colour it was made on
  Size unfitFor_;                         // a screen no canvas fits one texel a pixel
  float pixelBudget_ = 2.5f;
  // Frames a layer may take to be made whole, and the frames to wait (four times longer
  // each time) before it is tried again when it was not.
  static constexpr int kLayerMaking = 30, kLayerBackoff = 60;
  int layerMaking_ = 0, layerWait_ = 0, layerBackoff_ = kLayerBackoff;

  std::vector<Target> targets_;
  Size design_{1024, 768}, pixels_{1024, 768};
  bool culling_ = true, inFrame_ = false;
  DrawStats frame_, total_;
  std::vector<Pending> pending_;
  std::vector<PixelBox> coverBoxes_;
  std::vector<Ptr<const Texture>> held_;  // the list's textures, alive until it is drawn
  int runs_ = 0;
  CoverMask mask_;
};

}  // namespace eng
