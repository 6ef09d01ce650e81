// The scene values and the per-frame cube states as one-line JSON, for tests and curious users.
#pragma once

#include <string>

#include "juggle/Scene.h"

namespace quarlo {

[[nodiscard]] std::string SceneJson(const Scene& scene);
[[nodiscard]] std::string TraceJson(const Scene& scene, long long frame);

}  // namespace quarlo
