#pragma once
// The seam to the outside dialog library's preset save-as dialog. The plug-in
// build installs the library's `JOXGUIDialogs::openPresetSaveAsDialog`; tests
// install a fake. Without one the dialog counts as cancelled.

#include <memory>

namespace JOX {

struct PresetSaveAsResult;

/// (current name, current category, plug-in folder name, info flag, parent
/// window handle) -> the four texts, or empty when the user cancelled. Blocks
/// until the dialog closes; UI thread.
using PresetSaveAsDialogFn = std::shared_ptr<PresetSaveAsResult> (*)(const char* name, const char* category,
                                                                     const char* pluginFolder, bool info,
                                                                     void* parent);

/// Installs the dialog (null: none). Any thread; takes effect for the next
/// call.
void setPresetSaveAsDialog(PresetSaveAsDialogFn dialog);
/// Opens the installed dialog; empty when none is installed (logged).
std::shared_ptr<PresetSaveAsResult> openPresetSaveAsDialog(const char* name, const char* category,
                                                           const char* pluginFolder, bool info);

} // namespace JOX
