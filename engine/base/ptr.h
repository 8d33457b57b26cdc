// Ownership: nodes and actions are reference counted (std::shared_ptr) and a node owns its
// children. Game code keeps raw, non-owning pointers to children it created, or a Handle
// when the node may be gone by the time it is used (a late timer, a global).
//
//   eng::Handle<eng::Sprite> hand = sprite;   // does not keep it alive
//   if (auto* s = hand.get()) s->setVisible(false);  // null once the sprite is freed
#pragma once
#include <memory>

namespace eng {

template <class T>
using Ptr = std::shared_ptr<T>;

template <class T>
class Handle {
 public:
  Handle() = default;
  Handle(std::nullptr_t) {}
  template <class U>
  Handle(const Ptr<U>& p) : weak_(p) {}
  template <class U>
  Handle(U* raw) {
    if (raw) weak_ = std::static_pointer_cast<T>(raw->shared_from_this());
  }
  T* get() const { return weak_.lock().get(); }
  T* operator->() const { return get(); }
  explicit operator bool() const { return !weak_.expired(); }

 private:
  std::weak_ptr<T> weak_;
};

}  // namespace eng
