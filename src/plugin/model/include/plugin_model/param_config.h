#pragma once

#include <plugin_model/param_event.h>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <string>

namespace JOX {

/// The undo history of a parameter container: a bounded list of events (at
/// most 60, newest first) and the position in it. It stores events and moves
/// the position; which edits become events, and applying the event a step
/// lands on, are the container's work.
///
/// An edit is recorded as a "before" event (kind 1) pushed first and an
/// "after" event (kind 0) in front of it: undo lands on before states, redo
/// on after states, and both step over the equal state between two edits.
///
/// Threading: not locked; the owning container's lock guards it. A copy
/// starts with an empty history.
class ParamConfig {
public:
    static constexpr std::uint32_t MaxEvents = 60;

    ParamConfig() = default;
    ParamConfig(const ParamConfig&);
    ParamConfig& operator=(const ParamConfig&) = delete;
    ~ParamConfig();

    void clearHistory();
    /// False for an empty list or when the position is at the oldest event.
    bool canUndo() const;
    /// False for an empty list or when the position is at the newest event.
    bool canRedo() const;

    /// Drops undone events and makes room, then puts the event in front; an
    /// event without values is refused with a warning.
    void pushEvent(ParamEvent event);
    /// Drops undone events and makes room, then puts {id: value} in front.
    void appendEvent(std::uint32_t id, double value, std::uint32_t kind);
    /// Steps toward the newest event and copies the event now current out;
    /// false when there is nothing to redo. Name and category are written
    /// only when the event carries preset information.
    [[nodiscard]] bool redoEvent(std::map<int, double>& values, bool& hasPresetInfo, std::string& name,
                                 std::string& category);
    /// Steps toward the oldest event; as `redoEvent`.
    [[nodiscard]] bool undoEvent(std::map<int, double>& values, bool& hasPresetInfo, std::string& name,
                                 std::string& category);
    std::size_t eventCount() const;

    /// Number of events undone (the index of the event that describes the
    /// current state).
    std::uint32_t undoDepth() const;

    /// After undos a new edit discards the undone events (and the before half
    /// of the last undone step); a full list drops its oldest event.
    void prepareForEvent();
    /// Diagnostic dump at TRACE.
    void printEvents() const;
    /// The event at `index` from the front, or null.
    const ParamEvent* eventAt(std::size_t index) const;

private:
    static void copyOut(const ParamEvent& event, std::map<int, double>& values, bool& hasPresetInfo,
                        std::string& name, std::string& category);

    std::uint32_t undoDepth_ = 0;
    std::deque<ParamEvent> events_;
};

} // namespace JOX
