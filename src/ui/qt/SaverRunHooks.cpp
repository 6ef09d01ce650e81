/*
 * Holds one process-wide SaverRunHooks: SetSaverRunHooks replaces it whole, and
 * CurrentSaverRunHooks reads it, empty until set.
 */
#include "ui/qt/SaverRunHooks.h"

#include <utility>

namespace quarlo {
namespace {

SaverRunHooks& Hooks() {
  // Function-local static, so it is built on first use, before any set or read.
  static SaverRunHooks hooks;
  return hooks;
}

}  // namespace

void SetSaverRunHooks(SaverRunHooks hooks) { Hooks() = std::move(hooks); }

const SaverRunHooks& CurrentSaverRunHooks() { return Hooks(); }

}  // namespace quarlo
