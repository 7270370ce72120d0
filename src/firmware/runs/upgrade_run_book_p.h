#pragma once

#include "agents/iupgrade_book_p.h"

namespace JOX {

/// The book of this process's upgrade runs: results go to
/// `UpgradeResultRegistry`, units written to the already-upgraded list
/// (`runs/upgraded_ids_p.h`). Lives for the whole process; any thread.
IUpgradeBook& processUpgradeBook();

} // namespace JOX
