#pragma once

#include <core/file/upgrade_marker.h>

namespace JOX {

/// True while VexoManager runs a firmware upgrade: the marker
/// ("tmp/VexoUpgradeOngoing", `upgradeMarkerPath()`) exists and the program
/// it names still runs. A marker left by a program that ended is removed.
bool upgradeMarkerExists();

} // namespace JOX
