// Ownership of what xcb hands out (replies, events, errors), which the caller frees with free().
#pragma once

#include <cstdlib>
#include <memory>

namespace quarlo {

struct XcbFree {
  void operator()(void* p) const { std::free(p); }
};
template <typename T>
using XcbOwned = std::unique_ptr<T, XcbFree>;

}  // namespace quarlo
