// Touch widgets: a Menu of image menu items (claims touches that land on an item and calls
// the item's callback when the finger lifts on it), a Button (normal and pressed image;
// began/moved/ended/cancelled events; swallows touches on it), and a vertical ScrollView
// (clips its content; bounces; no scroll bar; a drag that scrolls cancels the touch of the
// button under it, so only a tap counts).
//
//   auto item = eng::MenuItemImage::create("KOV_btn_menu.png", "KOV_btn_menu.png",
//                                          [this] { levelAction(); });
//   auto menu = eng::Menu::create({item});
//   auto button = eng::Button::create("Exit_Yes_Button.png", "Exit_Yes_Button.png");
//   button->addTouchEventListener([this](eng::Button*, eng::Button::TouchEventType t) {
//     if (t == eng::Button::TouchEventType::Began) Yes();
//   });
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "engine/node/sprite.h"

namespace eng {

class MenuItemImage : public Sprite {
 public:
  static Ptr<MenuItemImage> create(const std::string& normal, const std::string& selected,
                                   std::function<void()> callback);
  const char* typeName() const override { return "MenuItemImage"; }
  void setEnabled(bool e) { enabled_ = e; }
  bool isEnabled() const { return enabled_; }
  void activate() { if (callback_) callback_(); }
  void setSelected(bool s);

 private:
  std::string normal_, selected_;
  std::function<void()> callback_;
  bool enabled_ = true;
};

// A menu sits at the layer origin (0, 0) by default; its items at the menu's origin.
class Menu : public Node {
 public:
  static Ptr<Menu> create(std::vector<Ptr<MenuItemImage>> items);
  Menu();
  const char* typeName() const override { return "Menu"; }
  void onEnter() override;
};

class Button : public Sprite {
 public:
  enum class TouchEventType { Began, Moved, Ended, Canceled };
  using Callback = std::function<void(Button*, TouchEventType)>;
  static Ptr<Button> create(const std::string& normal, const std::string& pressed = "");
  const char* typeName() const override { return "Button"; }
  void addTouchEventListener(Callback cb) { callback_ = std::move(cb); }
  void setEnabled(bool e) { enabled_ = e; }
  bool isEnabled() const { return enabled_; }
  void setSwallowTouches(bool s) { swallow_ = s; }
  // Engine use: a scroll view cancels the touch of the button it scrolls.
  void cancelTouch();
  void onEnter() override;

 private:
  std::string normal_, pressed_;
  Callback callback_;
  bool enabled_ = true, swallow_ = true, tracking_ = false;
};

class ScrollView : public Node {
 public:
  static Ptr<ScrollView> create();
  ScrollView();
  const char* typeName() const override { return "ScrollView"; }
  // The visible window (content size of the scroll view itself).
  void setViewSize(Size s) { setContentSize(s); }
  // The scrolled container; add items to it. Starts showing the top of its content.
  Node* getInnerContainer() const { return inner_.get(); }
  void setInnerContainerSize(Size s);
  Size getInnerContainerSize() const;
  void setBounceEnabled(bool b) { bounce_ = b; }
  void setScrollBarEnabled(bool) {}
  // 0 = top of the content shown, 100 = bottom.
  void jumpToPercentVertical(float percent);
  void onEnter() override;
  void engineStep(float dt) override;
  void visitChildrenClipped(Renderer& renderer, const Affine& world, uint8_t opacity);

 private:
  Ptr<Node> inner_;
  bool bounce_ = true, dragging_ = false, scrolled_ = false;
  float velocity_ = 0;
  Vec2 touchStart_;
};

}  // namespace eng
