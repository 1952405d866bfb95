// The component model's settings flags.
#include "model/ModelSettings.h"

#include <atomic>

namespace {
std::atomic<bool> g_savePositionsAsBytes{false};
std::atomic<bool> g_displayExactFloats{false};
}  // namespace

namespace wb {
bool SavePositionsAsBytes() { return g_savePositionsAsBytes.load(std::memory_order_relaxed); }
void SetSavePositionsAsBytes(bool on) { g_savePositionsAsBytes.store(on, std::memory_order_relaxed); }
bool DisplayExactFloats() { return g_displayExactFloats.load(std::memory_order_relaxed); }
void SetDisplayExactFloats(bool on) { g_displayExactFloats.store(on, std::memory_order_relaxed); }
}  // namespace wb
