// A run inside a lock's guard: the guard holds the keyboard and the pointer and passes them on
// over its channel; here they become the saver window's input, or the password dialog's while it
// is up. The guard hears "alive" every second and "close" once the password check ends the run.
#pragma once

#include <QObject>
#include <QSocketNotifier>
#include <QTimer>
#include <cstdint>

#include "platform/posix/LockChannel.h"

namespace quarlo {

class SaverFormWidget;

// Where a guarded run comes from: the guard's channel and its window, which holds every window of
// the run inside it so that the guard's stacking keeps them on top.
struct GuardLink {
  int channel = -1;
  std::uint64_t window = 0;
};

class GuardedInput final : public QObject {
 public:
  GuardedInput(const GuardLink& link, SaverFormWidget& form);
  // The password check ended the run: tells the guard, before the process exits cleanly.
  void SendClose();

 private:
  void Read();
  void Key(const LockMessage& message);
  void Motion(const LockMessage& message);
  void Button(const LockMessage& message);

  int m_channel;
  SaverFormWidget& m_form;
  QSocketNotifier m_notifier;
  QTimer m_alive;
};

}  // namespace quarlo
