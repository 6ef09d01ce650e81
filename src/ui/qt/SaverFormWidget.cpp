#include "ui/qt/SaverFormWidget.h"

#include <QBackingStore>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QRegion>
#include <QScreen>
#include <QWindow>
#include <optional>
#include <utility>
#include <vector>

#include "platform/Cursor.h"
#include "platform/qt/DevicePixels.h"
#include "platform/qt/PixelCopy.h"
#include "ui/FrameDamage.h"

namespace quarlo {
bool ProducesCharacter(const QKeyEvent& event) { return !event.text().isEmpty(); }

Qt::WindowFlags SaverWindowFlags() {
  return Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
         Qt::X11BypassWindowManagerHint;
}

SaverFormWidget::SaverFormWidget(Scene& scene, TSaverMode saver_mode, std::function<void()> closed,
                                 PasswordPlatform platform)
    : QWidget(nullptr, SaverWindowFlags()),
      m_scene(scene),
      m_form(scene, saver_mode, *this, std::move(platform)),
      m_closed_callback(std::move(closed)) {
  setWindowTitle(QStringLiteral("Form1"));
  // Every pixel is painted here: black margins and the frame bitmap.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAttribute(Qt::WA_NoSystemBackground);
  setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);

  m_form.FormCreate();
  WrapFrameBitmap();
  m_timer.setInterval(kTimer1Interval);
  connect(&m_timer, &QTimer::timeout, this, [this] { Tick(); });
}

void SaverFormWidget::WrapFrameBitmap() {
  const TBitmap& bitmap = std::as_const(m_scene.FrameBitmap);
  m_image = QImage();
  if (bitmap.Width() > 0 && bitmap.Height() > 0) {
    m_image = QImage(reinterpret_cast<const uchar*>(bitmap.Scanline(0)), bitmap.Width(),
                     bitmap.Height(), qsizetype{bitmap.Width()} * 4, QImage::Format_RGB32);
  }
}

void SaverFormWidget::StartRun() {
  if (QScreen* primary = QGuiApplication::primaryScreen()) {
    setScreen(primary);
    setGeometry(primary->geometry());
  }
  show();
  raise();
  // Bypassing the window manager, the window takes the keyboard focus itself; inside a lock's
  // window the guard holds the keyboard and passes it on instead.
  if (!Embedded()) activateWindow();
  setFocus();
  // Each frame's rectangles go to the server on Qt's own connection, in order with its painting,
  // without the expose, paint and backing-store flush that an update costs per frame.
  if (auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()) {
    m_presenter = std::make_unique<FramePresenter>(x11->connection(),
                                                   static_cast<std::uint32_t>(winId()), false);
    if (m_presenter->Status() != PresenterStatus::Ready) m_presenter.reset();
  }
  // The frame bitmap in memory the server reads from: a frame's rectangles go without a copy.
  if (m_presenter) {
    TBitmap& bitmap = m_scene.FrameBitmap;
    std::shared_ptr<PixelMemory> memory = m_presenter->FrameMemory(bitmap.Width(), bitmap.Height());
    if (memory && bitmap.UseMemory(std::move(memory))) WrapFrameBitmap();
  }
  m_timer.start();
}

bool SaverFormWidget::event(QEvent* event) {
  switch (event->type()) {
    case QEvent::WindowActivate:
      Activate();
      break;
    case QEvent::KeyPress:
      // Straight to the key rule: no Tab focus moves, no shortcuts.
      KeyPress(*static_cast<QKeyEvent*>(event));
      return true;
    default:
      break;
  }
  return QWidget::event(event);
}

void SaverFormWidget::paintEvent(QPaintEvent* event) {
  const qreal ratio = devicePixelRatio();
  const QRect image = ImageRect();
  // Before the juggle starts the bitmap is not yet cleared; the image shows black until then.
  const bool show_image = m_form.Activated() && !m_image.isNull();
  // The frame goes straight into the window's backing store when its pixels are like ours.
  QImage* store = nullptr;
  if (QBackingStore* backing_store = backingStore()) {
    store = dynamic_cast<QImage*>(backing_store->paintDevice());
  }
  std::optional<QPainter> painter;
  const auto paint = [&]() -> QPainter& {
    if (!painter) {
      painter.emplace(this);
      // Device pixels: one bitmap pixel on one screen pixel, copied, never scaled.
      painter->setWorldTransform(QTransform::fromScale(1 / ratio, 1 / ratio));
    }
    return *painter;
  };
  for (const QRect& logical : event->region()) {
    const QRect device = CoveringDeviceRect(logical, ratio);
    const QRect part = show_image ? device.intersected(image) : QRect();
    for (const QRect& margin : QRegion(device).subtracted(part))
      paint().fillRect(margin, Qt::black);
    if (part.isEmpty()) continue;
    const QRect source = part.translated(-image.topLeft());
    if (store == nullptr || !CopyPixels(*store, part.topLeft(), m_image, source)) {
      paint().drawImage(part.topLeft(), m_image, source);
    }
  }
}

void SaverFormWidget::mouseMoveEvent(QMouseEvent* event) {
  if (m_closed) return;  // input still queued when the run ended
  // The form covers the primary screen from its corner: its device pixels are screen pixels.
  const QPoint at = ToDevicePoint(event->position(), devicePixelRatio());
  DeliverMouseMove(m_form, m_scene, {at.x(), at.y()});
}

void SaverFormWidget::CoverMouseMove(QPoint screen_point) {
  if (!m_closed) m_form.FormMouseMove(screen_point.x(), screen_point.y());
}

void SaverFormWidget::LockedMouseMove(QPoint root_point) {
  if (m_closed) return;
  QRect primary;
  if (const QScreen* screen = QGuiApplication::primaryScreen()) primary = DeviceGeometry(*screen);
  const QPoint at = root_point - primary.topLeft();
  if (primary.contains(root_point)) {
    DeliverMouseMove(m_form, m_scene, {at.x(), at.y()});
  } else {
    m_form.FormMouseMove(at.x(), at.y());
  }
}

void SaverFormWidget::CoverKeyPress(const QKeyEvent& event) { KeyPress(event); }

void SaverFormWidget::KeyPress(const QKeyEvent& event) {
  if (!m_closed && ProducesCharacter(event)) m_form.FormKeyPress();
}

void SaverFormWidget::closeEvent(QCloseEvent* event) {
  if (!m_closing) {
    event->ignore();
    CloseRequest();
    return;
  }
  event->accept();
  if (m_closed) return;
  m_closed = true;
  m_timer.stop();
  m_form.FormClose();
  if (m_closed_callback) m_closed_callback();
}

void SaverFormWidget::CloseRequest() {
  // Queued: the check's dialog runs its own loop, which a close handler should not.
  QTimer::singleShot(0, this, [this] {
    if (!m_closed) m_form.FormKeyPress();
  });
}

void SaverFormWidget::EndRun() { Close(); }

void SaverFormWidget::Close() {
  m_closing = true;
  close();
}

bool SaverFormWidget::Embedded() const {
  return windowHandle() != nullptr && windowHandle()->parent() != nullptr;
}

std::uint64_t SaverFormWidget::Handle() const { return static_cast<std::uint64_t>(winId()); }

ScreenSize SaverFormWidget::PrimaryScreenSize() const {
  const QScreen* primary = QGuiApplication::primaryScreen();
  if (primary == nullptr) return {};
  const QRect device = DeviceGeometry(*primary);
  return {device.width(), device.height()};
}

TPoint SaverFormWidget::CursorPos() const {
  const QPoint at = PointerOnPrimary();
  return {at.x(), at.y()};
}

int SaverFormWidget::ShowCursor(bool show) { return quarlo::ShowCursor(show); }

void SaverFormWidget::Activate() {
  const bool first = !m_form.Activated();
  m_form.FormActivate();  // ignores all but the first activation
  if (!first) return;
  // The juggle has cleared and drawn the whole frame.
  (void)m_scene.FrameBitmap.Canvas().TakeChangedRect();
  update(CoveringLogicalRect(ImageRect(), devicePixelRatio()));
}

void SaverFormWidget::Tick() {
  if (m_presenter) m_presenter->Settle();  // the server has read the last frame's pixels
  // A window the system never activates (no keyboard focus to be had) juggles all the same.
  if (!m_form.Activated()) Activate();
  // Only what the step erases around each cube and draws there: one rectangle around all cubes
  // would be most of the image.
  const std::vector<TRect> damage = StepAndDamage(m_scene, [this] { m_form.Timer1Timer(); });
  if (damage.empty()) return;

  if (m_presenter) {
    for (const TRect& rect : damage) {
      m_presenter->Put(m_scene.FrameBitmap, rect, m_scene.ImageLeft + rect.Left, rect.Top);
    }
    m_presenter->Flush();
    return;
  }
  const qreal ratio = devicePixelRatio();
  QRegion logical;
  for (const TRect& rect : damage) {
    logical += CoveringLogicalRect(
        QRect(m_scene.ImageLeft + rect.Left, rect.Top, rect.Width(), rect.Height()), ratio);
  }
  update(logical);
}

QRect SaverFormWidget::ImageRect() const {
  return {m_scene.ImageLeft, 0, m_scene.FrameBitmap.Width(), m_scene.FrameBitmap.Height()};
}

}  // namespace quarlo
