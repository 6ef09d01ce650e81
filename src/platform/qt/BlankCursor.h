// The cursor's display counter made visible: while the counter is below 0, every window of the
// program shows a blank cursor.
#pragma once

namespace quarlo {

// Follows the counter from construction to destruction; afterwards the normal cursor is back,
// whatever the counter says. Needs a QGuiApplication. One at a time.
class BlankCursorWhileHidden {
 public:
  BlankCursorWhileHidden();
  ~BlankCursorWhileHidden();
  BlankCursorWhileHidden(const BlankCursorWhileHidden&) = delete;
  BlankCursorWhileHidden& operator=(const BlankCursorWhileHidden&) = delete;

 private:
  void Show(bool visible);

  bool m_blank = false;
};

}  // namespace quarlo
