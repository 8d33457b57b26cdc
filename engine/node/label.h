// Label: one line (or several, split at '\n') of text in a TTF font file.
//
//   auto l = eng::Label::create("0%", "fonts/Marker Felt.ttf", 40);
//   l->setTextColor({255, 255, 255, 255});
//   l->setString(" 42%");
#pragma once
#include <string>

#include "engine/node/node.h"
#include "engine/render/texture.h"

namespace eng {

class Label : public Node {
 public:
  static Ptr<Label> create(const std::string& text, const std::string& fontFile, float size);
  Label();
  const char* typeName() const override { return "Label"; }
  void setString(const std::string& text);
  const std::string& getString() const { return text_; }
  void setTextColor(Color4B c);
  Color4B getTextColor() const { return textColor_; }
  // Draws a dark copy of the text at this offset under it (0, 0 = none).
  void enableShadow(Color4B color, Size offset);
  const std::string& getFontFile() const { return font_; }
  float getFontSize() const { return size_; }
  void draw(Renderer& renderer, const Affine& world, uint8_t opacity) override;

 private:
  void refresh();
  std::string text_, font_;
  float size_ = 12;
  Color4B textColor_{255, 255, 255, 255};
  Color4B shadowColor_{0, 0, 0, 128};
  Size shadowOffset_;
  Ptr<Texture> texture_;
};

}  // namespace eng
