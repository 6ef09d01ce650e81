/*
 * Switches the calling thread to a window's DPI awareness context for a scope's life. Both user32
 * entries are looked up by name once and kept in function-local statics; the constructor saves the
 * context the setter returns and the destructor sets it back. When either entry is missing or the
 * window yields no context, neither changes anything.
 */
#include "platform/win32/WindowDpi.h"

namespace quarlo {
namespace {

using GetWindowContext = DPI_AWARENESS_CONTEXT(WINAPI*)(HWND);
using SetThreadContext = DPI_AWARENESS_CONTEXT(WINAPI*)(DPI_AWARENESS_CONTEXT);

// Looked up at run time: older Windows and older headers lack them.
template <typename Function>
Function User32Entry(const char* name) {
  const HMODULE user32 = ::GetModuleHandleA("user32.dll");
  if (user32 == nullptr) return nullptr;
  return reinterpret_cast<Function>(reinterpret_cast<void*>(::GetProcAddress(user32, name)));
}

SetThreadContext SetContext() {
  static const SetThreadContext set = User32Entry<SetThreadContext>("SetThreadDpiAwarenessContext");
  return set;
}

}  // namespace

WindowDpiScope::WindowDpiScope(HWND window) {
  static const GetWindowContext get = User32Entry<GetWindowContext>("GetWindowDpiAwarenessContext");
  const SetThreadContext set = SetContext();
  if (get == nullptr || set == nullptr) return;
  const DPI_AWARENESS_CONTEXT context = get(window);
  // The setter returns the old context, or null when it fails; a null m_previous makes Switched()
  // false and the destructor do nothing.
  if (context != nullptr) m_previous = set(context);
}

WindowDpiScope::~WindowDpiScope() {
  if (m_previous != nullptr) SetContext()(m_previous);
}

}  // namespace quarlo
