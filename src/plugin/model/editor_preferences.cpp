// Reading, saving and clearing the editor layout preferences of a plug-in type.
#include <plugin_model/editor_preferences.h>

#include "gui_preference_keys_p.h"
#include "numeric_p.h"

#include <core/file/config_reader.h>
#include <core/logger/log.h>
#include <plugin_model/iparam_container.h>

#include <string>
#include <utility>

namespace JOX {

// Taken from the key table so that ids and keys share one order. The table is constexpr, hence
// ready whatever the order of static initialization.
const std::array<std::uint32_t, EditorPreferences::Count> EditorPreferences::parameterIds = [] {
    std::array<std::uint32_t, Count> ids{};
    for (std::size_t i = 0; i < Count; ++i)
        ids[i] = detail::guiPreferenceKeys[i].id;
    return ids;
}();

namespace {

/// Makes `values` the prototype's values and then its defaults, under its lock.
void updatePrototype(IParamContainer* prototype, const EditorPreferences::Values& values)
{
    if (prototype == nullptr) {
        JOX_LOG(LogLevel::Debug, "GUI preferences: no prototype container to update.");
        return;
    }
    // Held over both loops, so that code taking the same lock cannot see new values beside old
    // defaults.
    const auto prototypeLock = prototype->lockState();
    for (std::size_t i = 0; i < EditorPreferences::Count; ++i)
        (void)prototype->setPlainValue(detail::guiPreferenceKeys[i].id, values[i]);
    for (std::size_t i = 0; i < EditorPreferences::Count; ++i)
        (void)prototype->setDefaultValue(detail::guiPreferenceKeys[i].id, values[i]);
}

} // namespace

// A key that reads as 0 counts as not saved and leaves the caller's value alone, so `layouts` and
// `switches` should hold the defaults on entry.
void EditorPreferences::read(std::int32_t pluginType, std::map<int, GuiLayoutDefaults>& layouts, Switches& switches)
{
    auto* reader = ConfigReader::getInstance();
    const std::string prefix = detail::guiPreferencePrefix(pluginType);
    const auto read = [&](std::size_t key) {
        return reader->getInt(prefix + detail::guiPreferenceKeys[key].suffix, true, ConfigSource::Gui);
    };
    // A size counts only when both of its values were saved.
    const auto readPair = [&](std::size_t first, double& width, double& height) {
        const int x = read(first);
        const int y = read(first + 1);
        if (x != 0 && y != 0) {
            width = x;
            height = y;
        }
    };
    // The keys hold x, y, x-mono and y-mono of the standard layout, then the
    // same of the classic one.
    for (const auto& [layoutKey, firstKey] : {std::pair<int, std::size_t>{StandardLayout, 0}, {ClassicLayout, 4}}) {
        // Creates the entry if the map has none for this layout.
        GuiLayoutDefaults& layout = layouts[layoutKey];
        readPair(firstKey, layout.width, layout.height);
        // For the classic layout, `firstKey` 4 makes this keys 6 and 7.
        readPair(firstKey + 2, layout.widthMono, layout.heightMono);
    }
    // Saved as a percentage: 125 gives 1.25. Only the standard layout receives it.
    if (const int scale = read(detail::GuiScaleKey); scale != 0)
        layouts[StandardLayout].scale = scale / 100.0;
    // 1 means on and any other nonzero number, such as the saved -1, means off.
    if (const int v = read(detail::DrawPlotKey); v != 0)
        switches.drawPlot = v == 1 ? 1 : 0;
    if (const int v = read(detail::DrawPlotMonoKey); v != 0)
        switches.drawPlotMono = v == 1 ? 1 : 0;
    // Here any positive number means on, so 2 switches this plot on but would switch the two above
    // off.
    if (const int v = read(detail::DrawEqPlotKey); v != 0)
        switches.drawEqPlot = v > 0 ? 1 : 0;
    if (const int v = read(detail::UiModeKey); v != 0)
        switches.uiMode = v == 1 ? 1 : 0;
}

// Returns true only when every key was written. The prototype gets the new values even if saving
// failed.
bool EditorPreferences::save(std::int32_t pluginType, const Values& plainValues, IParamContainer* prototype)
{
    const std::string prefix = detail::guiPreferencePrefix(pluginType);
    Values prototypeValues{};
    std::array<std::string, Count> texts;
    for (std::size_t i = 0; i < Count; ++i) {
        const double plain = plainValues[i];
        // Relies on the table order: indexes 0 to 7 are sizes, 8 is the scale and the rest are
        // switches. Sizes are saved as whole numbers, while the prototype receives them as given.
        if (i < detail::GuiScaleKey) {
            texts[i] = std::to_string(detail::truncToInt32(plain));
            prototypeValues[i] = plain;
        } else if (i == detail::GuiScaleKey) {
            // The counterpart of the division in `read`: a scale of 1.25 is saved as "125".
            texts[i] = std::to_string(detail::truncToInt32(plain * 100.0));
            prototypeValues[i] = plain;
        } else {
            // A switch that is off is saved as -1: 0 reads as "nothing saved".
            const bool on = plain != 0.0;
            texts[i] = on ? "1" : "-1";
            prototypeValues[i] = on ? 1.0 : 0.0;
        }
    }
    bool saved = true;
    auto* reader = ConfigReader::getInstance();
    // `setValue` stands before `&& saved`, so the remaining keys are still written after one has
    // failed; the other way round, the first failure would skip them.
    for (std::size_t i = 0; i < Count; ++i)
        saved = reader->setValue(prefix + detail::guiPreferenceKeys[i].suffix, texts[i], ConfigSource::Gui) && saved;
    if (!saved)
        JOX_LOG(LogLevel::Error, "Saving GUI preferences under " << prefix << " failed.");
    updatePrototype(prototype, prototypeValues);
    return saved;
}

// Removes everything below the type's prefix in one call. If that reports failure, an empty first
// key still counts as cleared. The prototype goes back to the `builtIn` values in either case.
bool EditorPreferences::clear(std::int32_t pluginType, const Values& builtIn, IParamContainer* prototype)
{
    const std::string prefix = detail::guiPreferencePrefix(pluginType);
    auto* reader = ConfigReader::getInstance();
    // Nothing saved is not a failure: the key is simply absent afterwards.
    const bool cleared = reader->removeKey(prefix, ConfigSource::Gui) ||
                         reader->getValue(prefix + detail::guiPreferenceKeys[0].suffix, true, ConfigSource::Gui).empty();
    if (!cleared)
        JOX_LOG(LogLevel::Error, "Clearing GUI preferences under " << prefix << " failed.");
    updatePrototype(prototype, builtIn);
    return cleared;
}

} // namespace JOX
