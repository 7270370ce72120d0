/*
 * Keeps an undo history as a deque with the newest event at the front and undoDepth_ as the index
 * of the current one. Undo moves the index towards the back, redo towards the front, and both copy
 * the event they land on to the caller. Adding an event first discards everything newer than the
 * current index.
 */
#include <plugin_model/param_config.h>

#include <core/logger/log.h>

#include <sstream>

namespace JOX {

// A copy takes over none of the source's events, so it starts with its own history.
ParamConfig::ParamConfig(const ParamConfig&) {}

ParamConfig::~ParamConfig() = default;

void ParamConfig::clearHistory()
{
    events_.clear();
    undoDepth_ = 0;
}

bool ParamConfig::canUndo() const
{
    // The oldest event is the state to return to, so a single event can't be undone. The empty
    // test must come first because size() - 1 would wrap around.
    if (events_.empty() || undoDepth_ == events_.size() - 1)
        return false;
    JOX_LOG(LogLevel::Trace, "ParamEventManager - undo is active.");
    return true;
}

bool ParamConfig::canRedo() const
{
    if (events_.empty() || undoDepth_ == 0)
        return false;
    JOX_LOG(LogLevel::Trace, "ParamEventManager - redo is active.");
    return true;
}

std::uint32_t ParamConfig::undoDepth() const
{
    return undoDepth_;
}

std::size_t ParamConfig::eventCount() const
{
    return events_.size();
}

const ParamEvent* ParamConfig::eventAt(std::size_t index) const
{
    return index < events_.size() ? &events_[index] : nullptr;
}

void ParamConfig::prepareForEvent()
{
    // Drops the undone events: at depth 2 the two newest go and index 2 becomes the front. A
    // Before event left at the front goes too.
    if (undoDepth_ > 0) {
        for (std::uint32_t i = 0; i < undoDepth_ && !events_.empty(); ++i)
            events_.pop_front();
        undoDepth_ = 0;
        if (!events_.empty() && events_.front().kind == ParamEvent::Before)
            events_.pop_front();
    }
    // Makes room by dropping the oldest event, so the push that follows stays within MaxEvents.
    if (events_.size() >= MaxEvents)
        events_.pop_back();
}

void ParamConfig::pushEvent(ParamEvent event)
{
    prepareForEvent();
    if (event.values.empty()) {
        JOX_LOG(LogLevel::Warning, "Trying to push event without any elements!");
        return;
    }
    events_.push_front(std::move(event));
}

void ParamConfig::appendEvent(std::uint32_t id, double value, std::uint32_t kind)
{
    prepareForEvent();
    ParamEvent event(kind);
    event.values.emplace(static_cast<int>(id), value);
    events_.push_front(std::move(event));
}

void ParamConfig::copyOut(const ParamEvent& event, std::map<int, double>& values, bool& hasPresetInfo,
                          std::string& name, std::string& category)
{
    values = event.values;
    hasPresetInfo = event.hasPresetInfo;
    // Without preset info, name and category keep what the caller had in them, so hasPresetInfo
    // must be checked first.
    if (event.hasPresetInfo) {
        name = event.presetName;
        category = event.presetCategory;
    }
}

bool ParamConfig::undoEvent(std::map<int, double>& values, bool& hasPresetInfo, std::string& name,
                            std::string& category)
{
    if (events_.empty())
        return false;
    const std::size_t last = events_.size() - 1;
    if (undoDepth_ == last) {
        JOX_LOG(LogLevel::Error, "Trying to undo at the end of list!");
        return false;
    }
    JOX_LOG(LogLevel::Info, "UNDO!");
    const std::size_t d = undoDepth_ + 1;
    undoDepth_ = static_cast<std::uint32_t>(d);
    const ParamEvent* event = &events_[d];
    // Leaving a Before event skips one entry more. With five events and a Before at index 0, undo
    // lands on index 2, not 1. At the oldest event there is nothing further to skip to.
    if (events_[d - 1].kind == ParamEvent::Before && d != last) {
        JOX_LOG(LogLevel::Info, "UNDO EVENT - returning previous element -> tag changed.");
        event = &events_[d + 1];
        ++undoDepth_;
    }
    copyOut(*event, values, hasPresetInfo, name, category);
    printEvents();
    return true;
}

bool ParamConfig::redoEvent(std::map<int, double>& values, bool& hasPresetInfo, std::string& name,
                            std::string& category)
{
    if (events_.empty())
        return false;
    if (undoDepth_ == 0) {
        JOX_LOG(LogLevel::Error, "Trying to redo at the end of list!");
        return false;
    }
    JOX_LOG(LogLevel::Info, "REDO!");
    const std::size_t d = undoDepth_ - 1;
    undoDepth_ = static_cast<std::uint32_t>(d);
    const ParamEvent* event = &events_[d];
    // The mirror of the skip in undoEvent: with five events at depth 3, a Before at index 2 is
    // passed over and index 1 returned.
    if (d + 1 != events_.size() - 1 && event->kind == ParamEvent::Before && d > 0) {
        JOX_LOG(LogLevel::Info, "REDO EVENT - returning previous element -> tag changed.");
        event = &events_[d - 1];
        --undoDepth_;
    }
    copyOut(*event, values, hasPresetInfo, name, category);
    printEvents();
    return true;
}

void ParamConfig::printEvents() const
{
    // Leaves early so that the lines aren't built when nobody logs them.
    if (!LoggerJOX::getInstance()->isEnabled(LogLevel::Trace))
        return;
    JOX_LOG(LogLevel::Trace, "EVENT PRINT - Events: " << events_.size() << ", pointer: " << undoDepth_);
    std::size_t index = 0;
    for (const auto& event : events_) {
        std::ostringstream line;
        line << "EVENT (param/value): " << index++ << " - ";
        for (const auto& [id, value] : event.values)
            line << id << "/" << value << " ";
        JOX_LOG(LogLevel::Trace, line.str());
    }
}

} // namespace JOX
