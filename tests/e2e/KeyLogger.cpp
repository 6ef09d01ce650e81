// Another program for the lock tests: a window that takes the keyboard focus and prints each key
// press it receives, so that a test sees whether keys reached anyone but the saver.
// Prints "window <id>" once it has the focus, then "key <keycode>" per key press; runs until killed
// or until the X connection ends.
#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

using Event = std::unique_ptr<xcb_generic_event_t, decltype(&std::free)>;

}  // namespace

int main() {
  int screen_number = 0;
  xcb_connection_t* c = xcb_connect(nullptr, &screen_number);
  if (xcb_connection_has_error(c) != 0) {
    std::fprintf(stderr, "key logger: no display\n");
    return 1;
  }
  xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(c));
  for (int i = 0; i < screen_number; ++i) xcb_screen_next(&screens);
  const xcb_screen_t& screen = *screens.data;

  const xcb_window_t window = xcb_generate_id(c);
  const std::uint32_t values[] = {screen.white_pixel, XCB_EVENT_MASK_KEY_PRESS |
                                                          XCB_EVENT_MASK_EXPOSURE |
                                                          XCB_EVENT_MASK_STRUCTURE_NOTIFY};
  xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen.root, 20, 20, 200, 100, 0,
                    XCB_WINDOW_CLASS_INPUT_OUTPUT, screen.root_visual,
                    XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);
  xcb_map_window(c, window);
  xcb_flush(c);

  for (Event event(xcb_wait_for_event(c), &std::free); event; event.reset(xcb_wait_for_event(c))) {
    switch (event->response_type & 0x7F) {
      case XCB_MAP_NOTIFY:
        xcb_set_input_focus(c, XCB_INPUT_FOCUS_POINTER_ROOT, window, XCB_CURRENT_TIME);
        std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));  // done
        std::printf("window %u\n", window);
        std::fflush(stdout);
        break;
      case XCB_KEY_PRESS:
        std::printf("key %u\n",
                    reinterpret_cast<const xcb_key_press_event_t*>(event.get())->detail);
        std::fflush(stdout);
        break;
      default:
        break;
    }
  }
  xcb_disconnect(c);
  return 0;
}
