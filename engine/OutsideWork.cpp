/*
 * Counts the COutsideWork objects alive in the process: one atomic, raised by the constructor and
 * lowered by the destructor on whatever thread.
 */
#include "engine/OutsideWork.h"

#include <atomic>

namespace wb {

namespace {
std::atomic<int> g_inFlight{0};
}  // namespace

COutsideWork::COutsideWork() { g_inFlight.fetch_add(1); }
COutsideWork::~COutsideWork() { g_inFlight.fetch_sub(1); }
int COutsideWork::InFlight() { return g_inFlight.load(); }

}  // namespace wb
