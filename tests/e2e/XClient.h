// The test's own X client, as another program on the display: windows it makes, maps, resizes,
// unmaps and destroys, which live as long as it does. Each request is done when its call returns.
#pragma once

#include <cstdint>
#include <string>

#include "Harness.h"

struct xcb_screen_t;

namespace quarlo::e2e {

struct Box {
  std::int16_t x = 0;
  std::int16_t y = 0;
  std::uint16_t width = 0;
  std::uint16_t height = 0;
};

enum class WindowKind {
  Inherited,  // the parent's depth and visual
  TrueColor24,
  TrueColor32,
  DirectColor24,
  InputOnly,
};

class XClient {
 public:
  explicit XClient(const std::string& display);

  [[nodiscard]] bool Connected() const;
  [[nodiscard]] xcb_connection_t* Connection() const { return m_connection.get(); }

  // White where it can be drawn, so that black drawing shows; parent 0 is the root. Not mapped.
  std::uint32_t Create(const Box& box, WindowKind kind = WindowKind::Inherited,
                       std::uint32_t parent = 0);
  void Map(std::uint32_t window);
  void Unmap(std::uint32_t window);
  // Outside any window manager's control, as menus and tooltips are; before Map.
  void SetOverrideRedirect(std::uint32_t window);
  // To the bottom of its siblings, as a taskbar's "minimise" or a rogue program might.
  void Lower(std::uint32_t window);
  void Destroy(std::uint32_t window);
  void Resize(std::uint32_t window, std::uint32_t width, std::uint32_t height);
  // Lets go of any keyboard or pointer grab of this client.
  void Ungrab() const;
  // A round trip: the server has done everything asked before.
  void Sync() const;

 private:
  [[nodiscard]] std::uint32_t FindVisual(std::uint8_t depth, std::uint8_t visual_class) const;

  XConnection m_connection;
  xcb_screen_t* m_screen = nullptr;
};

}  // namespace quarlo::e2e
