#include "ui/qt/ScreenCover.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

#include "platform/qt/DevicePixels.h"
#include "ui/qt/SaverFormWidget.h"

namespace quarlo {

ScreenCoverWidget::ScreenCoverWidget(SaverFormWidget& form)
    : QWidget(nullptr, SaverWindowFlags()), m_form(form) {
  setWindowTitle(QStringLiteral("Quarlo"));
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAttribute(Qt::WA_NoSystemBackground);
  setMouseTracking(true);
  // The saver window keeps the keyboard focus.
  setFocusPolicy(Qt::NoFocus);
}

void ScreenCoverWidget::Cover(QScreen& screen) {
  m_screen = &screen;
  setScreen(&screen);
  setGeometry(screen.geometry());
  show();
  raise();
}

bool ScreenCoverWidget::event(QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    m_form.CoverKeyPress(*static_cast<QKeyEvent*>(event));
    return true;
  }
  return QWidget::event(event);
}

void ScreenCoverWidget::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  for (const QRect& rect : event->region()) painter.fillRect(rect, Qt::black);
}

void ScreenCoverWidget::mouseMoveEvent(QMouseEvent* event) {
  if (m_screen == nullptr) return;  // its screen is going away; the covers are redone soon
  const QPoint local = ToDevicePoint(event->position(), devicePixelRatio());
  QPoint primary_corner;
  if (const QScreen* primary = QGuiApplication::primaryScreen()) {
    primary_corner = DeviceGeometry(*primary).topLeft();
  }
  m_form.CoverMouseMove(DeviceGeometry(*m_screen).topLeft() - primary_corner + local);
}

void ScreenCoverWidget::closeEvent(QCloseEvent* event) {
  // Only the run's end removes a cover, by destroying it; a request is input for the check.
  event->ignore();
  m_form.CloseRequest();
}

}  // namespace quarlo
