// Preloaded into the saver by the lock tests: makes its event handlers throw, once each, so that a
// test sees what a locked run does with an error that nothing inside the handler caught. Throws in
// the first activation of the saver window, in the 20th tick of its frame timer and at the first
// key "x".
#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QObject>
#include <QTimer>
#include <QWidget>
#include <stdexcept>

namespace {

constexpr int kTimer1Interval = 35;  // the saver window's frame timer

bool InSaverWindow(const QObject* object) {
  for (; object != nullptr; object = object->parent()) {
    if (const auto* widget = qobject_cast<const QWidget*>(object);
        widget != nullptr && widget->windowTitle() == QStringLiteral("Form1")) {
      return true;
    }
  }
  return false;
}

class HandlerFaults final : public QObject {
 public:
  bool eventFilter(QObject* watched, QEvent* event) override {
    switch (event->type()) {
      case QEvent::WindowActivate:
        if (!m_activation && InSaverWindow(watched)) {
          m_activation = true;
          throw std::runtime_error("test fault in the activation handler");
        }
        break;
      case QEvent::Timer:
        if (const auto* timer = qobject_cast<QTimer*>(watched);
            timer != nullptr && timer->interval() == kTimer1Interval && ++m_ticks == 20) {
          throw std::runtime_error("test fault in the timer handler");
        }
        break;
      case QEvent::KeyPress:
        if (!m_key && InSaverWindow(watched) &&
            static_cast<QKeyEvent*>(event)->text() == QStringLiteral("x")) {
          m_key = true;
          throw std::runtime_error("test fault in the input handler");
        }
        break;
      default:
        break;
    }
    return false;
  }

 private:
  bool m_activation = false;
  bool m_key = false;
  int m_ticks = 0;
};

void InstallHandlerFaults() { qApp->installEventFilter(new HandlerFaults); }

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(InstallHandlerFaults)
