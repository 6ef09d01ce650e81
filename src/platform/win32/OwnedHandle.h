// Kernel handles that close themselves, so that every way out of a routine gives them back.
#pragma once

#include <windows.h>

#include <memory>

namespace quarlo {

struct HandleCloser {
  void operator()(HANDLE handle) const { ::CloseHandle(handle); }
};
// Holds nullptr, never INVALID_HANDLE_VALUE: see Owned().
using OwnedHandle = std::unique_ptr<void, HandleCloser>;

// CreateFileA returns INVALID_HANDLE_VALUE on failure, most others nullptr; both become empty.
[[nodiscard]] inline OwnedHandle Owned(HANDLE handle) {
  return OwnedHandle(handle == INVALID_HANDLE_VALUE ? nullptr : handle);
}

}  // namespace quarlo
