/*
 * Wraps one xcb connection as another client on the test's display. The constructor connects and
 * keeps the first screen, Create builds windows of several depths and visuals, and the other calls
 * change a window's state. Each call that sends a request ends with Sync, a round trip, so the
 * server has acted on it before the call returns and the test can look at the display at once.
 * m_screen is set only on a working connection, and Create and FindVisual read it, so both need
 * Connected() to be true.
 */
#include "XClient.h"

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <cstdlib>

namespace quarlo::e2e {

XClient::XClient(const std::string& display) : m_connection(xcb_connect(display.c_str(), nullptr)) {
  if (Connected()) m_screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection.get())).data;
}

bool XClient::Connected() const {
  return m_connection != nullptr && xcb_connection_has_error(m_connection.get()) == 0;
}

std::uint32_t XClient::Create(const Box& box, WindowKind kind, std::uint32_t parent) {
  xcb_connection_t* c = m_connection.get();
  const std::uint32_t id = xcb_generate_id(c);
  // Parent 0 stands for the root of the screen kept at connection time.
  if (parent == 0) parent = m_screen->root;
  switch (kind) {
    case WindowKind::InputOnly:
      // Input-only windows take depth 0 and can have no background, so no attributes are sent.
      xcb_create_window(c, 0, id, parent, box.x, box.y, box.width, box.height, 0,
                        XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
      break;
    case WindowKind::Inherited: {
      const std::uint32_t values[] = {m_screen->white_pixel};
      xcb_create_window(c, XCB_COPY_FROM_PARENT, id, parent, box.x, box.y, box.width, box.height, 0,
                        XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, XCB_CW_BACK_PIXEL,
                        values);
      break;
    }
    // A window whose depth or visual differs from its parent's needs its own colormap and an
    // explicit border pixel, or the server refuses it with a match error. So these come with the
    // background: TrueColor32 asks for depth 32 true colour, DirectColor24 for depth 24 direct
    // colour.
    default: {
      const std::uint8_t depth = kind == WindowKind::TrueColor32 ? 32 : 24;
      const std::uint8_t visual_class = kind == WindowKind::DirectColor24
                                            ? XCB_VISUAL_CLASS_DIRECT_COLOR
                                            : XCB_VISUAL_CLASS_TRUE_COLOR;
      const xcb_visualid_t visual = FindVisual(depth, visual_class);
      const std::uint32_t colormap = xcb_generate_id(c);
      xcb_create_colormap(c, XCB_COLORMAP_ALLOC_NONE, colormap, m_screen->root, visual);
      // The values follow the bit order of the mask: background, border, colormap.
      const std::uint32_t values[] = {0xFFFFFFFFu, 0, colormap};
      xcb_create_window(c, depth, id, parent, box.x, box.y, box.width, box.height, 0,
                        XCB_WINDOW_CLASS_INPUT_OUTPUT, visual,
                        XCB_CW_BACK_PIXEL | XCB_CW_BORDER_PIXEL | XCB_CW_COLORMAP, values);
    }
  }
  Sync();
  return id;
}

void XClient::Map(std::uint32_t window) {
  xcb_map_window(m_connection.get(), window);
  Sync();
}

void XClient::SetOverrideRedirect(std::uint32_t window) {
  const std::uint32_t on = 1;
  xcb_change_window_attributes(m_connection.get(), window, XCB_CW_OVERRIDE_REDIRECT, &on);
  Sync();
}

void XClient::Lower(std::uint32_t window) {
  // Below, with no sibling named, puts the window under all its siblings.
  const std::uint32_t below = XCB_STACK_MODE_BELOW;
  xcb_configure_window(m_connection.get(), window, XCB_CONFIG_WINDOW_STACK_MODE, &below);
  Sync();
}

void XClient::Unmap(std::uint32_t window) {
  xcb_unmap_window(m_connection.get(), window);
  Sync();
}

void XClient::Destroy(std::uint32_t window) {
  xcb_destroy_window(m_connection.get(), window);
  Sync();
}

void XClient::Resize(std::uint32_t window, std::uint32_t width, std::uint32_t height) {
  const std::uint32_t values[] = {width, height};
  xcb_configure_window(m_connection.get(), window,
                       XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, values);
  Sync();
}

void XClient::Ungrab() const {
  xcb_ungrab_keyboard(m_connection.get(), XCB_CURRENT_TIME);
  xcb_ungrab_pointer(m_connection.get(), XCB_CURRENT_TIME);
  Sync();
}

void XClient::Sync() const {
  // GetInputFocus has a reply, so once it arrives every earlier request has been processed; the
  // reply is freed and any error is ignored.
  std::free(xcb_get_input_focus_reply(m_connection.get(), xcb_get_input_focus(m_connection.get()),
                                      nullptr));
}

std::uint32_t XClient::FindVisual(std::uint8_t depth, std::uint8_t visual_class) const {
  for (auto d = xcb_screen_allowed_depths_iterator(m_screen); d.rem > 0; xcb_depth_next(&d)) {
    if (d.data->depth != depth) continue;
    for (auto v = xcb_depth_visuals_iterator(d.data); v.rem > 0; xcb_visualtype_next(&v)) {
      if (v.data->_class == visual_class) return v.data->visual_id;
    }
  }
  // When nothing matches, the call records a non-fatal test failure and falls back to the root
  // visual, so it still returns a value.
  ADD_FAILURE() << "no visual of depth " << int{depth} << " and class " << int{visual_class};
  return m_screen->root_visual;
}

}  // namespace quarlo::e2e
