// Touch widgets: menus of image items, buttons and the vertical scroll view.
#include "engine/node/widgets.h"

#include <algorithm>
#include <cmath>

#include "engine/director/director.h"
#include "engine/render/renderer.h"

namespace eng {

namespace {

// A node takes touches only while it and all its ancestors are visible.
bool visibleChain(const Node* n) {
  for (; n; n = n->getParent())
    if (!n->isVisible()) return false;
  return true;
}

// Inside the node's own rectangle (edges included), for any rotation and scale.
bool inside(const Node* n, Vec2 world) {
  Vec2 p = n->convertToNodeSpace(world);
  Size s = n->getContentSize();
  return Rect(0, 0, s.width, s.height).containsPoint(p);
}

// Finds the nearest enclosing scroll view, which is the one a button's drag goes to. hit() checks
// against every enclosing one.
ScrollView* scrollAncestor(const Node* n) {
  for (Node* p = n->getParent(); p; p = p->getParent())
    if (auto* s = dynamic_cast<ScrollView*>(p)) return s;
  return nullptr;
}

}  // namespace

// ---------------------------------------------------------------- menu items

Ptr<MenuItemImage> MenuItemImage::create(const std::string& normal, const std::string& selected,
                                         std::function<void()> callback) {
  auto item = std::make_shared<MenuItemImage>();
  item->normal_ = normal;
  item->selected_ = selected;
  item->callback_ = std::move(callback);
  item->setTexture(normal);
  return item;
}

void MenuItemImage::setSelected(bool s) {
  const std::string& file = (s && !selected_.empty()) ? selected_ : normal_;
  if (file != getImageFile()) setTexture(file);
}

// ---------------------------------------------------------------- menu

Ptr<Menu> Menu::create(std::vector<Ptr<MenuItemImage>> items) {
  auto menu = createNode<Menu>();
  for (auto& item : items) menu->addChild(item);
  return menu;
}

Menu::Menu() {
  setIgnoreAnchorPointForPosition(true);
  setAnchorPoint({0.5f, 0.5f});
  setContentSize(Director::get().getWinSize());
}

// Searches from the last child to the first, so the later one wins where items overlap. Hidden or
// disabled items are passed over and don't block those beneath.
MenuItemImage* Menu::itemAt(Vec2 world) const {
  const auto& kids = getChildren();
  for (auto it = kids.rbegin(); it != kids.rend(); ++it) {
    auto* item = dynamic_cast<MenuItemImage*>(it->get());
    if (!item || !item->isVisible() || !item->isEnabled()) continue;
    if (inside(item, world)) return item;
  }
  return nullptr;
}

void Menu::onEnter() {
  Node::onEnter();
  if (listener_) return;
  listener_ = TouchListener::create();
  listener_->setSwallowTouches(true);
  listener_->onTouchBegan = [this](Touch* t, Event*) {
    if (!visibleChain(this)) return false;
    MenuItemImage* item = itemAt(t->getLocation());
    if (!item) return false;
    selected_ = item;
    item->setSelected(true);
    return true;
  };
  listener_->onTouchMoved = [this](Touch* t, Event*) {
    MenuItemImage* item = itemAt(t->getLocation());
    MenuItemImage* old = selected_.get();
    if (item == old) return;
    if (old) old->setSelected(false);
    selected_ = item;
    if (item) item->setSelected(true);
  };
  listener_->onTouchEnded = [this](Touch*, Event*) {
    MenuItemImage* item = selected_.get();
    // Selection and look are reset before activate(), so the callback finds the menu idle. Enabled
    // state and visibility are tested again because they may have changed since the touch began.
    selected_ = nullptr;
    if (!item) return;
    item->setSelected(false);
    if (item->isEnabled() && visibleChain(item)) item->activate();
  };
  listener_->onTouchCancelled = [this](Touch*, Event*) {
    if (MenuItemImage* item = selected_.get()) item->setSelected(false);
    selected_ = nullptr;
  };
  addTouchListener(listener_);
}

// ---------------------------------------------------------------- button

Ptr<Button> Button::create(const std::string& normal, const std::string& pressed) {
  auto b = std::make_shared<Button>();
  b->normal_ = normal;
  b->pressed_ = pressed;
  b->setTexture(normal);
  return b;
}

void Button::loadTextures(const std::string& normal, const std::string& pressed) {
  normal_ = normal;
  pressed_ = pressed;
  setTexture(normal);
}

// The value is stored as well because the listener doesn't exist before onEnter().
void Button::setSwallowTouches(bool s) {
  swallow_ = s;
  if (listener_) listener_->setSwallowTouches(s);
}

void Button::setPressedLook(bool pressed) {
  const std::string& file = (pressed && !pressed_.empty()) ? pressed_ : normal_;
  if (file != getImageFile()) setTexture(file);
}

void Button::fire(TouchEventType type) {
  if (callback_) {
    auto cb = callback_;  // the handler may replace it
    cb(this, type);
  }
}

bool Button::hit(Vec2 world) const {
  if (!inside(this, world)) return false;
  // Inside a scroll view only the part that shows counts.
  for (Node* p = getParent(); p; p = p->getParent())
    if (auto* s = dynamic_cast<ScrollView*>(p); s && !inside(s, world)) return false;
  return true;
}

// Clears tracking_ before firing, so a touch gets one Canceled event: the end of that same touch
// later finds the flag down and fires nothing. Called by the scroll view when a drag takes over,
// and when the touch itself is cancelled.
void Button::cancelTouch() {
  if (!tracking_) return;
  tracking_ = false;
  setPressedLook(false);
  fire(TouchEventType::Canceled);
}

void Button::onEnter() {
  Sprite::onEnter();
  if (listener_) return;
  listener_ = TouchListener::create();
  listener_->setSwallowTouches(swallow_);
  listener_->onTouchBegan = [this](Touch* t, Event*) {
    if (!enabled_ || !visibleChain(this) || !hit(t->getLocation())) return false;
    tracking_ = true;
    setPressedLook(true);
    ScrollView* scroll = scrollAncestor(this);
    scroll_ = scroll;
    // The button has claimed this touch, so it passes the positions on for the scroll view to be
    // dragged by it.
    if (scroll) scroll->dragBegan(t->getLocation(), this);
    fire(TouchEventType::Began);
    return true;
  };
  listener_->onTouchMoved = [this](Touch* t, Event*) {
    // The scroll view sees the move first: a scrolling drag cancels this button's touch.
    if (ScrollView* s = scroll_.get()) s->dragMoved(t->getLocation());
    // A button cancelled by scrolling still receives moves and has passed them on above; it just
    // stops reacting to them itself.
    if (!tracking_) return;
    setPressedLook(hit(t->getLocation()));
    fire(TouchEventType::Moved);
  };
  listener_->onTouchEnded = [this](Touch* t, Event*) {
    // Runs even for a cancelled button, since the scroll view needs the end of the drag to start
    // its glide.
    if (ScrollView* s = scroll_.get()) s->dragEnded();
    scroll_ = nullptr;
    if (!tracking_) return;
    tracking_ = false;
    setPressedLook(false);
    // A release outside the visible button counts as Canceled, so handlers can act on Ended alone.
    fire(hit(t->getLocation()) ? TouchEventType::Ended : TouchEventType::Canceled);
  };
  listener_->onTouchCancelled = [this](Touch*, Event*) {
    if (ScrollView* s = scroll_.get()) s->dragEnded();
    scroll_ = nullptr;
    cancelTouch();
  };
  addTouchListener(listener_);
}

// ---------------------------------------------------------------- scroll view

Ptr<ScrollView> ScrollView::create() { return createNode<ScrollView>(); }

ScrollView::ScrollView() {
  inner_ = Node::create();
  // The qualified call attaches inner_ to the scroll view itself; children added later go through
  // the override below into inner_ and move with it.
  Node::addChildNode(inner_, 0, -1);
}

void ScrollView::addChildNode(const Ptr<Node>& child, int z, int tag) {
  if (child == inner_)
    Node::addChildNode(child, z, tag);
  else
    inner_->addChildNode(child, z, tag);
}

void ScrollView::setContentSize(Size s) {
  Node::setContentSize(s);
  if (!inner_) return;
  Size in = inner_->getContentSize();
  setInnerContainerSize(in);
}

// Lowest position of the container: a view 300 high with 1000 of content gives -700, where the top
// shows, while 0 shows the bottom. Content no taller than the view gives 0 and can't scroll.
float ScrollView::minY() const {
  return std::min(0.0f, getContentSize().height - inner_->getContentSize().height);
}

void ScrollView::setInnerContainerSize(Size s) {
  Size view = getContentSize();
  Size old = inner_->getContentSize();
  // How far the container's top stands above the view's. Example: view 300, container 1000 at y
  // -500 gives 200. Growing it to 1200 places it at 300 + 200 - 1200 = -700, so its top stays at
  // 500.
  float oldTopGap = old.height > 0 ? inner_->getPositionY() + old.height - view.height : 0;
  Size in(std::max(s.width, view.width), std::max(s.height, view.height));
  inner_->setContentSize(in);
  // Keep what shows at the top where it was (a new container starts at its top).
  inner_->setPosition({0, view.height + oldTopGap - in.height});
  clampInner(true);
}

Size ScrollView::getInnerContainerSize() const { return inner_->getContentSize(); }

void ScrollView::jumpToPercentVertical(float percent) {
  float p = std::clamp(percent, 0.0f, 100.0f) / 100;
  velocity_ = 0;
  // 0 percent is the top and 100 the bottom: with minY() at -700, 25 percent gives -525.
  inner_->setPosition({0, minY() * (1 - p)});
}

void ScrollView::clampInner(bool hard) {
  float y = inner_->getPositionY(), lo = minY();
  if (hard || !bounce_) y = std::clamp(y, lo, 0.0f);
  inner_->setPosition({0, y});
}

bool ScrollView::clipsChildren(const Affine& world, Rect* clip) const {
  Size s = getContentSize();
  *clip = world.applyToRect(Rect(0, 0, s.width, s.height));
  return true;
}

void ScrollView::visitChildrenClipped(Renderer& renderer, const Affine& world, uint8_t opacity) {
  Rect clip;
  clipsChildren(world, &clip);
  renderer.pushClip(clip);
  for (auto& c : getChildren()) c->visit(renderer, world, opacity);
  renderer.popClip();
}

void ScrollView::dragBegan(Vec2 world, Button* button) {
  dragging_ = true;
  scrolled_ = false;
  velocity_ = 0;
  lastDelta_ = 0;
  // Measured in the view's own space, since the container moves along with the drag.
  touchStart_ = convertToNodeSpace(world);
  lastY_ = touchStart_.y;
  button_ = button;
}

void ScrollView::dragMoved(Vec2 world) {
  if (!dragging_) return;
  Vec2 p = convertToNodeSpace(world);
  if (!scrolled_ && std::fabs(p.y - touchStart_.y) > kScrollThreshold) {
    scrolled_ = true;
    if (Button* b = button_.get()) b->cancelTouch();
    button_ = nullptr;
  }
  float dy = p.y - lastY_;
  // Updated below the threshold too, so content doesn't jump by the whole distance when scrolling
  // starts.
  lastY_ = p.y;
  if (!scrolled_) return;
  float y = inner_->getPositionY();
  // Beyond the ends a drag moves the content at half speed (the bounce pulls it back).
  if (y + dy > 0 || y + dy < minY()) dy *= bounce_ ? 0.5f : 0;
  inner_->setPosition({0, y + dy});
  clampInner(false);
  lastDelta_ = dy;
}

void ScrollView::dragEnded() {
  if (!dragging_) return;
  dragging_ = false;
  button_ = nullptr;
  // Takes the last movement as one frame at 60 per second: 10 units become 600 units per second.
  // The limit tames sudden jerks, and a touch that didn't scroll leaves no speed.
  velocity_ = scrolled_ ? std::clamp(lastDelta_ * 60, -3000.0f, 3000.0f) : 0;
}

void ScrollView::onEnter() {
  Node::onEnter();
  if (listener_) return;
  listener_ = TouchListener::create();
  listener_->setSwallowTouches(true);
  listener_->onTouchBegan = [this](Touch* t, Event*) {
    if (!visibleChain(this) || !inside(this, t->getLocation())) return false;
    dragBegan(t->getLocation(), nullptr);
    return true;
  };
  listener_->onTouchMoved = [this](Touch* t, Event*) { dragMoved(t->getLocation()); };
  listener_->onTouchEnded = [this](Touch*, Event*) { dragEnded(); };
  // A cancelled touch ends the drag like a lifted finger, so scrolling content glides on.
  listener_->onTouchCancelled = listener_->onTouchEnded;
  addTouchListener(listener_);
}

void ScrollView::engineStep(float dt) {
  if (dragging_) return;
  float y = inner_->getPositionY(), lo = minY();
  if (velocity_ != 0) {
    y += velocity_ * dt;
    // Exponential decay depends on elapsed time, not on frame count: after 0.25 seconds about 37
    // percent of the speed is left. Below 5, or past either end, the glide stops.
    velocity_ *= std::exp(-4 * dt);
    if (std::fabs(velocity_) < 5 || y > 0 || y < lo) velocity_ = 0;
    if (!bounce_) y = std::clamp(y, lo, 0.0f);
  }
  // Bounce back into range.
  float target = std::clamp(y, lo, 0.0f);
  if (target != y) {
    // Covers part of the remaining distance per step, 60 percent at dt 0.05; the cap at 1 prevents
    // overshooting after a long frame. The snap below half a unit ends the approach, which would
    // otherwise only creep closer.
    y += (target - y) * std::min(1.0f, dt * 12);
    if (std::fabs(target - y) < 0.5f) y = target;
  }
  if (y != inner_->getPositionY()) inner_->setPosition({0, y});
}

}  // namespace eng
