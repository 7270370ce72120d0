#pragma once

namespace JOX {

class IParamContainer;

/// Registers the "Copy preset" (1014) and "Paste preset" (1015) commands on
/// the prototype; the product layer calls it right after building it.
void addPresetCopyPasteParameters(IParamContainer& container);

} // namespace JOX
