#include "platform/win32/Semaphore.h"

#include <utility>

namespace quarlo {

SaverSemaphore::SaverSemaphore(std::string name) : m_name(std::move(name)) {}

LockResult SaverSemaphore::Acquire() {
  Close();
  OwnedHandle handle(::CreateSemaphoreA(nullptr, 0, 1, m_name.c_str()));
  const DWORD error = ::GetLastError();
  if (handle == nullptr) return LockResult::Unavailable;
  if (error == ERROR_ALREADY_EXISTS) return LockResult::AlreadyRunning;
  m_handle = std::move(handle);
  return LockResult::Acquired;
}

void SaverSemaphore::Close() { m_handle.reset(); }

}  // namespace quarlo
