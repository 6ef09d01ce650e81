// One surface over each output, black, as a layer-shell overlay for a show or as a lock surface
// for a lock, kept up as outputs come and go; the juggle goes into a subsurface of one of them.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/wayland/ShmPixels.h"
#include "platform/wayland/WaylandClient.h"

struct wl_surface;
struct wl_subsurface;
struct zwlr_layer_surface_v1;
struct ext_session_lock_v1;
struct ext_session_lock_surface_v1;

namespace quarlo {

class OutputCovers;

struct OutputCover {
  OutputCovers* owner = nullptr;
  WaylandOutput* output = nullptr;
  wl_surface* surface = nullptr;
  zwlr_layer_surface_v1* layer = nullptr;
  ext_session_lock_surface_v1* lock_surface = nullptr;
  std::int32_t width = 0;  // logical, from the last configure
  std::int32_t height = 0;
  std::int32_t scale = 1;  // the buffer scale it is drawn at
  std::shared_ptr<ShmPixels> black;
  bool closed = false;  // the compositor took the layer surface away
};

class OutputCovers {
 public:
  // lock: the session lock the surfaces belong to; null for layer-shell overlays.
  OutputCovers(WaylandClient& client, ext_session_lock_v1* lock);
  ~OutputCovers();
  OutputCovers(const OutputCovers&) = delete;
  OutputCovers& operator=(const OutputCovers&) = delete;

  // Covers every output there is and every one that comes later.
  void CoverAll();
  [[nodiscard]] const std::vector<std::unique_ptr<OutputCover>>& Covers() const { return m_covers; }
  // The cover a surface of ours belongs to, or null.
  [[nodiscard]] OutputCover* Find(wl_surface* surface) const;
  // Called after a cover's first configure, with its black buffer attached and committed.
  void OnReady(std::function<void(OutputCover&)> ready) { m_ready = std::move(ready); }
  // Called before a cover goes with its output.
  void OnGone(std::function<void(OutputCover&)> gone) { m_gone = std::move(gone); }

  // Listener callbacks; public for the C listeners only.
  void Configure(OutputCover& cover, std::uint32_t serial, std::uint32_t width,
                 std::uint32_t height);

 private:
  void Cover(WaylandOutput& output);
  void Uncover(WaylandOutput& output);
  static void Destroy(OutputCover& cover);

  WaylandClient& m_client;
  ext_session_lock_v1* m_lock;
  std::vector<std::unique_ptr<OutputCover>> m_covers;
  std::function<void(OutputCover&)> m_ready;
  std::function<void(OutputCover&)> m_gone;
};

}  // namespace quarlo
