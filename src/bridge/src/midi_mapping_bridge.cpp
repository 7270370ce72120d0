/*
 * Connects the MIDI mapping window with the dialog behind it, in both directions. Toward the
 * window, the holder's setters wrap their values in a small call and give it to forward. From the
 * window, DefaultMidiMappingApp turns each event into a deferHook call that names the dialog, the
 * hook for that event and its arguments. No mapping data is kept in these functions, so the dialog
 * has to send rows and choices again when they change.
 */
#include <bridge/midi_mapping_bridge.h>

#include <bridge/deferred_hook.h>

namespace JOX {
namespace {

// Matched to the fields of HolderTexts by position, so the order matters more than the wording.
const HolderTexts midiMappingTexts{
    "JOX::DefaultSlintMidiMapping::setMidiMappingWindow",
    "JOX::DefaultSlintMidiMapping::~DefaultSlintMidiMapping",
    "JOX::DefaultSlintMidiMapping::create",
    "MIDI mapping window factory result isn't set - can't create Slint MIDI mapping UI.",
    "DefaultSlintMidiMapping already attached - ignoring create().",
    "Initializing MIDI mapping window, parent: ",
    "MIDI mapping window initializeWindow() failed.",
    "Exception creating JOXTimer for MIDI mapping window.",
    "",
    "Slint MIDI Mapping UI is ATTACHED",
    "DefaultSlintMidiMapping::destroy - destroying Slint MIDI mapping window",
};

// The null entries are the boot steps, which the host's boot function skips. A problem found while
// attaching is still written to the boot log, because attachSlint does that without boot.
const HostTexts midiMappingHostTexts{
    "SlintMidiMappingHost: no factory provided - cannot attach Slint.",
    "SlintMidiMappingHost::attachSlint deferred - no native handle yet.",
    "SlintMidiMappingHost: factory returned null MIDI mapping window.",
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    "MIDI mapping window",
};

} // namespace

// The size is a fallback for each side that create receives as zero or less.
DefaultSlintMidiMapping::DefaultSlintMidiMapping() : TypedWindowHolder(midiMappingTexts, 600.0f, 500.0f) {}

void DefaultSlintMidiMapping::setMode(int mode)
{
    forward([mode](IJOXMidiMappingWindow& window) { window.setMode(mode); });
}

void DefaultSlintMidiMapping::setTitle(const std::string& title)
{
    // Captured by reference, as are the lists below, so forward must run the call before it
    // returns; a queued call would find the caller's string gone.
    forward([&title](IJOXMidiMappingWindow& window) { window.setTitle(title); });
}

void DefaultSlintMidiMapping::setMappingRows(const std::vector<IJOXMidiMappingWindow::MidiMappingRow>& rows)
{
    forward([&rows](IJOXMidiMappingWindow& window) { window.setMappingRows(rows); });
}

void DefaultSlintMidiMapping::setAvailableChannels(int row, const std::vector<std::string>& channels)
{
    // The row goes through unchanged, so the dialog and the window must number their rows in the
    // same way.
    forward([row, &channels](IJOXMidiMappingWindow& window) { window.setAvailableChannels(row, channels); });
}

void DefaultSlintMidiMapping::setAvailableMidiData(int row, const std::vector<std::string>& numbers)
{
    forward([row, &numbers](IJOXMidiMappingWindow& window) { window.setAvailableMidiData(row, numbers); });
}

void DefaultSlintMidiMapping::setAvailableParams(int row, const std::vector<std::string>& names)
{
    forward([row, &names](IJOXMidiMappingWindow& window) { window.setAvailableParams(row, names); });
}

void DefaultSlintMidiMapping::setRecentSessions(const std::vector<IJOXMidiMappingWindow::SessionEntry>& sessions)
{
    forward([&sessions](IJOXMidiMappingWindow& window) { window.setRecentSessions(sessions); });
}

void DefaultSlintMidiMapping::setWorkspacePopupOpen(bool open)
{
    forward([open](IJOXMidiMappingWindow& window) { window.setWorkspacePopupOpen(open); });
}

void DefaultSlintMidiMapping::setDarkPlugin(bool dark)
{
    forward([dark](IJOXMidiMappingWindow& window) { window.setDarkPlugin(dark); });
}

SlintMidiMappingHost::SlintMidiMappingHost(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size)
    : WindowHost(parent, id, pos, size, midiMappingHostTexts)
{
}

// The event methods from here on change nothing themselves. A new window event needs its own hook,
// passed with dialog_ in the same way.
void DefaultMidiMappingApp::onAddMapping() { deferHook(dialog_, addMappingHook); }
void DefaultMidiMappingApp::onRemoveMapping(int row) { deferHook(dialog_, removeMappingHook, row); }

void DefaultMidiMappingApp::onChannelChanged(int row, const std::string& channel)
{
    // Carries the chosen text and not an index, so the hook has to find the channel by its
    // wording.
    deferHook(dialog_, channelChangedHook, row, channel);
}

void DefaultMidiMappingApp::onMidiDataChanged(int row, const std::string& number)
{
    deferHook(dialog_, midiDataChangedHook, row, number);
}

void DefaultMidiMappingApp::onParameterSelected(int row, const std::string& name)
{
    deferHook(dialog_, parameterSelectedHook, row, name);
}

// The three requests carry only the row; the lists go back through setAvailableChannels,
// setAvailableMidiData and setAvailableParams.
void DefaultMidiMappingApp::onRequestChannels(int row) { deferHook(dialog_, requestChannelsHook, row); }
void DefaultMidiMappingApp::onRequestMidiData(int row) { deferHook(dialog_, requestMidiDataHook, row); }
void DefaultMidiMappingApp::onRequestParams(int row) { deferHook(dialog_, requestParamsHook, row); }
void DefaultMidiMappingApp::onDone() { deferHook(dialog_, doneHook); }

void DefaultMidiMappingApp::onWorkspaceSelected(int row, const std::string& path)
{
    // The path is passed on as it came; whether the file exists is not checked at this point.
    deferHook(dialog_, workspaceSelectedHook, row, path);
}

void DefaultMidiMappingApp::onOpenOtherWorkspace(int row) { deferHook(dialog_, openOtherWorkspaceHook, row); }
void DefaultMidiMappingApp::onOpenWorkspacePopup(int row) { deferHook(dialog_, openWorkspacePopupHook, row); }

} // namespace JOX
