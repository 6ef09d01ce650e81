#include "platform/win32/Semaphore.h"

#include <utility>

namespace quarlo {

SaverSemaphore::SaverSemaphore(std::string name) : m_name(std::move(name)) {}

namespace {

constexpr DWORD kRetryMs = 20;

// A preview's semaphore keeps the count it was made with; taken and given back at once, a test
// that leaves it as it was.
bool HeldByPreview(HANDLE semaphore) {
  if (::WaitForSingleObject(semaphore, 0) != WAIT_OBJECT_0) return false;
  ::ReleaseSemaphore(semaphore, 1, nullptr);
  return true;
}

}  // namespace

LockResult SaverSemaphore::Acquire(bool preview) {
  Close();
  OwnedHandle handle(::CreateSemaphoreA(nullptr, preview ? 1 : 0, 1, m_name.c_str()));
  const DWORD error = ::GetLastError();
  if (handle == nullptr) return LockResult::Unavailable;
  if (error == ERROR_ALREADY_EXISTS) return LockResult::AlreadyRunning;
  m_handle = std::move(handle);
  return LockResult::Acquired;
}

LockResult SaverSemaphore::AcquireAfterPreview(DWORD patience_ms) {
  const ULONGLONG deadline = ::GetTickCount64() + patience_ms;
  for (;;) {
    Close();
    OwnedHandle handle(::CreateSemaphoreA(nullptr, 0, 1, m_name.c_str()));
    const DWORD error = ::GetLastError();
    if (handle == nullptr) return LockResult::Unavailable;
    if (error != ERROR_ALREADY_EXISTS) {
      m_handle = std::move(handle);
      return LockResult::Acquired;
    }
    if (!HeldByPreview(handle.get()) || ::GetTickCount64() >= deadline) {
      return LockResult::AlreadyRunning;
    }
    handle.reset();  // the name goes with the preview's last handle, not while this one is open
    ::Sleep(kRetryMs);
  }
}

void SaverSemaphore::Close() { m_handle.reset(); }

}  // namespace quarlo
