/*
 * One process-wide flag, off at the start, is read and written with relaxed order because it
 * publishes no other data.
 */
#include "platform/core/journal.h"

#include "platform/core/testing.h"

#include <atomic>

namespace {

std::atomic<bool> g_bKept { false };

} // namespace

namespace platform {

bool JournalsKept() { return g_bKept.load(std::memory_order_relaxed); }

} // namespace platform

namespace platform::testing {

void KeepJournals(bool bKeep) { g_bKept.store(bKeep, std::memory_order_relaxed); }

} // namespace platform::testing
