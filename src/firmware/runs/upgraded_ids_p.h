#pragma once
// The already-upgraded list of a firmware upgrade run: every unit written
// during the run (and every unit whose failed write is not retried), in
// insertion order, duplicates allowed. The DFU agent's flash procedure adds
// to it, the DFU agent skips listed units of the connection pool, the
// firmware manager entry reads it to skip, wait and summarise, and empties it
// when it is destroyed. Process-wide; every function takes the list's own
// lock only for its access, so callers never hold it while calling out.

#include <cstdint>
#include <vector>

namespace JOX {

/// Appends the ID.
void addUpgradedId(std::uint32_t elementId);
/// True when the ID is listed.
bool isAlreadyUpgraded(std::uint32_t elementId);
/// A copy of the list, in list order.
std::vector<std::uint32_t> getUpgradedIds();
/// Removes every occurrence of the ID.
void removeUpgradedId(std::uint32_t elementId);
/// Empties the list.
void clearUpgradedIds();

} // namespace JOX
