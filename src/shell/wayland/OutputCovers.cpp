/*
 * Keeps one black surface over each output. When a session lock is given, every wl_surface gets a
 * lock surface; otherwise it gets a layer-shell overlay anchored to all four edges. Both listeners
 * send configure to Configure, which acks it and makes a new shared-memory buffer when size or
 * scale change. It then attaches and commits that buffer, and calls the ready callback after a
 * cover's first configure. CoverAll covers the current outputs and subscribes to outputs arriving
 * and leaving. Uncover calls the gone callback before destroying a cover, and the destructor
 * destroys what remains.
 */
#include "shell/wayland/OutputCovers.h"

#include <wayland-client.h>

#include <algorithm>

#include "ext-session-lock-v1-client.h"
#include "wlr-layer-shell-unstable-v1-client.h"

namespace quarlo {
namespace {

// data is the OutputCover pointer given to add_listener; each cover lives in its own heap block,
// so that pointer stays valid as m_covers grows.
OutputCover& CoverOf(void* data) { return *static_cast<OutputCover*>(data); }

// The second entry, closed, only marks the cover; nothing here destroys it.
const zwlr_layer_surface_v1_listener kLayerListener = {
    [](void* data, zwlr_layer_surface_v1*, std::uint32_t serial, std::uint32_t width,
       std::uint32_t height) {
      CoverOf(data).owner->Configure(CoverOf(data), serial, width, height);
    },
    [](void* data, zwlr_layer_surface_v1*) { CoverOf(data).closed = true; },
};

const ext_session_lock_surface_v1_listener kLockSurfaceListener = {
    [](void* data, ext_session_lock_surface_v1*, std::uint32_t serial, std::uint32_t width,
       std::uint32_t height) {
      CoverOf(data).owner->Configure(CoverOf(data), serial, width, height);
    },
};

}  // namespace

OutputCovers::OutputCovers(WaylandClient& client, ext_session_lock_v1* lock)
    : m_client(client), m_lock(lock) {}

OutputCovers::~OutputCovers() {
  // Releases the protocol objects; the OutputCover objects go with the vector.
  for (const auto& cover : m_covers) Destroy(*cover);
}

void OutputCovers::CoverAll() {
  // The first callback covers outputs that come later; the second removes a cover when its output
  // goes.
  m_client.OnOutputs([this](WaylandOutput& output) { Cover(output); },
                     [this](WaylandOutput& output) { Uncover(output); });
  for (const auto& output : m_client.Outputs()) {
    // Outputs not yet marked done are skipped here.
    if (output->done) Cover(*output);
  }
}

// A linear search; a surface that is not one of ours gives null.
OutputCover* OutputCovers::Find(wl_surface* surface) const {
  const auto found = std::find_if(m_covers.begin(), m_covers.end(), [surface](const auto& cover) {
    return cover->surface == surface;
  });
  return found != m_covers.end() ? found->get() : nullptr;
}

void OutputCovers::Cover(WaylandOutput& output) {
  auto cover = std::make_unique<OutputCover>();
  cover->owner = this;
  cover->output = &output;
  cover->scale = output.scale;
  // Every cover has a surface; the role below decides how the compositor treats it.
  cover->surface = wl_compositor_create_surface(m_client.Compositor());
  // No commit on this path: the lock protocol's compositor sends the configure for a new lock
  // surface without one.
  if (m_lock != nullptr) {
    cover->lock_surface =
        ext_session_lock_v1_get_lock_surface(m_lock, cover->surface, output.output);
    ext_session_lock_surface_v1_add_listener(cover->lock_surface, &kLockSurfaceListener,
                                             cover.get());
  } else {
    cover->layer =
        zwlr_layer_shell_v1_get_layer_surface(m_client.LayerShell(), cover->surface, output.output,
                                              ZWLR_LAYER_SHELL_V1_LAYER_OVERLAY, "quarlo");
    zwlr_layer_surface_v1_add_listener(cover->layer, &kLayerListener, cover.get());
    // With all four edges anchored the compositor sizes the surface to the whole output.
    zwlr_layer_surface_v1_set_anchor(
        cover->layer, ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP | ZWLR_LAYER_SURFACE_V1_ANCHOR_BOTTOM |
                          ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT | ZWLR_LAYER_SURFACE_V1_ANCHOR_RIGHT);
    // Over panels too, which keep an exclusive zone for themselves otherwise.
    zwlr_layer_surface_v1_set_exclusive_zone(cover->layer, -1);
    // The overlay takes all keyboard input while it is up.
    zwlr_layer_surface_v1_set_keyboard_interactivity(
        cover->layer, ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_EXCLUSIVE);
    wl_surface_commit(cover->surface);  // asks for the first configure
  }
  m_covers.push_back(std::move(cover));
}

void OutputCovers::Uncover(WaylandOutput& output) {
  const auto gone = std::find_if(m_covers.begin(), m_covers.end(),
                                 [&output](const auto& cover) { return cover->output == &output; });
  if (gone == m_covers.end()) return;
  // Runs before destruction, so the callback can still use the cover's surface.
  if (m_gone) m_gone(**gone);
  Destroy(**gone);
  // Erasing the unique_ptr frees the OutputCover itself.
  m_covers.erase(gone);
}

void OutputCovers::Destroy(OutputCover& cover) {
  // Each role object goes before the wl_surface it was made on.
  if (cover.layer != nullptr) zwlr_layer_surface_v1_destroy(cover.layer);
  if (cover.lock_surface != nullptr) ext_session_lock_surface_v1_destroy(cover.lock_surface);
  if (cover.surface != nullptr) wl_surface_destroy(cover.surface);
  cover.black.reset();
  // Nulled so that a second Destroy does nothing.
  cover.layer = nullptr;
  cover.lock_surface = nullptr;
  cover.surface = nullptr;
}

void OutputCovers::Configure(OutputCover& cover, std::uint32_t serial, std::uint32_t width,
                             std::uint32_t height) {
  // Every configure is acked with its serial before the commit below.
  if (cover.layer != nullptr) zwlr_layer_surface_v1_ack_configure(cover.layer, serial);
  if (cover.lock_surface != nullptr) {
    ext_session_lock_surface_v1_ack_configure(cover.lock_surface, serial);
  }
  // Width stays 0 until the first configure has been handled.
  const bool first = cover.width == 0;
  const auto new_width = static_cast<std::int32_t>(width);
  const auto new_height = static_cast<std::int32_t>(height);
  // Read from the output each time, since its scale may have changed since the cover was made.
  const std::int32_t scale = cover.output->scale;
  // A buffer is made only on a change: a 1920x1080 logical size at scale 2 gets a 3840x2160 pixel
  // buffer.
  if (first || new_width != cover.width || new_height != cover.height || scale != cover.scale) {
    cover.width = new_width;
    cover.height = new_height;
    cover.scale = scale;
    // Untouched memory: black pages that cost nothing until written.
    cover.black = ShmPixels::Create(m_client.Shm(), new_width * scale, new_height * scale);
  }
  // When no buffer could be made, the surface is committed without one.
  if (cover.black != nullptr) {
    wl_surface_set_buffer_scale(cover.surface, cover.scale);
    wl_surface_attach(cover.surface, cover.black->Buffer(), 0, 0);
    // Damage is in buffer pixels, so the logical size is multiplied by the scale.
    wl_surface_damage_buffer(cover.surface, 0, 0, cover.width * cover.scale,
                             cover.height * cover.scale);
  }
  wl_surface_commit(cover.surface);
  // Called once per cover, after its first commit.
  if (first && m_ready) m_ready(cover);
}

}  // namespace quarlo
