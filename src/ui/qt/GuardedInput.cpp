#include "ui/qt/GuardedInput.h"

#include <string.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>
#include <cstdio>
#include <cstdlib>

#include "ui/qt/SaverFormWidget.h"

namespace quarlo {
namespace {

constexpr int kAliveInterval = 1000;  // milliseconds; the guard waits several times as long

// The keys a dialog acts on by their name; every other key by the character it types.
int QtKey(std::uint32_t keysym) {
  switch (keysym) {
    case 0xff0d:
      return Qt::Key_Return;
    case 0xff8d:
      return Qt::Key_Enter;
    case 0xff1b:
      return Qt::Key_Escape;
    case 0xff08:
      return Qt::Key_Backspace;
    case 0xff09:
      return Qt::Key_Tab;
    case 0xfe20:
      return Qt::Key_Backtab;
    case 0xffff:
      return Qt::Key_Delete;
    case 0xff50:
      return Qt::Key_Home;
    case 0xff57:
      return Qt::Key_End;
    case 0xff51:
      return Qt::Key_Left;
    case 0xff52:
      return Qt::Key_Up;
    case 0xff53:
      return Qt::Key_Right;
    case 0xff54:
      return Qt::Key_Down;
    default:
      break;
  }
  // Latin-1 keysyms are their characters; Qt names letters by their capitals.
  if (keysym >= 0x20 && keysym <= 0x7e) {
    const auto c = static_cast<unsigned char>(keysym);
    return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c;
  }
  return Qt::Key_unknown;
}

Qt::KeyboardModifiers QtModifiers(std::uint32_t modifiers) {
  Qt::KeyboardModifiers result;
  if ((modifiers & kLockShift) != 0) result |= Qt::ShiftModifier;
  if ((modifiers & kLockControl) != 0) result |= Qt::ControlModifier;
  if ((modifiers & kLockAlt) != 0) result |= Qt::AltModifier;
  return result;
}

void WipeText(QString& text) {
  if (!text.isEmpty())
    explicit_bzero(static_cast<void*>(text.data()),
                   sizeof(QChar) * static_cast<std::size_t>(text.size()));
  text.clear();
}

}  // namespace

GuardedInput::GuardedInput(const GuardLink& link, SaverFormWidget& form)
    : m_channel(link.channel),
      m_form(form),
      m_notifier(static_cast<qintptr>(link.channel), QSocketNotifier::Read) {
  connect(&m_notifier, &QSocketNotifier::activated, this, [this] { Read(); });
  m_alive.setInterval(kAliveInterval);
  connect(&m_alive, &QTimer::timeout, this, [this] {
    SendLockMessage(m_channel, LockMessage{LockMessageKind::kAlive, 0, 0, 0, 0, {}});
  });
  m_alive.start();
}

void GuardedInput::SendClose() {
  SendLockMessage(m_channel, LockMessage{LockMessageKind::kClose, 0, 0, 0, 0, {}});
}

void GuardedInput::Read() {
  LockMessage message;
  while (true) {
    const ReceiveStatus status = ReceiveLockMessage(m_channel, message);
    if (status == ReceiveStatus::kNothing) return;
    if (status != ReceiveStatus::kMessage) {
      // The guard is gone, and its window with ours in it: nothing is left to show.
      std::fprintf(stderr, "quarlo: the lock's guard has gone; ending\n");
      std::_Exit(1);
    }
    switch (message.kind) {
      case LockMessageKind::kKey:
        Key(message);
        break;
      case LockMessageKind::kMotion:
        Motion(message);
        break;
      case LockMessageKind::kButton:
        Button(message);
        break;
      default:
        break;
    }
    WipeLockMessage(message);
  }
}

void GuardedInput::Key(const LockMessage& message) {
  QString text = QString::fromUtf8(message.text.data());
  QKeyEvent event(QEvent::KeyPress, QtKey(message.keysym), QtModifiers(message.modifiers), text);
  if (QWidget* dialog = QApplication::activeModalWidget()) {
    QWidget* target = dialog->focusWidget() != nullptr ? dialog->focusWidget() : dialog;
    QApplication::sendEvent(target, &event);
  } else {
    // Through the application, as a key from the window system: a handler's error is reported
    // there and the run goes on.
    QApplication::sendEvent(&m_form, &event);
  }
  WipeText(text);
}

void GuardedInput::Motion(const LockMessage& message) {
  // While the dialog is up the saver window gets no input, as under any modal dialog.
  if (QApplication::activeModalWidget() == nullptr) {
    m_form.LockedMouseMove(QPoint(message.x, message.y));
  }
}

void GuardedInput::Button(const LockMessage& message) {
  // Left clicks count only on the dialog's buttons: the saver window has no use for them, and a
  // middle click would paste into the password field.
  QWidget* dialog = QApplication::activeModalWidget();
  if (dialog == nullptr || message.keysym != 1) return;
  const QPoint global = QPoint(message.x, message.y) / dialog->devicePixelRatio();
  const QPoint in_dialog = dialog->mapFromGlobal(global);
  if (!dialog->rect().contains(in_dialog)) return;
  QWidget* target = dialog->childAt(in_dialog);
  if (target == nullptr) target = dialog;
  constexpr Qt::MouseButton button = Qt::LeftButton;
  const bool pressed = message.modifiers != 0;
  QMouseEvent event(pressed ? QEvent::MouseButtonPress : QEvent::MouseButtonRelease,
                    QPointF(target->mapFromGlobal(global)), QPointF(global), button,
                    pressed ? button : Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(target, &event);
}

}  // namespace quarlo
