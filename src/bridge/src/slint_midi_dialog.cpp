/*
 * Runs the MIDI mapping editor as a wx dialog placed between a mapping model and a window made by
 * a factory. User actions reach the hooks of the mapping app and go on to the model; the model
 * answers through the view methods here, which pass its data to the host's holder. One of the two
 * open methods has to run first, because it creates the host that those view methods use without a
 * check. Both keep the same order: host, then the model's data, then mode and title.
 */
#include <bridge/slint_midi_dialog.h>

#include <bridge/midi_mapping_bridge.h>

#include <core/logger/log.h>
#include <core/logger/log_levels.h>
#include <midi/midi_mapping_model.h>
#include <views_contract/imanage_app.h>
#include <views_contract/window_factories.h>

#include <wx/filedlg.h>
#include <wx/intl.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>

namespace JOX {

// The model receives this dialog as its view, but host_ is set only in createHost(). Nothing may
// make the model send rows or lists before then.
SlintMidiDialog::SlintMidiDialog(wxWindow* parent, JOXMidiManager* midiManager, IManageApp* manageApp,
                                 bool darkPlugin)
    : wxDialog(parent, wxID_ANY, "Vexo MIDI Mapping", wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER, "dialog"),
      manageApp_(manageApp), model_(std::make_unique<MidiMappingModel>(*midiManager, static_cast<IMidiMappingDialogView&>(*this))), darkPlugin_(darkPlugin)
{
    // The lambda holds a copy of the manager pointer, so the manager must stay alive as long as
    // the model can ask for sessions.
    if (manageApp_ != nullptr)
        model_->setRecentSessionSource([app = manageApp_] { return app->getRecentSessions(); });
    SetSize(FromDIP(wxSize(840, 620)));
}

SlintMidiDialog::~SlintMidiDialog()
{
    // The host is a child window, which wxWidgets destroys in the base class, after the members
    // mappingApp_ and model_ are gone. Detaching here happens while both still exist. The host is
    // missing when neither open method ran.
    if (host_ != nullptr)
        host_->detachSlint();
}

// Meant to run once per dialog: a second run would replace mappingApp_ while the first host still
// holds a pointer to the old one.
void SlintMidiDialog::createHost()
{
    mappingApp_ = std::make_unique<DefaultMidiMappingApp>(this);
    // Hooks, app and factory are all in place before attachSlint(), so the first user action
    // already finds its way to the model.
    installHooks();
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    host_ = new SlintMidiMappingHost(this, wxID_ANY, wxDefaultPosition, wxDefaultSize);
    host_->setMidiMappingApp(mappingApp_.get());
    host_->setFactory(&createMidiMappingWindow);
    sizer->Add(host_, 1, wxEXPAND);
    SetSizer(sizer);
    Layout();
    Centre(wxBOTH);
    // The window must exist before the dialog is shown: the rows, mode and
    // title that follow reach only an attached window.
    (void)host_->realizeNativeWindow();
    host_->attachSlint();
    host_->holder().setDarkPlugin(darkPlugin_);
}

// The lambdas refer to the model or to this dialog, and both outlive the app that stores them.
// Only the two actions that need a window, closing and choosing a file, pass through the dialog;
// the others go straight to the model.
void SlintMidiDialog::installHooks()
{
    DefaultMidiMappingApp& app = *mappingApp_;
    MidiMappingModel& model = *model_;
    app.addMappingHook = [&model] { model.addMapping(); };
    app.removeMappingHook = [&model](int row) { model.removeMapping(row); };
    app.channelChangedHook = [&model](int row, const std::string& text) { model.changeChannel(row, text); };
    app.midiDataChangedHook = [&model](int row, const std::string& text) { model.changeMidiData(row, text); };
    app.parameterSelectedHook = [&model](int row, const std::string& name) { model.selectParameter(row, name); };
    app.requestChannelsHook = [&model](int row) { model.sendAvailableChannels(row); };
    app.requestMidiDataHook = [&model](int row) { model.sendAvailableMidiData(row); };
    app.requestParamsHook = [&model](int row) { model.sendAvailableParams(row); };
    app.doneHook = [this] { done(); };
    app.workspaceSelectedHook = [&model](int row, const std::string& path) { model.selectWorkspace(row, path); };
    app.openOtherWorkspaceHook = [this](int row) { openOtherWorkspace(row); };
    // The row is dropped because the recent sessions are sent as one list for the whole popup.
    app.openWorkspacePopupHook = [&model](int) { model.sendRecentSessions(); };
}

void SlintMidiDialog::openParameterMapping(std::uint32_t elementId)
{
    // Without a manager the names stay empty and the mapping opens all the same.
    std::map<std::uint32_t, std::string> names;
    if (manageApp_ != nullptr)
        names = manageApp_->getParameterNames(elementId);
    SetTitle("MIDI PARAMETER MAPPING - ELEMENT " + std::to_string(elementId));
    createHost();
    model_->openParameterMapping(elementId, std::move(names));
    host_->holder().setMode(MidiMappingModel::parameterMode);
    host_->holder().setTitle("MIDI PARAMETER MAPPING");
}

void SlintMidiDialog::openWorkspaceMapping()
{
    SetTitle("Vexo MIDI workspace mapping");
    createHost();
    // Loads and shows the rows, then sends the sessions of the popup.
    model_->openWorkspaceMapping();
    host_->holder().setMode(MidiMappingModel::workspaceMode);
    host_->holder().setTitle("MIDI WORKSPACE MAPPING");
}

// The model finishes first, and the dialog closes only when that succeeds. Outside a modal loop it
// is merely hidden, so its owner still has to destroy it.
void SlintMidiDialog::done()
{
    if (!model_->done())
        return; // warned; the user may try again or close without saving
    if (IsModal()) {
        EndModal(0);
    } else {
        // Shown without a loop of its own (embedded, or by a test).
        SetReturnCode(0);
        Hide();
    }
}

void SlintMidiDialog::openOtherWorkspace(int row)
{
    wxFileDialog chooser(this, _("Load Vexo session file"), "", "", "*.joxp", wxFD_OPEN, wxDefaultPosition,
                         wxDefaultSize, "filedlg");
    // Cancelling leaves the row's session as it was.
    if (chooser.ShowModal() == wxID_CANCEL)
        return;
    const std::string path = chooser.GetPath().utf8_string();
    if (!path.empty())
        model_->selectWorkspace(row, path);
}

void SlintMidiDialog::setMappingRows(const std::vector<IJOXMidiMappingWindow::MidiMappingRow>& rows)
{
    host_->holder().setMappingRows(rows);
}

void SlintMidiDialog::setAvailableChannels(int row, const std::vector<std::string>& channels)
{
    host_->holder().setAvailableChannels(row, channels);
}

void SlintMidiDialog::setAvailableMidiData(int row, const std::vector<std::string>& numbers)
{
    host_->holder().setAvailableMidiData(row, numbers);
}

void SlintMidiDialog::setAvailableParams(int row, const std::vector<std::string>& names)
{
    host_->holder().setAvailableParams(row, names);
}

void SlintMidiDialog::setRecentSessions(const std::vector<IJOXMidiMappingWindow::SessionEntry>& sessions)
{
    host_->holder().setRecentSessions(sessions);
}

void SlintMidiDialog::setWorkspacePopupOpen(bool open) { host_->holder().setWorkspacePopupOpen(open); }

// Blocks the calling model until the user confirms. The text has to be valid UTF-8, since
// wxString::FromUTF8() turns anything else into an empty string.
void SlintMidiDialog::showWarning(const std::string& text)
{
    JOX_LOG(LogLevel::Info, "Warning dialog: " << text);
    wxMessageDialog warning(this, wxString::FromUTF8(text), "Application warning", wxOK | wxICON_WARNING);
    warning.ShowModal();
}

} // namespace JOX
