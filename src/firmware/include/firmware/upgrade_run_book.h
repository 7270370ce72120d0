#pragma once

#include <firmware/iupgrade_book.h>

namespace JOX {

/// The book of this process's upgrade runs: results go to
/// `UpgradeResultRegistry`, units written to the already-upgraded list
/// (`upgraded_ids.h`). Lives for the whole process; any thread.
IUpgradeBook& processUpgradeBook();

} // namespace JOX
