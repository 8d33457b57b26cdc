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

#include "engine/input/touch.h"
#include "engine/node/sprite.h"

namespace eng {

class ScrollView;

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

 private:
  // The enabled, visible item under a point in world space, front-most first.
  MenuItemImage* itemAt(Vec2 world) const;
  Ptr<TouchListener> listener_;
  Handle<MenuItemImage> selected_;
};

class Button : public Sprite {
 public:
  enum class TouchEventType { Began, Moved, Ended, Canceled };
  using Callback = std::function<void(Button*, TouchEventType)>;
  static Ptr<Button> create(const std::string& normal, const std::string& pressed = "");
  const char* typeName() const override { return "Button"; }
  void addTouchEventListener(Callback cb) { callback_ = std::move(cb); }
  // New normal and pressed images ("" pressed: the normal one shows when pressed).
  void loadTextures(const std::string& normal, const std::string& pressed = "");
  void setEnabled(bool e) { enabled_ = e; }
  bool isEnabled() const { return enabled_; }
  void setSwallowTouches(bool s);
  // Engine use: a scroll view cancels the touch of the button it scrolls.
  void cancelTouch();
  void onEnter() override;

 private:
  bool hit(Vec2 world) const;
  void setPressedLook(bool pressed);
  void fire(TouchEventType type);
  std::string normal_, pressed_;
  Callback callback_;
  bool enabled_ = true, swallow_ = true, tracking_ = false;
  Ptr<TouchListener> listener_;
  Handle<ScrollView> scroll_;  // the scroll view the current touch may scroll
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
  // Children added to the scroll view go into its inner container.
  void addChildNode(const Ptr<Node>& child, int z, int tag) override;
  void setContentSize(Size s) override;
  // Engine use: a touch (world point) on the scroll view or on a button inside it.
  void dragBegan(Vec2 world, Button* button);
  void dragMoved(Vec2 world);
  void dragEnded();
  // A drag that moves farther than this (design units) scrolls instead of tapping.
  static constexpr float kScrollThreshold = 8;

 protected:
  bool clipsChildren(const Affine& world, Rect* clip) const override;

 private:
  float minY() const;  // inner container y showing the top of the content
  void clampInner(bool hard);
  Ptr<Node> inner_;
  bool bounce_ = true, dragging_ = false, scrolled_ = false;
  float velocity_ = 0, lastY_ = 0, lastDelta_ = 0;
  Vec2 touchStart_;
  Handle<Button> button_;
  Ptr<TouchListener> listener_;
};

}  // namespace eng
