#include "platform/qt/BlankCursor.h"

#include <QCursor>
#include <QGuiApplication>

#include "platform/Cursor.h"

namespace quarlo {

BlankCursorWhileHidden::BlankCursorWhileHidden() {
  SetCursorVisibilityHandler([this](bool visible) { Show(visible); });
  Show(CursorCounter() >= 0);
}

BlankCursorWhileHidden::~BlankCursorWhileHidden() {
  SetCursorVisibilityHandler({});
  Show(true);
}

void BlankCursorWhileHidden::Show(bool visible) {
  if (visible == !m_blank) return;
  m_blank = !visible;
  // An override cursor covers every window of the program, the ones made later included.
  if (m_blank) {
    QGuiApplication::setOverrideCursor(QCursor(Qt::BlankCursor));
  } else {
    QGuiApplication::restoreOverrideCursor();
  }
}

}  // namespace quarlo
