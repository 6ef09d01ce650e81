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

  // CreateSemaphoreA (initial count 0, maximum 1); never waits on it. AlreadyRunning when the name
  // existed (the handle is closed again at once), Unavailable when no semaphore could be made.
  LockResult Acquire();
  // Gives the handle back; once no process holds one, the name is free again.
  void Close();
  [[nodiscard]] bool Held() const { return m_handle != nullptr; }

 private:
  std::string m_name;
  OwnedHandle m_handle;
};

}  // namespace quarlo
