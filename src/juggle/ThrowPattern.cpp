#include "juggle/ThrowPattern.h"

#include <algorithm>
#include <cassert>

#include "platform/Random.h"

namespace quarlo {

std::int32_t FirstChoice(const Scene& scene) {
  // With one frame per beat a 1 would have no frame to fly in.
  return scene.BeatFrames == 1 ? 2 : 1;
}

void PlaceThrow(Scene& scene, std::int32_t x) {
  std::string& state = scene.JuggleState;
  const auto landing = static_cast<std::size_t>(x);
  assert(landing < state.size() && state[landing] == '0');
  state[landing] = '1';
  scene.LastThrow = x;
  // One beat on: the current beat drops out and a free one comes in at the far end.
  std::copy(state.begin() + 1, state.end(), state.begin());
  state.back() = '0';
}

void GetNextThrow(Scene& scene) {
  const std::string& state = scene.JuggleState;
  assert(state.size() >= 2 && state[0] == '1');
  std::int32_t x = FirstChoice(scene);
  while (state[static_cast<std::size_t>(x)] == '1') {
    // Half the positions are always free, so this ends after two draws on average.
    x = Random(scene.MaxThrow + 1);
  }
  PlaceThrow(scene, x);
}

}  // namespace quarlo
