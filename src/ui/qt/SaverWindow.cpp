#include "ui/qt/SaverWindow.h"

#include <QApplication>
#include <QEventLoop>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <cstdio>
#include <memory>
#include <vector>

#include "platform/qt/BlankCursor.h"
#include "ui/qt/SaverFormWidget.h"
#include "ui/qt/ScreenCover.h"

namespace quarlo {
namespace {

// A guarded run's windows live inside the guard's window, whose stacking keeps them on top.
void PlaceInside(QWidget& widget, QWindow* container) {
  if (container == nullptr) return;
  widget.winId();
  widget.windowHandle()->setParent(container);
}

// Black covers on every screen that the saver window does not cover, redone whenever a screen is
// switched on or off, moves or changes its size during the run.
class ScreenCovers {
 public:
  ScreenCovers(SaverFormWidget& form, QWindow* container) : m_form(form), m_container(container) {
    m_redo.setSingleShot(true);
    m_redo.setInterval(0);  // once the screen list has settled
    QObject::connect(&m_redo, &QTimer::timeout, [this] { Redo(); });
    QObject::connect(qApp, &QGuiApplication::screenAdded, &m_redo, [this](QScreen* screen) {
      Watch(*screen);
      m_redo.start();
    });
    QObject::connect(qApp, &QGuiApplication::screenRemoved, &m_redo, [this] { m_redo.start(); });
    QObject::connect(qApp, &QGuiApplication::primaryScreenChanged, &m_redo,
                     [this] { m_redo.start(); });
    for (QScreen* screen : QGuiApplication::screens()) Watch(*screen);
  }

  void Redo() {
    const QRect saver = m_form.geometry();
    std::size_t used = 0;
    for (QScreen* screen : QGuiApplication::screens()) {
      if (saver.contains(screen->geometry())) continue;
      if (used == m_covers.size()) {
        m_covers.push_back(std::make_unique<ScreenCoverWidget>(m_form));
        PlaceInside(*m_covers.back(), m_container);
      }
      m_covers[used++]->Cover(*screen);
    }
    m_covers.resize(used);  // destroys the covers of screens that are gone
  }

 private:
  void Watch(QScreen& screen) {
    QObject::connect(&screen, &QScreen::geometryChanged, &m_redo, [this] { m_redo.start(); });
  }

  SaverFormWidget& m_form;
  QWindow* m_container;
  QTimer m_redo;
  std::vector<std::unique_ptr<ScreenCoverWidget>> m_covers;
};

}  // namespace

int RunSaverWindow(Scene& scene, TSaverMode saver_mode, const std::optional<GuardLink>& guard,
                   PasswordPlatform platform) {
  // Declared first, so that the normal cursor is back whatever ends the run.
  const BlankCursorWhileHidden cursor;
  QEventLoop loop;
  const std::unique_ptr<QWindow> container(
      guard ? QWindow::fromWinId(static_cast<WId>(guard->window)) : nullptr);
  SaverFormWidget form(
      scene, saver_mode, [&loop] { loop.quit(); }, std::move(platform));
  PlaceInside(form, container.get());
  std::unique_ptr<GuardedInput> input;
  if (guard) input = std::make_unique<GuardedInput>(*guard, form);
  ScreenCovers covers(form, container.get());
  form.StartRun();
  covers.Redo();
  // The covers came last; the saver window keeps the keyboard focus.
  if (!form.Embedded()) form.activateWindow();
  if (!form.Closed()) loop.exec();
  if (input) input->SendClose();
  return 0;
}

}  // namespace quarlo
