// The input grab against a real X server: two clients, one holding the keyboard and the pointer.
#include <gtest/gtest.h>

#include <thread>

#include "Harness.h"
#include "XClient.h"
#include "platform/x11/InputGrab.h"

namespace quarlo::e2e {
namespace {

// Long enough for another client's short grab to end.
constexpr std::chrono::milliseconds kGrabPatience{1000};

// One client with one window of its own, mapped or not.
class Client {
 public:
  // When the connection fails no window is made and m_window stays XCB_WINDOW_NONE; the 100x100
  // window is mapped only when asked.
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

// One client taking both grabs makes the other's attempts report HeldByAnother, and after Ungrab
// the same attempts succeed.
TEST(InputGrab, HoldsKeyboardAndPointerAgainstOtherClientsUntilLetGo) {
  const XServer server;
  ASSERT_TRUE(server.Ok());
  const Client saver(server.Display(), true);
  const Client other(server.Display(), true);
  ASSERT_EQ(TryGrabKeyboard(saver.Connection(), saver.Window()), GrabResult::Grabbed);
  ASSERT_EQ(TryGrabPointer(saver.Connection(), saver.Window()), GrabResult::Grabbed);
  EXPECT_EQ(TryGrabKeyboard(other.Connection(), other.Window()), GrabResult::HeldByAnother);
  EXPECT_EQ(TryGrabPointer(other.Connection(), other.Window()), GrabResult::HeldByAnother);
  saver.Ungrab();
  EXPECT_EQ(TryGrabKeyboard(other.Connection(), other.Window()), GrabResult::Grabbed);
  EXPECT_EQ(TryGrabPointer(other.Connection(), other.Window()), GrabResult::Grabbed);
}

TEST(InputGrab, WaitsForAShortGrabOfAnotherClientToEnd) {
  const XServer server;
  ASSERT_TRUE(server.Ok());
  const Client saver(server.Display(), true);
  const Client other(server.Display(), true);
  ASSERT_EQ(TryGrabKeyboard(other.Connection(), other.Window()), GrabResult::Grabbed);
  ASSERT_EQ(TryGrabPointer(other.Connection(), other.Window()), GrabResult::Grabbed);
  // Releases the other client's grabs after 100ms, well inside kGrabPatience, so the grabs below
  // succeed only by waiting. The thread holds other by reference and is joined before other goes
  // out of scope.
  std::thread release([&] {
    std::this_thread::sleep_for(100ms);
    other.Ungrab();
  });
  EXPECT_EQ(GrabKeyboard(saver.Connection(), saver.Window(), kGrabPatience), GrabResult::Grabbed);
  EXPECT_EQ(GrabPointer(saver.Connection(), saver.Window(), kGrabPatience), GrabResult::Grabbed);
  release.join();
}

TEST(InputGrab, AWindowNotOnTheScreenCannotHoldTheInput) {
  const XServer server;
  ASSERT_TRUE(server.Ok());
  // Left unmapped, so its window is not viewable.
  const Client hidden(server.Display(), false);
  EXPECT_EQ(TryGrabKeyboard(hidden.Connection(), hidden.Window()), GrabResult::NotViewable);
  EXPECT_EQ(TryGrabPointer(hidden.Connection(), hidden.Window()), GrabResult::NotViewable);
  // A null connection gives Failed, with no server to answer.
  EXPECT_EQ(TryGrabKeyboard(nullptr, hidden.Window()), GrabResult::Failed);
  EXPECT_EQ(Describe(GrabResult::NotViewable), "the window is not on the screen");
}

}  // namespace
}  // namespace quarlo::e2e
