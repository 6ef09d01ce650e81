/*
 * Implements TForm1's handlers over a SaverHost. FormCreate records the pointer, loads the
 * settings and sizes the scene to the primary screen; the first FormActivate hides the cursor and
 * starts the juggle, after which each Timer1Timer advances one frame. Mouse moves (routed by
 * DeliverMouseMove to the form's or Image1's coordinates) and key presses lead to GetPassword.
 * GetPassword closes at once outside smRun and otherwise asks PasswordCheckCloses.
 */
#include "ui/SaverForm.h"

#include <cstdlib>
#include <utility>

#include "juggle/Juggle.h"
#include "juggle/SceneScale.h"
#include "ui/Settings.h"

namespace quarlo {
namespace {

// A move counts only when the pointer is at least this far from the recorded position on both axes.
constexpr std::int32_t kMoveThreshold = 3;
// Moves ignored after a check that let the run go on.
constexpr std::int32_t kMovesIgnoredAfterCheck = 5;

}  // namespace

TForm1::TForm1(Scene& scene, TSaverMode saver_mode, SaverHost& host, PasswordPlatform platform)
    : m_scene(scene), m_saver_mode(saver_mode), m_host(host), m_platform(std::move(platform)) {}

void TForm1::FormCreate() {
  MovesToIgnore = 0;
  const std::int32_t image_height = m_host.PrimaryScreenSize().Height;
  LastMouseX = m_host.CursorPos().X;
  LastMouseY = m_host.CursorPos().Y;
  LoadSettings(m_scene);  // brings a hand-edited number of cubes into 1..1000
  ComputeScene(m_scene, m_host.PrimaryScreenSize().Width, image_height);
}

void TForm1::FormActivate() {
  if (m_activated) return;
  m_activated = true;
  m_host.ShowCursor(false);
  InitializeJuggle(m_scene);
}

void TForm1::Timer1Timer() { ProcessNextFrame(m_scene); }

void TForm1::FormMouseMove(std::int32_t x, std::int32_t y) { MouseMove(x, y); }

void TForm1::Image1MouseMove(std::int32_t x, std::int32_t y) { MouseMove(x, y); }

void TForm1::MouseMove(std::int32_t x, std::int32_t y) {
  if (MovesToIgnore > 0) {
    --MovesToIgnore;
    return;
  }
  // A recorded position of (-1, -1) counts as none: the move becomes the reference and does not
  // end the run.
  if (LastMouseX == -1 && LastMouseY == -1) {
    LastMouseX = x;
    LastMouseY = y;
    return;
  }
  // Both axes must move at least kMoveThreshold; from (100, 100) to (110, 101) is ignored and not
  // recorded.
  if (std::abs(x - LastMouseX) < kMoveThreshold) return;
  if (std::abs(y - LastMouseY) < kMoveThreshold) return;
  LastMouseX = x;
  LastMouseY = y;
  GetPassword();
}

void TForm1::FormKeyPress() { GetPassword(); }

void TForm1::FormClose() { m_host.ShowCursor(true); }

void TForm1::GetPassword() {
  // Outside smRun any input ends the window without a check.
  if (m_saver_mode != smRun) {
    m_host.Close();
    return;
  }
  // Set before the check, so the first moves after a check that keeps the run going are dropped.
  MovesToIgnore = kMovesIgnoredAfterCheck;
  const bool close_now = PasswordCheckCloses(
      m_host.Handle(), [this](bool show) { m_host.ShowCursor(show); }, m_platform);
  if (close_now) m_host.Close();
}

void DeliverMouseMove(TForm1& form, const Scene& scene, TPoint form_point) {
  // The frame bitmap's area in form coordinates; Right and Bottom are excluded below.
  const TRect image = {scene.ImageLeft, 0, scene.ImageLeft + scene.FrameBitmap.Width(),
                       scene.FrameBitmap.Height()};
  const bool over_image = form_point.X >= image.Left && form_point.X < image.Right &&
                          form_point.Y >= image.Top && form_point.Y < image.Bottom;
  if (over_image) {
    form.Image1MouseMove(form_point.X - image.Left, form_point.Y - image.Top);
  } else {
    form.FormMouseMove(form_point.X, form_point.Y);
  }
}

}  // namespace quarlo
