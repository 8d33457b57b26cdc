/*
 * Turns a text into one texture and draws it as tinted quads. A new text goes through refresh(),
 * which replaces the texture and takes the content size from it, while colour and shadow settings
 * are only stored and read again by draw(). Without a texture the size is zero and nothing is
 * drawn.
 */
#include "engine/node/label.h"

#include <set>

#include "engine/base/log.h"
#include "engine/director/director.h"
#include "engine/node/quad_util.h"
#include "engine/render/renderer.h"
#include "engine/render/texture_cache.h"

namespace eng {

Ptr<Label> Label::create(const std::string& text, const std::string& fontFile, float size) {
  auto l = std::make_shared<Label>();
  if (!l->init()) return nullptr;
  l->text_ = text;
  l->font_ = fontFile;
  l->size_ = size;
  l->refresh();
  return l;
}

Label::Label() { setAnchorPoint({0.5f, 0.5f}); }

void Label::setString(const std::string& text) {
  // An equal text is skipped only while there is a texture, so setting it again repeats a
  // rendering that gave none.
  if (text == text_ && texture_) return;
  text_ = text;
  refresh();
}

void Label::setTextColor(Color4B c) { textColor_ = c; }

void Label::enableShadow(Color4B color, Size offset) {
  shadowColor_ = color;
  shadowOffset_ = offset;
}

// The text is rendered once in white; colour, shadow colour and opacity are vertex tints.
void Label::refresh() {
  texture_ = activeRenderer().renderText(text_, Director::get().fullPath(font_), size_,
                                         Color4B{255, 255, 255, 255});
  countInTextureBudget(texture_);
  if (!texture_ && !text_.empty()) {
    static std::set<std::string> reported;  // one line per font file
    if (reported.insert(font_).second) log("Text not drawn, font missing: %s", font_.c_str());
  }
  setContentSize(texture_ ? texture_->size() : Size());
}

void Label::draw(Renderer& renderer, const Affine& world, uint8_t opacity) {
  if (!texture_ || texture_->width() <= 0 || texture_->height() <= 0) return;
  const Size cs = texture_->size();
  if (shadowOffset_.width != 0 || shadowOffset_.height != 0) {
    const float dx = shadowOffset_.width, dy = shadowOffset_.height;
    // The shadow follows the node's opacity but not its colour, and goes first so that the text
    // covers it.
    Color4B sc{shadowColor_.r, shadowColor_.g, shadowColor_.b,
               quad_util::mulByte(shadowColor_.a, opacity)};
    renderer.drawQuad(texture_.get(),
                      quad_util::make(world, dx, dy, cs.width + dx, cs.height + dy, 0, 0, 1, 1, sc),
                      BlendFunc::ALPHA_PREMULTIPLIED);
  }
  const Color3B n = getColor();
  // The node's colour scales the text colour channel by channel, so both settings act together.
  Color4B c{quad_util::mulByte(textColor_.r, n.r), quad_util::mulByte(textColor_.g, n.g),
            quad_util::mulByte(textColor_.b, n.b), quad_util::mulByte(textColor_.a, opacity)};
  renderer.drawQuad(texture_.get(),
                    quad_util::make(world, 0, 0, cs.width, cs.height, 0, 0, 1, 1, c),
                    BlendFunc::ALPHA_PREMULTIPLIED);
}

}  // namespace eng
