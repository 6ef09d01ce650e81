// The full-screen saver window's handler logic (TForm1): creation, first activation, the frame
// tick, the input rules and the password check, over a host that stands for the window system.
#pragma once

#include <cstdint>

#include "juggle/Scene.h"
#include "ui/PasswordCheck.h"
#include "ui/SaverHost.h"
#include "ui/SaverMode.h"

namespace quarlo {

class TForm1 {
 public:
  TForm1(Scene& scene, TSaverMode saver_mode, SaverHost& host, PasswordPlatform platform = {});

  // Image1 as high as the screen, the pointer recorded, the settings loaded, the scene computed.
  void FormCreate();
  // Hides the cursor and starts the juggle, the first time only: later activations (the password
  // dialog giving the keyboard back) neither restart the juggle nor hide the cursor again.
  void FormActivate();
  void Timer1Timer();
  // The movement rule; the coordinates are the form's own.
  void FormMouseMove(std::int32_t x, std::int32_t y);
  // The same rule in Image1's coordinates, compared with the same recorded position.
  void Image1MouseMove(std::int32_t x, std::int32_t y);
  // Any key that produces a character; the key itself does not matter.
  void FormKeyPress();
  void FormClose();
  // Ends the run, unless a password is in force and the password component does not confirm it.
  void GetPassword();

  [[nodiscard]] bool Activated() const { return m_activated; }

  std::int32_t LastMouseX = 0;
  std::int32_t LastMouseY = 0;
  std::int32_t MovesToIgnore = 0;

 private:
  void MouseMove(std::int32_t x, std::int32_t y);

  Scene& m_scene;
  TSaverMode m_saver_mode;
  SaverHost& m_host;
  PasswordPlatform m_platform;
  bool m_activated = false;
};

// Delivers a move at a point of the form to the control under it, in that control's coordinates,
// as the platform does: Image1 over the frame bitmap, the form in the margins.
void DeliverMouseMove(TForm1& form, const Scene& scene, TPoint form_point);

}  // namespace quarlo
