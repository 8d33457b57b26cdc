// Records that may go unread for a long time (a window left running, a runner that never
// dumps) keep a bounded tail: past `max` items the oldest half goes, counted in `dropped`.
//
//   eng::keepBounded(calls_, std::move(call), kMaxCalls, dropped_);
#pragma once
#include <cstddef>
#include <utility>

namespace eng {

template <class List, class T>
void keepBounded(List& list, T&& item, size_t max, unsigned long& dropped) {
  if (list.size() >= max) {
    size_t n = list.size() - max / 2;
    list.erase(list.begin(), list.begin() + static_cast<std::ptrdiff_t>(n));
    dropped += n;
  }
  list.push_back(std::forward<T>(item));
}

}  // namespace eng
