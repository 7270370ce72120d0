#pragma once

#include <plugin_presets/preset_info.h>
#include <plugin_presets/preset_save_as_result.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace JOX {

class IParamContainer;

/// The preset text file (".jxf"): writes one from a parameter container,
/// checks whether a preset can be saved under a name and a category, and
/// reads back a file's header, channel names and parameter values.
///
/// A file lives at <data folder>/presets/<plug-in folder>/<category>/<name>.jxf
/// and holds three sections, one item per line ("KEY:value" or "index:value"):
///
///     [HEADER]
///     VERSION:1
///     NORMALIZED:YES
///     FACTORY:NO
///     VEXO_VERSION:19.0.5973
///     AUTHOR:...        (only when not empty)
///     NOTES:...         (only when not empty)
///     [CHANNELS]
///     0:name of channel 0
///     [PARAMETERS]
///     5:0.250000000000000
///
/// Lines are written with LF and read with LF or CR LF. Numbers use '.' as
/// the decimal point whatever the process locale. Each reader looks only for
/// its own section; a line beginning with '[' closes the section it is in.
///
/// Stateless: every call opens, reads or writes one file and closes it; any
/// thread may call, touching only the file it names. Failures are reported by
/// the result and logged where the reason is worth a line.
class PresetParser {
public:
    /// The characters a name or a category may not contain.
    static constexpr const char* forbiddenCharacters = "!@#$%^&*()/\\.:;\"|?><~";
    /// Files larger than this are not read.
    static constexpr std::uintmax_t maxFileSize = 16u * 1024u * 1024u;
    /// Channel indexes above this are not read.
    static constexpr std::uint32_t maxChannelIndex = 255;

    /// Writes the preset file of `container` (its current configuration's
    /// values of the preset parameters, the names of all its channels).
    /// Line breaks in author, notes and channel names are removed so that no
    /// text can add lines. The file is replaced atomically: on any failure
    /// (the save check, a write, the rename) the old file stays as it was and
    /// false is returned.
    [[nodiscard]] static bool savePreset(const std::string& name, const std::string& category,
                                         const std::string& author, const std::string& notes,
                                         const std::string& pluginFolder, const IParamContainer& container);
    /// Saves the dialog's texts after `sanitizeDialogText`; false (nothing
    /// written or logged) for an empty pointer or a missing name or category.
    [[nodiscard]] static bool savePresetAs(const std::shared_ptr<PresetSaveAsResult>& result,
                                           const std::string& pluginFolder, const IParamContainer& container);
    /// Removes every CR, LF and ':' (what the dialog's texts may not carry).
    static std::string sanitizeDialogText(const std::string& text);

    /// True when name and category contain no forbidden character (the first
    /// one found is logged), the category folder exists or could be created
    /// (one level; the plug-in folder must exist) and the preset file can be
    /// written there. Changes no existing file and creates none.
    [[nodiscard]] static bool canBeSaved(const std::string& name, const std::string& category,
                                         const std::string& pluginFolder);
    /// The index of the first forbidden character of `text`, or npos.
    static std::string::size_type firstForbiddenCharacter(const std::string& text);

    /// Fills `info` from the "[HEADER]" section (name from the file name,
    /// category from the argument); keys that are absent leave their fields
    /// as they were. True when the file holds a "[HEADER]" line.
    [[nodiscard]] static bool readHeader(const std::string& path, const std::string& category, PresetInfo& info);
    /// Adds the "[PARAMETERS]" lines to `values` (a later line for the same id
    /// wins). Lines that are not "id:value", ids that are no unsigned 32-bit
    /// number and values that are not finite are logged and skipped; values
    /// are clamped into 0..1. True when the file holds a "[PARAMETERS]" line.
    [[nodiscard]] static bool readParameters(const std::string& path, const std::string& category,
                                             std::map<std::uint32_t, double>& values);
    /// Adds the "[CHANNELS]" lines to `names`; a line is split at its first
    /// ':' so that names may contain ':'. A line without ':' names a channel
    /// with the empty text. True when the file holds a "[CHANNELS]" line.
    [[nodiscard]] static bool readChannels(const std::string& path, const std::string& category,
                                           std::map<std::uint32_t, std::string>& names);

    /// Full path of a preset file: the data folder's
    /// "presets/<pluginFolder>/<category>/<name>.jxf".
    static std::string getPresetFile(const std::string& name, const std::string& pluginFolder,
                                     const std::string& category);
    /// Full path of a category folder, ending with '/'.
    static std::string getCategoryFolder(const std::string& pluginFolder, const std::string& category);
};

} // namespace JOX
