#pragma once

#include <plugin_model/gui_layout_defaults.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>

namespace JOX {

class IParamContainer;

/// The editor layout preferences of a plug-in type: the built-in layout
/// values a container was given, the prototype container that saved
/// preferences also update, and the reading, saving and clearing of the
/// preferences in the GUI configuration file
/// ("plugin-specific/plugin-type=<type>/...").
///
/// The layout values are those of the parameters in `parameterIds`, in that
/// order: the eight sizes, the scale, the four switches.
///
/// Threading: the object is not locked (the owning container's lock guards
/// it); the static functions do file I/O on the caller's thread and take the
/// prototype's lock only for its update, so call them without holding
/// another container's lock.
class EditorPreferences {
public:
    static constexpr std::size_t Count = 13;
    using Values = std::array<double, Count>;
    /// 134, 135, 136, 137, 143, 144, 145, 146, 133, 138, 141, 139, 142.
    static const std::array<std::uint32_t, Count> parameterIds;
    /// Layout keys of the standard and the classic editor sizes.
    static constexpr int StandardLayout = 0;
    static constexpr int ClassicLayout = 1;

    /// The layout switches (draw plot, mono plot, EQ plot, UI mode).
    struct Switches {
        double drawPlot = 1;
        double drawPlotMono = 1;
        double drawEqPlot = 1;
        double uiMode = 0;
    };

    /// The built-in values (not the saved ones).
    const Values& builtInValues() const { return builtIn_; }
    void setBuiltInValues(const Values& values) { builtIn_ = values; }

    /// The container whose values and defaults `save` and `clear` update:
    /// the prototype that instances are copied from. Held weakly: once the
    /// prototype is gone there is nothing to update. None by default.
    void setPrototype(std::weak_ptr<IParamContainer> prototype) { prototype_ = std::move(prototype); }
    std::shared_ptr<IParamContainer> prototype() const { return prototype_.lock(); }

    /// Applies the preferences saved for `pluginType` to `layouts` (by layout
    /// key) and `switches`; anything unsaved
    /// or unreadable keeps its value. A size counts only when both of its
    /// values were saved.
    static void read(std::int32_t pluginType, std::map<int, GuiLayoutDefaults>& layouts, Switches& switches);
    /// Writes `plainValues` (in `parameterIds` order) as the preferences of
    /// `pluginType` and, when a prototype is given, makes them its values and
    /// defaults (a switch as 0 or 1). False when a file write failed; the
    /// prototype is updated all the same.
    [[nodiscard]] static bool save(std::int32_t pluginType, const Values& plainValues, IParamContainer* prototype);
    /// Removes the preferences of `pluginType` and, when a prototype is
    /// given, makes `builtIn` its values and defaults. Nothing saved is not a
    /// failure; false when the file could not be changed.
    [[nodiscard]] static bool clear(std::int32_t pluginType, const Values& builtIn, IParamContainer* prototype);

private:
    Values builtIn_{0, 0, 0, 0, 0, 0, 0, 0, 1.0, 1.0, 1.0, 1.0, 0};
    std::weak_ptr<IParamContainer> prototype_;
};

} // namespace JOX
