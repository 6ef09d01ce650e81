// The display mode's own X connection: the root window to draw into, and for --window a top-level
// window of its own whose q, Esc and close button end the run. Drawing goes through ForeignWindow.
#pragma once

#include <cstdint>
#include <memory>

struct xcb_connection_t;

namespace quarlo {

class HackDisplay {
 public:
  // Connects to $DISPLAY; Connected() says whether that worked.
  HackDisplay();
  ~HackDisplay();
  HackDisplay(const HackDisplay&) = delete;
  HackDisplay& operator=(const HackDisplay&) = delete;

  [[nodiscard]] bool Connected() const;
  [[nodiscard]] std::uint32_t RootWindow() const;
  // Makes and maps a black window named "Quarlo" of the given size; returns its id once the
  // server has it, so that another connection can use it at once.
  std::uint32_t CreateWindow(std::uint16_t width, std::uint16_t height);
  // Handles the events waiting; true once q, Esc or the window manager's close has been seen, or
  // the connection broke.
  [[nodiscard]] bool QuitRequested();

 private:
  struct Disconnect {
    void operator()(xcb_connection_t* connection) const;
  };

  std::unique_ptr<xcb_connection_t, Disconnect> m_connection;
  std::uint32_t m_root = 0;
  std::uint32_t m_window = 0;
  std::uint32_t m_wm_protocols = 0;
  std::uint32_t m_wm_delete_window = 0;
  bool m_quit = false;
};

}  // namespace quarlo
