#include "shell/qt/ApplicationError.h"

#include <QApplication>
#include <QMessageBox>
#include <cstdio>
#include <memory>

#include "platform/x11/Display.h"

namespace quarlo {
namespace {

// Off in a lock's child: a box there would sit under the guard's window, unseen, and take the keys.
bool g_error_boxes = true;

}  // namespace

void SetErrorBoxes(bool shown) { g_error_boxes = shown; }

void ShowApplicationError(const std::string& message) {
  std::fprintf(stderr, "quarlo: %s\n", message.c_str());
  if (!g_error_boxes) return;
  std::unique_ptr<QApplication> own_application;
  if (QApplication::instance() == nullptr) {
    if (std::string reason; !DisplayAvailable(reason)) return;
    static int argc = 1;
    static char name[] = "quarlo";
    static char* argv[] = {name, nullptr};
    own_application = std::make_unique<QApplication>(argc, argv);
  }
  QMessageBox::critical(nullptr, QStringLiteral("Application Error"),
                        QString::fromStdString(message));
}

namespace {

void ReportHandlerError(const std::string& message) {
  static bool box_up = false;
  static std::string last;
  if (box_up) {
    // A failing timer would otherwise stack a box, and a line, every tick.
    if (message != last) std::fprintf(stderr, "quarlo: %s\n", message.c_str());
    last = message;
    return;
  }
  box_up = true;
  last = message;
  ShowApplicationError(message);
  box_up = false;
}

}  // namespace

bool SaverApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (const std::exception& error) {
    ReportHandlerError(error.what());
  } catch (...) {
    ReportHandlerError("an unknown error");
  }
  return false;
}

}  // namespace quarlo
