// The single-instance guard on Windows: the named semaphore "QuarloSemaphore". Its existence marks
// a running saver; Windows drops it with the last handle, however the process ends.
#pragma once

#include <string>

#include "platform/InstanceLock.h"
#include "platform/win32/OwnedHandle.h"

namespace quarlo {

inline constexpr const char* kSemaphoreName = "QuarloSemaphore";

class SaverSemaphore {
 public:
  explicit SaverSemaphore(std::string name = kSemaphoreName);

  // CreateSemaphoreA (maximum 1); never waits on it. AlreadyRunning when the name existed (the
  // handle is closed again at once), Unavailable when no semaphore could be made. A preview
  // creates it with the count 1, the other modes with 0: the count says who holds it.
  LockResult Acquire(bool preview = false);
  // The same, but while a preview holds the name, tries again until it has gone or `patience`
  // has passed: the settings start a run or the setup dialog while their preview is still ending.
  LockResult AcquireAfterPreview(DWORD patience_ms);
  // Gives the handle back; once no process holds one, the name is free again.
  void Close();
  [[nodiscard]] bool Held() const { return m_handle != nullptr; }

 private:
  std::string m_name;
  OwnedHandle m_handle;
};

}  // namespace quarlo
