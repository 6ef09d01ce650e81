// The input grab against a real X server: two clients, one holding the keyboard and the pointer.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <thread>

#include "Harness.h"
#include "XClient.h"
#include "platform/PasswordFlag.h"
#include "platform/x11/InputGrab.h"

namespace quarlo::e2e {
namespace {

namespace fs = std::filesystem;

// One client with one window of its own, mapped or not.
class Client {
 public:
  Client(const std::string& display, bool mapped) : m_client(display) {
    if (!m_client.Connected()) return;
    m_window = m_client.Create({0, 0, 100, 100});
    if (mapped) m_client.Map(m_window);
  }

  [[nodiscard]] xcb_connection_t* Connection() const { return m_client.Connection(); }
  [[nodiscard]] xcb_window_t Window() const { return m_window; }
  void Ungrab() const { m_client.Ungrab(); }

 private:
  XClient m_client;
  xcb_window_t m_window = XCB_WINDOW_NONE;
};

TEST(InputGrab, HoldsKeyboardAndPointerAgainstOtherClientsUntilDestroyed) {
  const XServer server;
  ASSERT_TRUE(server.Ok());
  const Client saver(server.Display(), true);
  const Client other(server.Display(), true);
  {
    const InputGrab grab(saver.Connection(), saver.Window());
    EXPECT_TRUE(grab.KeyboardHeld());
    EXPECT_TRUE(grab.PointerHeld());
    EXPECT_EQ(TryGrabKeyboard(other.Connection(), other.Window()), GrabResult::HeldByAnother);
    EXPECT_EQ(TryGrabPointer(other.Connection(), other.Window()), GrabResult::HeldByAnother);
  }
  EXPECT_EQ(TryGrabKeyboard(other.Connection(), other.Window()), GrabResult::Grabbed);
  EXPECT_EQ(TryGrabPointer(other.Connection(), other.Window()), GrabResult::Grabbed);
}

TEST(InputGrab, SaysWhatItLacksWhileAnotherClientKeepsItsGrabAndTakesItWhenFree) {
  const XServer server;
  ASSERT_TRUE(server.Ok());
  const Client saver(server.Display(), true);
  const Client other(server.Display(), true);
  ASSERT_EQ(TryGrabKeyboard(other.Connection(), other.Window()), GrabResult::Grabbed);
  InputGrab grab(saver.Connection(), saver.Window());
  EXPECT_FALSE(grab.KeyboardHeld());
  EXPECT_TRUE(grab.PointerHeld());
  EXPECT_FALSE(grab.Held());
  EXPECT_EQ(grab.Missing(), "the keyboard (another program holds it)");
  EXPECT_FALSE(grab.TryAgain());

  other.Ungrab();
  EXPECT_TRUE(grab.TryAgain());
  EXPECT_TRUE(grab.Held());
  EXPECT_EQ(grab.Missing(), "");
  EXPECT_EQ(TryGrabKeyboard(other.Connection(), other.Window()), GrabResult::HeldByAnother);
}

TEST(InputGrab, WaitsForAShortGrabOfAnotherClientToEnd) {
  const XServer server;
  ASSERT_TRUE(server.Ok());
  const Client saver(server.Display(), true);
  const Client other(server.Display(), true);
  ASSERT_EQ(TryGrabKeyboard(other.Connection(), other.Window()), GrabResult::Grabbed);
  ASSERT_EQ(TryGrabPointer(other.Connection(), other.Window()), GrabResult::Grabbed);
  std::thread release([&] {
    std::this_thread::sleep_for(100ms);
    other.Ungrab();
  });
  EXPECT_EQ(GrabKeyboard(saver.Connection(), saver.Window(), InputGrab::kPatience),
            GrabResult::Grabbed);
  EXPECT_EQ(GrabPointer(saver.Connection(), saver.Window(), InputGrab::kPatience),
            GrabResult::Grabbed);
  release.join();
}

TEST(InputGrab, AWindowNotOnTheScreenCannotHoldTheInput) {
  const XServer server;
  ASSERT_TRUE(server.Ok());
  const Client hidden(server.Display(), false);
  EXPECT_EQ(TryGrabKeyboard(hidden.Connection(), hidden.Window()), GrabResult::NotViewable);
  EXPECT_EQ(TryGrabPointer(hidden.Connection(), hidden.Window()), GrabResult::NotViewable);
  EXPECT_EQ(TryGrabKeyboard(nullptr, hidden.Window()), GrabResult::Failed);
  const InputGrab grab(hidden.Connection(), hidden.Window());
  EXPECT_EQ(grab.Missing(),
            "the keyboard (the window is not on the screen) and the pointer (the window is not on "
            "the screen)");
}

TEST(InputGrab, ARunIsLockedOnlyWhileTheFlagIsANonZeroDword) {
  const XServer server;
  ASSERT_TRUE(server.Ok());
  const Client saver(server.Display(), true);
  const TempDir config;
  const char* old = std::getenv("XDG_CONFIG_HOME");
  const std::string old_value = old != nullptr ? old : "";
  setenv("XDG_CONFIG_HOME", config.Path().c_str(), 1);
  const struct {
    const char* value;  // nullptr: no registry file
    bool locked;
  } kRows[] = {
      {"dword:00000001", true}, {"dword:ffffffff", true},   {"dword:00000000", false},
      {"\"1\"", false},         {"hex:01,00,00,00", false}, {nullptr, false},
  };
  for (const auto& row : kRows) {
    const std::string name = row.value != nullptr ? row.value : "no file";
    const fs::path file = config.Path() / "quarlo" / "user.reg";
    fs::remove(file);
    if (row.value != nullptr) {
      fs::create_directories(file.parent_path());
      std::ofstream(file) << "REGEDIT4\n\n[Control Panel\\Desktop]\n\"ScreenSaveUsePassword\"="
                          << row.value << "\n";
    }
    const auto grab = GrabInputWhileLocked(saver.Connection(), saver.Window());
    EXPECT_EQ(grab != nullptr, row.locked) << name;
    EXPECT_EQ(PasswordInForce(), row.locked) << name;
    if (grab) {
      EXPECT_TRUE(grab->Held()) << name;
    }
  }
  if (old != nullptr) {
    setenv("XDG_CONFIG_HOME", old_value.c_str(), 1);
  } else {
    unsetenv("XDG_CONFIG_HOME");
  }
}

}  // namespace
}  // namespace quarlo::e2e
