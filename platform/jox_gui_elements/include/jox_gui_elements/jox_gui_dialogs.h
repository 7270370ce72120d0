#pragma once

#include <memory>

namespace JOX {

struct PresetSaveAsResult;

/// The plug-ins' dialogs of the outside GUI elements library.
class JOXGUIDialogs {
public:
    /// Window names of the save-as dialog's fields (for tests and scripts).
    static constexpr const char* NameField = "presetName";
    static constexpr const char* CategoryField = "presetCategory";
    static constexpr const char* AuthorField = "presetAuthor";
    static constexpr const char* NotesField = "presetNotes";

    /// Shows the modal save-as dialog (`info` false) or the preset info
    /// dialog (`info` true): name and category prefilled with the current
    /// ones, the category offering the preset library's existing category
    /// folders of `pluginFolder`, author and notes. Blocks until it closes.
    /// Returns the four texts on OK, empty when the user cancels, when no wx
    /// application runs (logged) or when a text argument is null. `parent`
    /// is a native window handle or null. UI thread.
    static std::shared_ptr<PresetSaveAsResult> openPresetSaveAsDialog(const char* name, const char* category,
                                                                      const char* pluginFolder, bool info,
                                                                      void* parent);
};

} // namespace JOX
