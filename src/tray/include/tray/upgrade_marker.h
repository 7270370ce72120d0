#pragma once

#include <string>

namespace JOX {

/// "tmp/VexoUpgradeOngoing" below the data folder: VexoManager holds it while
/// a firmware upgrade runs; only its existence counts. Empty when the data
/// folder cannot be named.
std::string upgradeMarkerPath();
/// True while the marker exists.
bool upgradeMarkerExists();

} // namespace JOX
