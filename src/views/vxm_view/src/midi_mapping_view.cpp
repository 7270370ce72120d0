/*
 * Carries MIDI-mapping data from the program into the window's root, and the root's callbacks to
 * the MIDI-mapping application. Every setter works inside whenAttached, converting standard
 * strings and the interface's own row types into toolkit ones. Lists are replaced whole: each call
 * builds a new model, and this code keeps no reference to the earlier one. Where the root has a
 * separate count property, the setter writes it right after the list so that the two agree.
 */
#include <views_vxm_view/midi_mapping_view.h>

#include <views_contract/window_factories.h>

namespace {

using JOX::views::MidiMappingApp;

// An attach with a width or height not above 0 gets 600 or 500 in its place.
const JOX::views::ViewTraits midiMappingTraits{"MidiMappingView", "midi mapping", "MidiMappingApp", 600.0f, 500.0f};

// A plain function, so that it can be called directly and also passed to toModel as the converter.
slint::SharedString text(const std::string& value)
{
    return slint::SharedString(value);
}

MidiMappingApp::Texts textModel(const std::vector<std::string>& texts)
{
    return JOX::views::toModel<slint::SharedString>(texts, text);
}

} // namespace

MidiMappingView::MidiMappingView() : LibraryView(midiMappingTraits) {}

MidiMappingView::~MidiMappingView() = default;

void MidiMappingView::setMode(int mode)
{
    whenAttached([&](MidiMappingApp& root) { root.set_mode(mode); });
}

void MidiMappingView::setTitle(const std::string& title)
{
    whenAttached([&](MidiMappingApp& root) { root.set_header_title(text(title)); });
}

// The unqualified MidiMappingRow is the interface's type and the one in JOX::views is the
// toolkit's. The braces fill the latter by position, and all its fields here are texts, so the
// compiler would not notice a wrong order.
void MidiMappingView::setMappingRows(const std::vector<MidiMappingRow>& rows)
{
    whenAttached([&](MidiMappingApp& root) {
        root.set_mapping_rows(JOX::views::toModel<JOX::views::MidiMappingRow>(rows, [](const MidiMappingRow& row) {
            return JOX::views::MidiMappingRow{text(row.channel), text(row.midiData), text(row.param),
                                              text(row.workspacePath), text(row.workspaceName)};
        }));
        // Three rows give a count of 3; an empty list gives an empty model and 0, which clears the
        // window's rows.
        root.set_mapping_count(static_cast<int>(rows.size()));
    });
}

// The row is ignored because the root has one channel list for the whole window. A call for row 1
// after one for row 0 therefore replaces the list; the MIDI data and parameter setters work the
// same way.
void MidiMappingView::setAvailableChannels(int /*row*/, const std::vector<std::string>& channels)
{
    whenAttached([&](MidiMappingApp& root) { root.set_available_channels(textModel(channels)); });
}

void MidiMappingView::setAvailableMidiData(int /*row*/, const std::vector<std::string>& numbers)
{
    whenAttached([&](MidiMappingApp& root) { root.set_available_midi_data(textModel(numbers)); });
}

void MidiMappingView::setAvailableParams(int /*row*/, const std::vector<std::string>& names)
{
    whenAttached([&](MidiMappingApp& root) { root.set_available_params(textModel(names)); });
}

// Converts name, path and modification text in the field order of the toolkit's SessionEntry, then
// writes the matching count.
void MidiMappingView::setRecentSessions(const std::vector<SessionEntry>& sessions)
{
    whenAttached([&](MidiMappingApp& root) {
        root.set_recent_sessions(JOX::views::toModel<JOX::views::SessionEntry>(sessions, [](const SessionEntry& entry) {
            return JOX::views::SessionEntry{text(entry.name), text(entry.path), text(entry.lastModified)};
        }));
        root.set_recent_session_count(static_cast<int>(sessions.size()));
    });
}

// The property is InOut, so the window may have changed it since the last call; this write
// replaces whatever it holds.
void MidiMappingView::setWorkspacePopupOpen(bool open)
{
    whenAttached([&](MidiMappingApp& root) { root.set_workspace_popup_open(open); });
}

// Writes the one theme switch; the colours follow from it and are not set here.
void MidiMappingView::setDarkPlugin(bool dark)
{
    whenAttached([&](MidiMappingApp& root) { root.set_manage_theme_dark_plugin(dark); });
}

// Each member's parameters have to fit its callback, for example a row and a text for
// onChannelChanged, or only a row for onRequestChannels.
void MidiMappingView::wireCallbacks()
{
    using App = JOX::IMidiMappingApp;
    whenAttached([this](MidiMappingApp& root) {
        root.on_add_mapping(forwardTo(&App::onAddMapping));
        root.on_remove_mapping(forwardTo(&App::onRemoveMapping));
        root.on_channel_changed(forwardTo(&App::onChannelChanged));
        root.on_midi_data_changed(forwardTo(&App::onMidiDataChanged));
        root.on_parameter_selected(forwardTo(&App::onParameterSelected));
        root.on_request_channels(forwardTo(&App::onRequestChannels));
        root.on_request_midi_data(forwardTo(&App::onRequestMidiData));
        root.on_request_params(forwardTo(&App::onRequestParams));
        root.on_done(forwardTo(&App::onDone));
        root.on_workspace_selected(forwardTo(&App::onWorkspaceSelected));
        root.on_open_other_workspace(forwardTo(&App::onOpenOtherWorkspace));
        root.on_open_workspace_popup(forwardTo(&App::onOpenWorkspacePopup));
    });
}

// Each call makes a separate view, which the caller shares through the interface type.
std::shared_ptr<JOX::IJOXMidiMappingWindow> createMidiMappingWindow()
{
    return std::make_shared<MidiMappingView>();
}
