/*
 * Draws textured quads through WebGL. Quads gather in one vertex batch, and flush() sends it as a
 * single draw call when the texture, the blend or a full batch ends it, or before a change of
 * target or clip. Targets form a stack with the screen at the bottom and canvases above; bind()
 * sets framebuffer, viewport, transform and scissor from one of them, so pending quads must be
 * flushed first. Colours are premultiplied throughout: images on upload, text while it is
 * rasterised, vertex colours in the shader.
 */
#include "engine/render/web/web_renderer.h"

#include <stb/stb_image_write.h>
#include <stb/stb_truetype.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

#include "engine/base/log.h"
#include "engine/render/texture_cache.h"

namespace eng::web {

namespace {

// The screen is addressed in these units whatever its pixel size; screenTarget() pairs them with
// the output size.
constexpr float kDesignW = 1024, kDesignH = 768;
// Textures, text and canvases stay within the decoder's limits too.
constexpr int kMaxSide = kMaxImageSide;
// Quads in one draw call: 16-bit indices reach 65536 vertices.
constexpr size_t kMaxQuads = 16384;

// u_xform holds the scale in xy and the offset in zw. On the screen, x = 512 becomes 512 * 2/1024
// - 1 = 0, the middle.
const char* kVertexShader = R"(
attribute vec2 a_pos;
attribute vec2 a_uv;
attribute vec4 a_color;
uniform vec4 u_xform;
varying vec2 v_uv;
varying vec4 v_color;
void main() {
  gl_Position = vec4(a_pos * u_xform.xy + u_xform.zw, 0.0, 1.0);
  v_uv = a_uv;
  v_color = vec4(a_color.rgb * a_color.a, a_color.a);
}
)";

// Both factors are premultiplied, so their product is too: texel (0.5, 0, 0, 0.5) times colour
// (0.5, 0.5, 0.5, 0.5) gives (0.25, 0, 0, 0.25).
const char* kFragmentShader = R"(
precision mediump float;
uniform sampler2D u_tex;
varying vec2 v_uv;
varying vec4 v_color;
void main() { gl_FragColor = texture2D(u_tex, v_uv) * v_color; }
)";

// Gives 0 after logging when the source does not compile; otherwise the caller owns the shader.
GLuint compile(GLenum kind, const char* source) {
  GLuint s = glCreateShader(kind);
  glShaderSource(s, 1, &source, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char info[512] = {};
    glGetShaderInfoLog(s, sizeof info, nullptr, info);
    log("renderer: shader: %s", info);
    glDeleteShader(s);
    return 0;
  }
  return s;
}

// srcSide matters for SrcAlpha alone; the other factors map the same on both sides.
GLenum toGl(BlendFactor f, bool srcSide) {
  switch (f) {
    case BlendFactor::Zero:
      return GL_ZERO;
    case BlendFactor::One:
      return GL_ONE;
    case BlendFactor::SrcAlpha:
      // The colour is premultiplied already.
      return srcSide ? GL_ONE : GL_SRC_ALPHA;
    case BlendFactor::OneMinusSrcAlpha:
      return GL_ONE_MINUS_SRC_ALPHA;
    case BlendFactor::DstAlpha:
      return GL_DST_ALPHA;
    case BlendFactor::OneMinusDstAlpha:
      return GL_ONE_MINUS_DST_ALPHA;
    case BlendFactor::DstColor:
      return GL_DST_COLOR;
    case BlendFactor::OneMinusSrcColor:
      return GL_ONE_MINUS_SRC_COLOR;
  }
  return GL_ONE;
}

// Leaves the new texture bound, which textureOfImage relies on. A null rgba only reserves the
// storage. Clamped edges and no mipmaps are what WebGL 1 demands of sizes that are not powers of
// two.
GLuint newTexture(int w, int h, const void* rgba) {
  GLuint tex = 0;
  glGenTextures(1, &tex);
  glBindTexture(GL_TEXTURE_2D, tex);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
  return tex;
}

// Decoded pixels the renderer takes: within the decoder's limits and as many bytes as they say.
bool fits(const ImagePixels& image) {
  // The sides are checked before they are multiplied, and the exact byte count keeps the upload
  // from reading past the vector.
  return image.width > 0 && image.height > 0 && image.width <= kMaxSide &&
         image.height <= kMaxSide &&
         image.rgba.size() == static_cast<size_t>(image.width) * image.height * 4;
}

// The GL texture of decoded pixels (ones that fit); 0 when WebGL makes none. Opaque pixels are
// the same premultiplied: they go as they are. The others are premultiplied a band of rows at
// a time, so that no copy of the whole picture is made beside the decoded one (the page's
// memory keeps the most it ever held).
GLuint textureOfImage(const ImagePixels& image) {
  if (image.opaque) return newTexture(image.width, image.height, image.rgba.data());
  // Storage first, filled band by band below while this texture stays bound.
  GLuint tex = newTexture(image.width, image.height, nullptr);
  if (!tex) return 0;
  constexpr size_t kBandBytes = 256 * 1024;
  const size_t rowBytes = static_cast<size_t>(image.width) * 4;
  // A 1024 pixel wide image has 4096 bytes a row, so 64 rows a band. The clamp needs a height of
  // at least 1 and the division a width above 0, both of which fits() has checked.
  const int rows =
      static_cast<int>(std::clamp<size_t>(kBandBytes / rowBytes, 1, size_t(image.height)));
  std::vector<unsigned char> band(rowBytes * rows);
  for (int y = 0; y < image.height; y += rows) {
    // The last band may be shorter: 100 rows in bands of 64 go as 64 and 36.
    const int n = std::min(rows, image.height - y);
    const unsigned char* from = image.rgba.data() + rowBytes * y;
    for (size_t i = 0; i < rowBytes * n; i += 4) {
      const unsigned a = from[i + 3];
      // Adding 127 rounds to the nearest value: 3 at alpha 128 is (384 + 127) / 255 = 2, where
      // plain division gives 1.
      for (int c = 0; c < 3; ++c)
        band[i + c] = static_cast<unsigned char>((from[i + c] * a + 127) / 255);
      band[i + 3] = static_cast<unsigned char>(a);
    }
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, y, image.width, n, GL_RGBA, GL_UNSIGNED_BYTE, band.data());
  }
  return tex;
}

// A file that cannot be opened reads as empty, which drawText treats as a failure.
std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// One UTF-8 code point from [p, end); malformed bytes read as themselves.
int nextCodePoint(const unsigned char*& p, const unsigned char* end) {
  // Reads a byte before any check, so the caller must make sure that p < end.
  unsigned c = *p++;
  // The lead byte tells how many bytes follow. E2 82 AC has two: E2 keeps its low four bits, 2,
  // and six bits from each of the others make 0x20AC. A sequence cut off by the end gives its lead
  // byte alone, so p never passes end.
  int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
  if (extra == 0 || end - p < extra) return static_cast<int>(c);
  unsigned cp = c & (0x3F >> extra);
  for (int i = 0; i < extra; ++i) cp = (cp << 6) | (*p++ & 0x3F);
  return static_cast<int>(cp);
}

}  // namespace

// ---------------------------------------------------------------------------------------
WebTexture::WebTexture(GLuint tex, int w, int h, std::string file) : tex_(tex) {
  setPixelSize(w, h);
  file_ = std::move(file);
}

// Uploads kept pixels at the first call, then forgets them, so the upload is tried once. If it
// fails the result stays 0, and onDrawQuad skips the quad.
GLuint WebTexture::gl() const {
  if (kept_) {
    // The pixels go once uploaded, back to the page's own heap (which never shrinks): as
    // cheap in the first frame as after it.
    const std::unique_ptr<ImagePixels> pixels = std::move(kept_);
    tex_ = textureOfImage(*pixels);
  }
  return tex_;
}

// The texture owns both GL objects. tex_ is still 0 for a kept image that was never drawn.
WebTexture::~WebTexture() {
  if (fbo_) glDeleteFramebuffers(1, &fbo_);
  if (tex_) glDeleteTextures(1, &tex_);
}

// stb_truetype's info points into the font data instead of copying it, so bytes must stay
// unchanged and in place as long as info is used.
struct WebRenderer::Font {
  std::string bytes;
  stbtt_fontinfo info;
};

// ---------------------------------------------------------------------------------------
std::unique_ptr<WebRenderer> WebRenderer::create() {
  // init() makes GL calls at once, so a WebGL context must be current by now.
  std::unique_ptr<WebRenderer> r(new WebRenderer());
  if (!r->init()) return nullptr;
  return r;
}

// Sets up state that flush() counts on and does not set again: the program, the attribute layout
// and the bound index buffer.
bool WebRenderer::init() {
  GLuint vs = compile(GL_VERTEX_SHADER, kVertexShader);
  GLuint fs = compile(GL_FRAGMENT_SHADER, kFragmentShader);
  if (!vs || !fs) return false;
  program_ = glCreateProgram();
  glAttachShader(program_, vs);
  glAttachShader(program_, fs);
  // Locations take effect at linking, so they are bound before it; the numbers match the attribute
  // pointers below.
  glBindAttribLocation(program_, 0, "a_pos");
  glBindAttribLocation(program_, 1, "a_uv");
  glBindAttribLocation(program_, 2, "a_color");
  glLinkProgram(program_);
  // GL keeps attached shaders until the program goes, so they can be deleted here.
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = 0;
  glGetProgramiv(program_, GL_LINK_STATUS, &ok);
  if (!ok) {
    log("renderer: the shaders do not link");
    return false;
  }
  glUseProgram(program_);
  xformLoc_ = glGetUniformLocation(program_, "u_xform");
  // The sampler reads texture unit 0, the one made active further down.
  glUniform1i(glGetUniformLocation(program_, "u_tex"), 0);

  // Every quad's two triangles share the diagonal from bottom right to top left.
  std::vector<unsigned short> indices;
  indices.reserve(kMaxQuads * 6);
  // Quad 1 has vertices 4 to 7 and gets the indices 5, 6, 7, 5, 7, 4. The last quad ends at 16383
  // * 4 + 3 = 65535, the largest 16-bit index.
  for (size_t q = 0; q < kMaxQuads; ++q)
    for (int i : {1, 2, 3, 1, 3, 0}) indices.push_back(static_cast<unsigned short>(q * 4 + i));
  glGenBuffers(1, &ibo_);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * 2), indices.data(),
               GL_STATIC_DRAW);
  glGenBuffers(1, &vbo_);
  glBindBuffer(GL_ARRAY_BUFFER, vbo_);
  glEnableVertexAttribArray(0);
  glEnableVertexAttribArray(1);
  glEnableVertexAttribArray(2);
  // Each pointer remembers the buffer bound at this moment. flush() refills that same buffer, so
  // the layout holds for good.
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(GlVertex), nullptr);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(GlVertex),
                        reinterpret_cast<void*>(offsetof(GlVertex, u)));
  // Normalized: the bytes 0 to 255 reach the shader as 0 to 1.
  glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(GlVertex),
                        reinterpret_cast<void*>(offsetof(GlVertex, r)));
  // Quads without a texture sample this single white pixel, so plain fills use the same shader and
  // come out in their vertex colour.
  const unsigned char white[4] = {255, 255, 255, 255};
  white_ = newTexture(1, 1, white);
  glActiveTexture(GL_TEXTURE0);
  glEnable(GL_BLEND);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  vertices_.reserve(4 * 256);
  return true;
}

WebRenderer::~WebRenderer() {
  if (white_) glDeleteTextures(1, &white_);
  if (vbo_) glDeleteBuffers(1, &vbo_);
  if (ibo_) glDeleteBuffers(1, &ibo_);
  if (program_) glDeleteProgram(program_);
}

void WebRenderer::setOutputSize(int width, int height) {
  // Pending quads belong to the old size, so they are drawn before it changes.
  flush();
  outW_ = std::max(width, 1);
  outH_ = std::max(height, 1);
  // The screen target holds a copy of the size and has to be replaced, which also drops its clips.
  // The viewport follows at the next bind().
  if (!targets_.empty() && targets_.front().framebuffer == 0) targets_.front() = screenTarget();
}

// ---- resources ------------------------------------------------------------------------

Ptr<Texture> WebRenderer::uploadPixels(const Pixels& p, const std::string& file) {
  // These pixels go up unchanged, so they must be premultiplied already, as drawText makes them.
  if (p.rgba.empty()) return nullptr;
  GLuint tex = newTexture(p.width, p.height, p.rgba.data());
  if (!tex) return nullptr;
  return std::make_shared<WebTexture>(tex, p.width, p.height, file);
}

Ptr<Texture> WebRenderer::loadImage(const std::string& path) {
  // The map holds weak references: an image still in use is shared, while one that has gone is
  // loaded again and its entry replaced.
  if (auto it = images_.find(path); it != images_.end())
    if (auto alive = it->second.lock()) return alive;
  // The caller logs a failure: no line here, so a missing image is logged once.
  Ptr<Texture> tex = Renderer::loadImage(path);
  if (tex) images_[path] = tex;
  return tex;
}

Ptr<Texture> WebRenderer::uploadImage(const ImagePixels& image, const std::string& file) {
  if (!fits(image)) return nullptr;
  GLuint tex = textureOfImage(image);
  return tex ? std::make_shared<WebTexture>(tex, image.width, image.height, file) : nullptr;
}

Ptr<Texture> WebRenderer::keepImage(ImagePixels&& image, const std::string& file) {
  // On refusal the image has not been moved from, so the caller still has its pixels.
  if (!fits(image)) return nullptr;
  // GL texture 0 for now: gl() makes the real one when the image is first drawn.
  auto texture = std::make_shared<WebTexture>(0, image.width, image.height, file);
  texture->kept_ = std::make_unique<ImagePixels>(std::move(image));
  return texture;
}

// Exchanges what two textures show while the objects stay the same, so whoever holds one sees the
// new pixels. Sizes and content scale are not exchanged here. False means that nothing was
// changed.
bool WebRenderer::swapImagePixels(Texture& a, Texture& b) {
  auto* x = dynamic_cast<WebTexture*>(&a);
  auto* y = dynamic_cast<WebTexture*>(&b);
  if (!x || !y) return false;
  flush();  // the batch may name either GL texture
  std::swap(x->tex_, y->tex_);
  std::swap(x->kept_, y->kept_);
  // A framebuffer is attached to one GL texture and must travel with it.
  std::swap(x->fbo_, y->fbo_);
  return true;
}

// Gives null for empty text, an unusable font or text beyond the size limits.
Ptr<Texture> WebRenderer::renderText(const std::string& text, const std::string& fontPath,
                                     float size, Color4B color) {
  if (text.empty()) return nullptr;
  // Rounded before it is doubled below, so both versions start from the same size: 12.4 gives 12
  // and 24.
  float px = std::max(1.0f, std::round(size));
  Ptr<Texture> tex = drawText(text, fontPath, px, color);
  if (!tex || imageSet() != 2) return tex;
  // With the 2x images, text is drawn at twice the size too, in the box the 1x text takes,
  // so that a label's size does not depend on the set.
  Ptr<Texture> sharp = drawText(text, fontPath, 2 * px, color);
  // Twice the size may break a limit that the 1x text keeps; then the 1x text serves.
  if (!sharp) return tex;
  auto* t = static_cast<WebTexture*>(sharp.get());
  // Rounding can make the widths differ from exactly double: 201 pixels over 101 give a scale of
  // about 1.99, and the box stays 101 wide.
  t->scale_ = static_cast<float>(t->pixelWidth()) / static_cast<float>(std::max(1, tex->width()));
  t->width_ = tex->width();
  t->height_ = tex->height();
  return sharp;
}

Ptr<Texture> WebRenderer::drawText(const std::string& text, const std::string& fontPath, float px,
                                   Color4B color) {
  // Looking up a new path adds an empty entry. On failure it is erased, so a later call tries the
  // file again; `font` refers into the map and must not be used after that.
  std::shared_ptr<Font>& font = fonts_[fontPath];
  if (!font) {
    auto f = std::make_shared<Font>();
    f->bytes = readFile(fontPath);
    auto data = reinterpret_cast<const unsigned char*>(f->bytes.data());
    if (f->bytes.empty() || !stbtt_InitFont(&f->info, data, stbtt_GetFontOffsetForIndex(data, 0))) {
      fonts_.erase(fontPath);
      return nullptr;
    }
    font = f;
  }
  const stbtt_fontinfo* info = &font->info;
  float scale = stbtt_ScaleForMappingEmToPixels(info, px);
  int ascent = 0, descent = 0, gap = 0;
  stbtt_GetFontVMetrics(info, &ascent, &descent, &gap);
  // Rounded up so that the tallest glyphs fit. At scale 0.01, ascent 1850 and descent -450 give a
  // baseline of 19 and a line height of 19 + 5 = 24; a gap of 100 makes the line skip 25.
  int baseline = static_cast<int>(std::ceil(ascent * scale));
  int lineHeight = baseline + static_cast<int>(std::ceil(-descent * scale));
  int lineSkip = lineHeight + static_cast<int>(std::lround(gap * scale));

  // Lines of code points, broken at newlines only.
  std::vector<std::vector<int>> lines(1);
  auto p = reinterpret_cast<const unsigned char*>(text.data());
  auto end = p + text.size();
  while (p < end) {
    // Carriage returns are dropped, so CR LF breaks a line once. A newline at the end adds an
    // empty line that counts in the height.
    int cp = nextCodePoint(p, end);
    if (cp == '\n')
      lines.emplace_back();
    else if (cp != '\r')
      lines.back().push_back(cp);
  }
  // The step from character i to the next, kerning included. Measuring and drawing both use it, so
  // the pen ends where the width was measured.
  auto advance = [&](const std::vector<int>& line, size_t i) {
    int adv = 0, lsb = 0;
    stbtt_GetCodepointHMetrics(info, line[i], &adv, &lsb);
    float a = adv * scale;
    if (i + 1 < line.size()) a += stbtt_GetCodepointKernAdvance(info, line[i], line[i + 1]) * scale;
    return a;
  };
  float widest = 0;
  for (const auto& line : lines) {
    float x = 0;
    for (size_t i = 0; i < line.size(); ++i) x += advance(line, i);
    widest = std::max(widest, x);
  }
  // At least one pixel, so text that is only newlines still makes a texture.
  int w = std::max(1, static_cast<int>(std::ceil(widest)));
  // The last line needs no gap below it: three lines of height 24 and skip 25 take 24 + 2 * 25 =
  // 74.
  int h = lineHeight + lineSkip * static_cast<int>(lines.size() - 1);
  // Checked before the buffers are allocated.
  if (static_cast<size_t>(w) * h * 4 > kMaxImageBytes || w > kMaxSide || h > kMaxSide)
    return nullptr;
  std::vector<unsigned char> coverage(static_cast<size_t>(w) * h, 0);
  for (size_t l = 0; l < lines.size(); ++l) {
    const auto& line = lines[l];
    float x = 0;
    int top = static_cast<int>(l) * lineSkip;
    for (size_t i = 0; i < line.size(); ++i) {
      // The fraction of the pen position goes to the rasteriser and the whole part into ox: at x =
      // 10.25 the glyph is drawn shifted by 0.25 and placed from column 10.
      float shift = x - std::floor(x);
      int x0, y0, x1, y1;
      stbtt_GetCodepointBitmapBoxSubpixel(info, line[i], scale, scale, shift, 0, &x0, &y0, &x1,
                                          &y1);
      int gw = x1 - x0, gh = y1 - y0;
      // A space has an empty box and only moves the pen.
      if (gw > 0 && gh > 0) {
        std::vector<unsigned char> glyph(static_cast<size_t>(gw) * gh);
        stbtt_MakeCodepointBitmapSubpixel(info, glyph.data(), gw, gh, gw, scale, scale, shift, 0,
                                          line[i]);
        // y0 counts down from the baseline and is negative above it: baseline 19 and y0 = -14
        // start the glyph at row 5 of its line.
        int ox = static_cast<int>(std::floor(x)) + x0, oy = top + baseline + y0;
        for (int gy = 0; gy < gh; ++gy) {
          int ty = oy + gy;
          if (ty < 0 || ty >= h) continue;
          for (int gx = 0; gx < gw; ++gx) {
            int tx = ox + gx;
            // A glyph may reach outside its advance, left of the first column for instance; what
            // falls outside is cut.
            if (tx < 0 || tx >= w) continue;
            unsigned char& c = coverage[static_cast<size_t>(ty) * w + tx];
            // Where neighbouring glyphs overlap the stronger coverage wins; a sum could overflow
            // the byte.
            c = std::max(c, glyph[static_cast<size_t>(gy) * gw + gx]);
          }
        }
      }
      x += advance(line, i);
    }
  }
  Pixels out;
  out.width = w;
  out.height = h;
  out.rgba.resize(coverage.size() * 4);
  for (size_t i = 0; i < coverage.size(); ++i) {
    // Coverage 128 with colour alpha 255 gives alpha 128, and red 200 is then stored as 200 * 128
    // / 255 = 100.
    unsigned a = coverage[i] * color.a / 255;
    out.rgba[i * 4 + 0] = static_cast<unsigned char>(color.r * a / 255);
    out.rgba[i * 4 + 1] = static_cast<unsigned char>(color.g * a / 255);
    out.rgba[i * 4 + 2] = static_cast<unsigned char>(color.b * a / 255);
    out.rgba[i * 4 + 3] = static_cast<unsigned char>(a);
  }
  return uploadPixels(out, "");
}

Ptr<Texture> WebRenderer::createCanvas(int width, int height) {
  // With the 2x images a canvas has two pixels a design unit too, so that what is drawn
  // into it (the spa's face) keeps its detail.
  const int scale = imageSet() == 2 ? 2 : 1;
  if (width <= 0 || height <= 0 || width * scale > kMaxSide || height * scale > kMaxSide)
    return nullptr;
  // Quads still waiting belong to the current target, and the framebuffer changes below.
  flush();
  GLuint tex = newTexture(width * scale, height * scale, nullptr);
  // Owns the GL texture from here on, so the early return below frees it and the framebuffer.
  auto canvas = std::make_shared<WebTexture>(tex, width * scale, height * scale, "");
  canvas->setContentScale(static_cast<float>(scale));
  glGenFramebuffers(1, &canvas->fbo_);
  glBindFramebuffer(GL_FRAMEBUFFER, canvas->fbo_);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, tex, 0);
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
    log("renderer: no %dx%d canvas", width, height);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return nullptr;
  }
  // A scissor left on would limit the clear to its rectangle; bind() sets it again for the current
  // target.
  glDisable(GL_SCISSOR_TEST);
  glClearColor(0, 0, 0, 0);
  glClear(GL_COLOR_BUFFER_BIT);
  if (!targets_.empty())
    bind(targets_.back());
  else
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
  return canvas;
}

// ---- drawing --------------------------------------------------------------------------

WebRenderer::Target WebRenderer::screenTarget() const {
  return Target{0, outW_, outH_, kDesignW, kDesignH, false, {}};
}

// On the screen y = 0 is the bottom edge. Canvases are flipped, so that their top lands in row 0
// as in the text textures, and they can be drawn like any other texture.
void WebRenderer::bind(const Target& t) {
  glBindFramebuffer(GL_FRAMEBUFFER, t.framebuffer);
  glViewport(0, 0, t.width, t.height);
  if (t.flipped)
    glUniform4f(xformLoc_, 2 / t.designW, -2 / t.designH, -1, 1);
  else
    glUniform4f(xformLoc_, 2 / t.designW, 2 / t.designH, -1, -1);
  if (t.clips.empty()) {
    glDisable(GL_SCISSOR_TEST);
  } else {
    // The innermost clip is enough, since onPushClip has already cut it to the ones around it.
    const Rect& c = t.clips.back();
    glEnable(GL_SCISSOR_TEST);
    glScissor(static_cast<GLint>(c.minX()), static_cast<GLint>(c.minY()),
              static_cast<GLsizei>(c.size.width), static_cast<GLsizei>(c.size.height));
  }
}

void WebRenderer::onBeginFrame(Color4B clearColor) {
  // Whatever the last frame left on the stack goes, clips included, so the clear covers the whole
  // screen.
  flush();
  targets_.clear();
  targets_.push_back(screenTarget());
  bind(targets_.back());
  glClearColor(clearColor.r / 255.0f, clearColor.g / 255.0f, clearColor.b / 255.0f, 1);
  glClear(GL_COLOR_BUFFER_BIT);
}

// Does nothing when no quad waits, so it can be called freely before any state change.
void WebRenderer::flush() {
  if (vertices_.empty()) return;
  // Making a texture in between binds that one, so the batch's own is bound again here.
  glBindTexture(GL_TEXTURE_2D, batchTex_);
  // Added light leaves the destination's alpha as it is.
  if (batchDst_ == GL_ONE)
    glBlendFuncSeparate(batchSrc_, batchDst_, GL_ZERO, GL_ONE);
  else
    glBlendFunc(batchSrc_, batchDst_);
  glBindBuffer(GL_ARRAY_BUFFER, vbo_);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices_.size() * sizeof(GlVertex)),
               vertices_.data(), GL_STREAM_DRAW);
  // Four vertices make six indices: two quads are 8 vertices and 12 indices.
  glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(vertices_.size() / 4 * 6), GL_UNSIGNED_SHORT,
                 nullptr);
  ++drawCalls_;
  vertices_.clear();
}

void WebRenderer::onDrawQuad(const Texture* texture, const Quad& quad, BlendFunc blend) {
  // Drawing before the first frame goes to the screen.
  if (targets_.empty()) {
    targets_.push_back(screenTarget());
    bind(targets_.back());
  }
  GLuint tex = white_;
  if (texture) {
    auto* t = dynamic_cast<const WebTexture*>(texture);
    if (!t) return;  // not one of ours
    // May upload the image right now, which binds another texture; the waiting batch is not
    // harmed, as flush() binds its own.
    tex = t->gl();
    if (!tex) return;  // its pixels could not be uploaded
  }
  GLenum src = toGl(blend.src, true), dst = toGl(blend.dst, false);
  // Only neighbouring quads are joined, so the drawing order is kept. A batch ends at 65536
  // vertices, as many as the index buffer covers.
  if (!vertices_.empty() && (tex != batchTex_ || src != batchSrc_ || dst != batchDst_ ||
                             vertices_.size() >= kMaxQuads * 4))
    flush();
  // Set after the flush, which still needs the old values.
  batchTex_ = tex;
  batchSrc_ = src;
  batchDst_ = dst;
  for (const Vertex& v : quad.v)
    vertices_.push_back(
        GlVertex{v.pos.x, v.pos.y, v.uv.x, v.uv.y, v.color.r, v.color.g, v.color.b, v.color.a});
}

void WebRenderer::onFillRect(const Rect& rect, Color4B color) {
  Quad q;
  // Counter-clockwise from the bottom left, which puts bottom right at 1 and top left at 3, the
  // diagonal the index buffer uses.
  Vec2 corners[4] = {{rect.minX(), rect.minY()},
                     {rect.maxX(), rect.minY()},
                     {rect.maxX(), rect.maxY()},
                     {rect.minX(), rect.maxY()}};
  for (int i = 0; i < 4; ++i) q.v[i] = Vertex{corners[i], {0, 0}, color};
  onDrawQuad(nullptr, q, BlendFunc{BlendFactor::SrcAlpha, BlendFactor::OneMinusSrcAlpha});
}

void WebRenderer::onPushClip(const Rect& rect) {
  flush();
  if (targets_.empty()) targets_.push_back(screenTarget());
  Target& t = targets_.back();
  // Clips are kept in whole pixels of the target: at 2048 by 1536 a design unit is two pixels.
  float sx = t.width / t.designW, sy = t.height / t.designH;
  float x0 = std::round(rect.minX() * sx), x1 = std::round(rect.maxX() * sx);
  // Scissor rows count from row 0, a canvas's top. In a canvas 200 units and pixels high, y from
  // 20 to 50 becomes rows 150 to 180.
  float y0 = t.flipped ? (t.designH - rect.maxY()) * sy : rect.minY() * sy;
  float y1 = t.flipped ? (t.designH - rect.minY()) * sy : rect.maxY() * sy;
  y0 = std::round(y0);
  y1 = std::round(y1);
  // Cut to the enclosing clip, so an inner one can never draw outside it.
  if (!t.clips.empty()) {
    const Rect& o = t.clips.back();
    x0 = std::max(x0, o.minX());
    y0 = std::max(y0, o.minY());
    x1 = std::min(x1, o.maxX());
    y1 = std::min(y1, o.maxY());
  }
  // Rectangles that do not meet would give a negative size, which glScissor refuses: 0 to 10
  // within 20 to 30 becomes width 0, and nothing is drawn.
  t.clips.push_back(Rect(x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)));
  bind(t);
}

void WebRenderer::onPopClip() {
  flush();
  // A pop without its push is ignored.
  if (targets_.empty() || targets_.back().clips.empty()) return;
  targets_.back().clips.pop_back();
  bind(targets_.back());
}

void WebRenderer::onEndFrame() {
  flush();
  // Canvases and clips left open end with the frame. The screen target stays for drawing between
  // frames.
  targets_.resize(std::min<size_t>(targets_.size(), 1));
  if (!targets_.empty()) {
    targets_.back().clips.clear();
    bind(targets_.back());
  }
}

void WebRenderer::onBeginCanvas(Texture* canvas) {
  auto* tex = dynamic_cast<WebTexture*>(canvas);
  flush();
  if (targets_.empty()) targets_.push_back(screenTarget());
  if (!tex || !tex->fbo_) {
    // Not a canvas of ours: keep the nesting balanced and draw nowhere.
    Target none = targets_.back();
    // Clips pushed inside are cut to this empty one, so they stay empty too.
    none.clips.push_back(Rect(0, 0, 0, 0));
    targets_.push_back(none);
    bind(targets_.back());
    return;
  }
  // Drawing uses the canvas's design size, whatever its pixels, and starts without the clips of
  // the target below.
  targets_.push_back(Target{tex->fbo_,
                            tex->pixelWidth(),
                            tex->pixelHeight(),
                            static_cast<float>(tex->width()),
                            static_cast<float>(tex->height()),
                            true,
                            {}});
  bind(targets_.back());
}

void WebRenderer::onEndCanvas() {
  flush();
  // The bottom target is kept, so an end without its begin does not remove the screen.
  if (targets_.size() > 1) targets_.pop_back();
  if (!targets_.empty()) bind(targets_.back());
}

// Clears the whole canvas whatever clips are set, whether or not it is the current target, and
// then returns to that target.
void WebRenderer::onClearCanvas(Texture* canvas, Color4F color) {
  auto* tex = dynamic_cast<WebTexture*>(canvas);
  if (!tex || !tex->fbo_) return;
  flush();
  float a = std::clamp(color.a, 0.0f, 1.0f);
  glBindFramebuffer(GL_FRAMEBUFFER, tex->fbo_);
  glDisable(GL_SCISSOR_TEST);
  // Canvases hold premultiplied colour.
  glClearColor(std::clamp(color.r, 0.0f, 1.0f) * a, std::clamp(color.g, 0.0f, 1.0f) * a,
               std::clamp(color.b, 0.0f, 1.0f) * a, a);
  glClear(GL_COLOR_BUFFER_BIT);
  if (!targets_.empty())
    bind(targets_.back());
  else
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

// ---- output ---------------------------------------------------------------------------

bool WebRenderer::saveScreenshot(const std::string& path) {
  // Waiting quads must be in the picture. WebGL may empty its drawing buffer once the page has
  // shown it, unless the context preserves it, so the call belongs right after the drawing.
  flush();
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  std::vector<unsigned char> rgba(static_cast<size_t>(outW_) * outH_ * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, outW_, outH_, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  // The canvas's first row is its bottom; a PNG's is its top.
  std::vector<unsigned char> rgb(static_cast<size_t>(outW_) * outH_ * 3);
  // Alpha is left out and the rows are reversed: with 768 rows, row 0 of the PNG comes from row
  // 767.
  for (int y = 0; y < outH_; ++y)
    for (int x = 0; x < outW_; ++x)
      for (int c = 0; c < 3; ++c)
        rgb[(static_cast<size_t>(y) * outW_ + x) * 3 + c] =
            rgba[(static_cast<size_t>(outH_ - 1 - y) * outW_ + x) * 4 + c];
  bool ok = stbi_write_png(path.c_str(), outW_, outH_, 3, rgb.data(), outW_ * 3) != 0;
  if (!ok) log("screenshot: cannot write %s", path.c_str());
  // The screen's framebuffer was bound for reading; drawing goes on in the current target.
  if (!targets_.empty()) bind(targets_.back());
  return ok;
}

}  // namespace eng::web
