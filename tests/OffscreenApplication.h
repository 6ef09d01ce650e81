// One Qt application object for a whole test program, on the offscreen platform so no display is
// needed; it ends before the program's static objects do, which keeps LeakSanitizer quiet.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <array>
#include <memory>

namespace quarlo {

class OffscreenApplication : public testing::Environment {
 public:
  void SetUp() override {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    m_application = std::make_unique<QApplication>(m_argc, m_argv.data());
  }
  void TearDown() override { m_application.reset(); }

 private:
  int m_argc = 1;
  char m_name[12] = "quarlo-test";
  std::array<char*, 2> m_argv = {m_name, nullptr};
  std::unique_ptr<QApplication> m_application;
};

}  // namespace quarlo
