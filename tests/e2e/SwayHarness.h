// Whole-program test bed for Wayland: a private headless sway (pixman renderer) run as an
// unprivileged user, wtype for keys, a virtual pointer of ours for motion and grim for pictures.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Harness.h"

namespace quarlo::e2e {

// Each headless output is this size, placed left to right in name order.
inline constexpr std::int32_t kSwayOutputWidth = 1024;
inline constexpr std::int32_t kSwayOutputHeight = 768;

class Sway {
 public:
  enum class Release {
    Bookworm,  // Debian 12's sway 1.7: layer shell, no session lock
    Trixie,    // Debian 13's sway 1.10 from the tree that scripts/setup-sway-trixie.sh makes
  };

  // outputs of kSwayOutputWidth x kSwayOutputHeight pixels at the given buffer scale.
  Sway(Release release, int outputs, int scale = 1);
  ~Sway();
  Sway(const Sway&) = delete;
  Sway& operator=(const Sway&) = delete;

  // Whether this release can be run here at all (the Debian 13 tree is there).
  [[nodiscard]] static bool Available(Release release);
  [[nodiscard]] bool Ok() const { return m_ok; }
  // An environment for clients of this sway (XDG_RUNTIME_DIR, WAYLAND_DISPLAY), plus more.
  [[nodiscard]] std::map<std::string, std::string> Env(
      std::map<std::string, std::string> more = {}) const;

  // One output's pixels, through grim; an empty image when grim failed.
  [[nodiscard]] Image Grab(const std::string& output) const;
  // wtype -s 50: text typed, or a named key pressed.
  bool Type(const std::string& text) const;
  bool Key(const std::string& key_name) const;
  // Moves the pointer through points of the whole output layout (logical units), 100 ms apart.
  bool Move(const std::vector<std::pair<int, int>>& points) const;
  // A sway command through its IPC socket (swaymsg).
  bool Command(const std::string& command) const;
  // How many outputs sway has now; with a scale, how many of them have that scale.
  [[nodiscard]] int Outputs(int scale = 0) const;

 private:
  TempDir m_files;
  std::filesystem::path m_runtime;
  std::string m_socket;
  int m_layout_outputs = 1;
  int m_scale = 1;
  std::unique_ptr<Process> m_sway;
  bool m_ok = false;
};

}  // namespace quarlo::e2e
