/*
 * Holds the X screen for the lock with one connection, a full-screen black override-redirect
 * window with a blank cursor, and keyboard and pointer grabs. Connect opens the display and
 * subscribes to the root's structure events, and HoldInput takes the first grabs on the root.
 * Cover creates the window when there is none or the old one is gone, maps it and runs Keep. Keep
 * restores mapping, stacking and both grabs, and marks the window destroyed when its attributes
 * can no longer be read. NeedsKeep tells the caller which events call for a Keep, and Release
 * gives everything back.
 */
#include "shell/x11/GuardScreen.h"

#include <cstring>

#include "platform/x11/XcbOwned.h"

namespace quarlo {
namespace {

// Structure, visibility, focus and leave events let NeedsKeep notice the window being unmapped,
// covered or losing a grab; key, button and motion events are the input that is passed on.
constexpr std::uint32_t kWindowEvents =
    XCB_EVENT_MASK_VISIBILITY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY |
    XCB_EVENT_MASK_FOCUS_CHANGE | XCB_EVENT_MASK_LEAVE_WINDOW | XCB_EVENT_MASK_KEY_PRESS |
    XCB_EVENT_MASK_KEY_RELEASE | XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE |
    XCB_EVENT_MASK_POINTER_MOTION;

// Empty only when both grabs were had; each failure adds its own clause, joined by " and " when
// both failed.
std::string MissingInput(GrabResult keyboard, GrabResult pointer) {
  std::string missing;
  if (keyboard != GrabResult::Grabbed) missing = "the keyboard (" + Describe(keyboard) + ")";
  if (pointer != GrabResult::Grabbed) {
    if (!missing.empty()) missing += " and ";
    missing += "the pointer (" + Describe(pointer) + ")";
  }
  return missing;
}

void SetText(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property,
             const char* text, std::size_t size) {
  // With format 8 the size counts bytes, so the whole buffer, including any embedded null, is
  // stored.
  xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, property, XCB_ATOM_STRING, 8,
                      static_cast<std::uint32_t>(size), text);
}

}  // namespace

std::unique_ptr<GuardScreen> GuardScreen::Connect(std::string& reason) {
  std::unique_ptr<GuardScreen> screen(new GuardScreen());
  int number = 0;
  // A null display name means the DISPLAY variable is used; number receives the screen that it
  // names.
  screen->m_connection = xcb_connect(nullptr, &number);
  if (xcb_connection_has_error(screen->m_connection) != 0) {
    reason = "cannot open the X display";
    // On failure xcb_connect returns an error connection rather than null, and that connection
    // still has to be disconnected.
    xcb_disconnect(screen->m_connection);
    screen->m_connection = nullptr;
    return nullptr;
  }
  xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(screen->m_connection));
  for (; it.rem > 0 && number > 0; --number) xcb_screen_next(&it);
  screen->m_screen = it.data;
  if (screen->m_screen == nullptr) {
    reason = "the X display has no such screen";
    return nullptr;
  }
  // Hears of every top-level window that maps or moves, and of the root's own size.
  const std::uint32_t root_events =
      XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
  // The root's events arrive as configure, map, unmap, circulate and reparent notifications, which
  // NeedsKeep sorts.
  xcb_change_window_attributes(screen->m_connection, screen->m_screen->root, XCB_CW_EVENT_MASK,
                               &root_events);
  // An invisible pointer over the black: the juggle's windows set their own.
  const xcb_pixmap_t pixmap = xcb_generate_id(screen->m_connection);
  xcb_create_pixmap(screen->m_connection, 1, pixmap, screen->m_screen->root, 1, 1);
  screen->m_blank_cursor = xcb_generate_id(screen->m_connection);
  xcb_create_cursor(screen->m_connection, screen->m_blank_cursor, pixmap, pixmap, 0, 0, 0, 0, 0, 0,
                    0, 0);
  // The pixmap is needed only while the cursor is made, so it is freed right away.
  xcb_free_pixmap(screen->m_connection, pixmap);
  return screen;
}

GuardScreen::~GuardScreen() {
  if (m_connection != nullptr) xcb_disconnect(m_connection);
}

// Both grabs are tried even when the keyboard fails, so the returned reason can name both.
std::string GuardScreen::HoldInput(std::chrono::milliseconds patience) {
  const xcb_window_t root = m_screen->root;
  const GrabResult keyboard = GrabKeyboard(m_connection, root, patience);
  const GrabResult pointer = GrabPointer(m_connection, root, patience);
  return MissingInput(keyboard, pointer);
}

void GuardScreen::CreateWindow() {
  // A fresh id each time, because the old one may belong to a window that the server destroyed.
  m_window = xcb_generate_id(m_connection);
  m_destroyed = false;
  // The values follow the order of the mask bits: background pixel, override-redirect, event mask,
  // cursor. Override-redirect keeps window managers from reparenting or moving the window.
  const std::uint32_t values[] = {m_screen->black_pixel, 1, kWindowEvents, m_blank_cursor};
  xcb_create_window(
      m_connection, XCB_COPY_FROM_PARENT, m_window, m_screen->root, 0, 0, m_screen->width_in_pixels,
      m_screen->height_in_pixels, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, m_screen->root_visual,
      XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK | XCB_CW_CURSOR, values);
  constexpr char kName[] = "quarlo";
  // Two null-terminated strings, instance then class, as WM_CLASS expects; sizeof keeps the final
  // null that strlen would drop.
  constexpr char kClass[] = "quarlo\0Quarlo";
  SetText(m_connection, m_window, XCB_ATOM_WM_NAME, kName, std::strlen(kName));
  SetText(m_connection, m_window, XCB_ATOM_WM_CLASS, kClass, sizeof kClass);
}

void GuardScreen::Cover() {
  // A destroyed window's id is stale, so a new window is made; otherwise the existing one is
  // simply mapped again.
  if (m_window == XCB_WINDOW_NONE || m_destroyed) CreateWindow();
  xcb_map_window(m_connection, m_window);
  (void)Keep();
}

std::string GuardScreen::Keep() {
  // All four asked at once: one round trip, as this runs every second for the whole lock.
  const auto attributes_cookie = xcb_get_window_attributes(m_connection, m_window);
  const auto tree_cookie = xcb_query_tree(m_connection, m_screen->root);
  // Grabbing again while this client already holds the grab succeeds and renews it, so this costs
  // nothing when nothing has changed.
  const auto keyboard_cookie = xcb_grab_keyboard(m_connection, 1, m_window, XCB_CURRENT_TIME,
                                                 XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
  const auto pointer_cookie =
      xcb_grab_pointer(m_connection, 1, m_window, kGrabPointerEvents, XCB_GRAB_MODE_ASYNC,
                       XCB_GRAB_MODE_ASYNC, XCB_WINDOW_NONE, XCB_CURSOR_NONE, XCB_CURRENT_TIME);
  // Replies are read only after all four requests have gone out; a null attributes reply is taken
  // to mean that the window no longer exists.
  const XcbOwned<xcb_get_window_attributes_reply_t> attributes(
      xcb_get_window_attributes_reply(m_connection, attributes_cookie, nullptr));
  const XcbOwned<xcb_query_tree_reply_t> tree(
      xcb_query_tree_reply(m_connection, tree_cookie, nullptr));
  const XcbOwned<xcb_grab_keyboard_reply_t> keyboard_reply(
      xcb_grab_keyboard_reply(m_connection, keyboard_cookie, nullptr));
  const XcbOwned<xcb_grab_pointer_reply_t> pointer_reply(
      xcb_grab_pointer_reply(m_connection, pointer_cookie, nullptr));
  if (!attributes) {
    m_destroyed = true;
    return "the lock's window (destroyed by another program)";
  }
  GrabResult keyboard =
      keyboard_reply ? FromGrabStatus(keyboard_reply->status) : GrabResult::Failed;
  GrabResult pointer = pointer_reply ? FromGrabStatus(pointer_reply->status) : GrabResult::Failed;
  // An unmapped window is mapped again; the grabs above then fail with NotViewable, which is
  // handled below.
  if (attributes->map_state == XCB_MAP_STATE_UNMAPPED) xcb_map_window(m_connection, m_window);
  const int count = tree ? xcb_query_tree_children_length(tree.get()) : 0;
  // The query lists children from bottom to top, so a lock window that is not last is covered and
  // is raised. An empty or failed tree also raises it.
  if (count == 0 || xcb_query_tree_children(tree.get())[count - 1] != m_window) {
    const std::uint32_t above = XCB_STACK_MODE_ABOVE;
    xcb_configure_window(m_connection, m_window, XCB_CONFIG_WINDOW_STACK_MODE, &above);
  }
  // A window just mapped again is viewable once the server has done the map.
  if (keyboard == GrabResult::NotViewable || pointer == GrabResult::NotViewable) {
    // Retried over four retry intervals, which gives the server time to finish the map above.
    keyboard = GrabKeyboard(m_connection, m_window, kGrabRetryInterval * 4);
    pointer = GrabPointer(m_connection, m_window, kGrabRetryInterval * 4);
  }
  return MissingInput(keyboard, pointer);
}

// True for events after which the window's place or the grabs may need restoring, so that the
// caller runs Keep; only a root resize is acted on here.
bool GuardScreen::NeedsKeep(const xcb_generic_event_t& event) {
  switch (event.response_type & 0x7FU) {
    case XCB_CONFIGURE_NOTIFY: {
      const auto& configure = reinterpret_cast<const xcb_configure_notify_event_t&>(event);
      // A ConfigureNotify from any other window also asks for a Keep, since that window may now
      // sit above the lock.
      if (configure.window == m_screen->root) {
        // The root changed its size (a monitor came or went): cover all of it again.
        m_screen->width_in_pixels = configure.width;
        m_screen->height_in_pixels = configure.height;
        const std::uint32_t size[] = {configure.width, configure.height};
        xcb_configure_window(m_connection, m_window,
                             XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, size);
      }
      return true;
    }
    case XCB_DESTROY_NOTIFY:
      // Only marks the window as gone; a later Cover makes a new one.
      if (reinterpret_cast<const xcb_destroy_notify_event_t&>(event).window == m_window) {
        m_destroyed = true;
      }
      return true;
    case XCB_VISIBILITY_NOTIFY:
      // Any partial or full obscuring asks for a Keep, which raises the window again.
      return reinterpret_cast<const xcb_visibility_notify_event_t&>(event).state !=
             XCB_VISIBILITY_UNOBSCURED;
    case XCB_FOCUS_OUT:
      // The keyboard grab ended (its window went away, or a grab was let go).
      return reinterpret_cast<const xcb_focus_out_event_t&>(event).mode == XCB_NOTIFY_MODE_UNGRAB;
    case XCB_LEAVE_NOTIFY:
      return reinterpret_cast<const xcb_leave_notify_event_t&>(event).mode ==
             XCB_NOTIFY_MODE_UNGRAB;
    case XCB_MAP_NOTIFY:
    case XCB_UNMAP_NOTIFY:
    case XCB_CIRCULATE_NOTIFY:
    case XCB_REPARENT_NOTIFY:
      return true;
    default:
      return false;
  }
}

void GuardScreen::Release() {
  xcb_ungrab_keyboard(m_connection, XCB_CURRENT_TIME);
  xcb_ungrab_pointer(m_connection, XCB_CURRENT_TIME);
  // A window already destroyed is not destroyed a second time.
  if (m_window != XCB_WINDOW_NONE && !m_destroyed) xcb_destroy_window(m_connection, m_window);
  // Reset so that a later Cover would create a new window.
  m_window = XCB_WINDOW_NONE;
  // A round trip: the screen is free once this returns.
  std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
}

}  // namespace quarlo
