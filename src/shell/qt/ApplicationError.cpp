#include "shell/qt/ApplicationError.h"

#include <QApplication>
#include <QMessageBox>
#include <cstdio>
#include <memory>

#include "platform/x11/Display.h"

namespace quarlo {

void ShowApplicationError(const std::string& message) {
  std::fprintf(stderr, "quarlo: %s\n", message.c_str());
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

}  // namespace quarlo
