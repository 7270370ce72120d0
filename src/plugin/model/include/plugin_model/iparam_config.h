#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace JOX {

/// Undo and redo of parameter edits, and the two id classes every user of a
/// parameter store asks about. Recording follows one pattern: store the
/// parameter's present value with `setPreviousValue`, write the new value,
/// then record the change; `undo` and `redo` apply a step and return the ids
/// they set, which the caller pushes on to the host, the editor and the unit.
class IParamConfig {
public:
    virtual ~IParamConfig() = default;

    /// Forgets every recorded step.
    virtual void clearHistory() = 0;
    virtual bool canUndo() const = 0;
    virtual bool canRedo() const = 0;
    /// Records several values at once (normalized, by id) as one step; with
    /// `presetEvent` the step also restores the preset name and category.
    virtual void addEvent(std::map<int, double> values, bool presetEvent, std::string oldPresetName,
                          std::string oldPresetCategory, std::string newPresetName,
                          std::string newPresetCategory) = 0;
    /// `addEvent` without preset information.
    virtual void addValuesEvent(std::map<int, double> values) = 0;
    /// Records one parameter's new value as a step.
    virtual void addParameterEvent(std::uint32_t id, double value) = 0;
    /// Applies the next redo step; the ids set (empty when none).
    virtual std::vector<std::uint32_t> redo() = 0;
    /// Applies the next undo step; the ids set (empty when none).
    virtual std::vector<std::uint32_t> undo() = 0;
    /// The value an undo of the parameter's next change must restore.
    virtual void setPreviousValue(std::uint32_t id, double value) = 0;
    /// 99 <= id < 2000: a plug-in-wide parameter without a channel.
    virtual bool isExtendedParameter(std::uint32_t id) const = 0;
    /// 1000 <= id < 2000.
    virtual bool isCommandParameter(std::uint32_t id) const = 0;
};

} // namespace JOX
