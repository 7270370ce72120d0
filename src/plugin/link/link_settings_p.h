#pragma once
// Settings of the unit link read from the shared configuration.

namespace JOX::link {

/// "core/memory-sync" is 1; a failed read is logged and leaves it off.
bool memorySyncEnabled();

} // namespace JOX::link
