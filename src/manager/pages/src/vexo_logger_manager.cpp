/*
 * Changes the logging level behind a small modal dialog. The caller's thread starts a worker and
 * blocks in the modal loop, while the worker stores the level and asks the local service to
 * restart. The worker ends by posting a button event, which closes the dialog on the UI thread.
 * Until then busy_ makes the dialog refuse to close.
 */
#include <manager_pages/vexo_logger_manager.h>

#include <manager_ui/event_ids.h>
#include <manager_ui/jox_colours.h>

#include <core/file/config_keys.h>
#include <core/file/config_reader.h>
#include <core/logger/log.h>
#include <unit/inter_process_message_type.h>
#include <unit/supervisor_client.h>

#include <wx/sizer.h>
#include <wx/stattext.h>

namespace JOX {

VexoLoggerManager::VexoLoggerManager(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, "", wxDefaultPosition, wxSize(350, 100), wxDEFAULT_DIALOG_STYLE, "dialog")
{
    SetBackgroundColour(JOXColours::background());
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->AddSpacer(10);
    auto* text = new wxStaticText(this, wxID_ANY, "In progress...");
    text->SetForegroundColour(JOXColours::textPrimary());
    text->SetFont(wxFontInfo(12).Family(wxFONTFAMILY_SWISS));
    sizer->Add(text, 0, wxALIGN_CENTER_HORIZONTAL);
    SetSizer(sizer);
    Layout();
    Centre(wxBOTH);
    Bind(wxEVT_CLOSE_WINDOW, &VexoLoggerManager::onClose, this);
    Bind(wxEVT_BUTTON, &VexoLoggerManager::onDone, this, Ids::LoggingDone);
}

VexoLoggerManager::~VexoLoggerManager()
{
    // The worker uses this object's members, so it must end before they are destroyed.
    if (worker_.joinable())
        worker_.join();
}

int VexoLoggerManager::applyLoggingLevel(int level)
{
    level_ = level;
    // Set before the thread starts, so that a close request arriving ahead of the worker is
    // already refused.
    busy_ = true;
    worker_ = std::thread([this] { applyInBackground(); });
    // Both EndModal calls pass wxID_OK, so the result does not tell whether the level was stored.
    return ShowModal();
}

void VexoLoggerManager::applyInBackground()
{
    busy_ = true;
    SupervisorClient client(nullptr);
    // Without a connection nothing is stored, yet the dialog still finishes normally.
    if (client.checkConnection(true)) {
        if (!ConfigReader::getInstance()->setValue(ConfigKeys::LogsLevel, std::to_string(level_), ConfigSource::User))
            JOX_LOG(LogLevel::Error, "The logging level could not be stored");
        std::this_thread::sleep_for(restartDelay);
        if (!client.sendCommand(InterProcessCommand::SupervisorRestart))
            JOX_LOG(LogLevel::Warning, "The local service could not be asked to restart: its new logging level "
                                       "takes effect at its next start.");
    }
    client.stop();
    // Must precede the posted event: onDone closes through onClose, which refuses while busy_ is
    // set.
    busy_ = false;
    wxCommandEvent done(wxEVT_BUTTON, Ids::LoggingDone);
    wxPostEvent(this, done);
}

void VexoLoggerManager::onClose(wxCloseEvent& event)
{
    if (busy_) {
        JOX_LOG(LogLevel::Info, "Waiting for execution to finish...");
        if (event.CanVeto())
            event.Veto();
        return;
    }
    if (IsModal())
        EndModal(wxID_OK);
}

void VexoLoggerManager::onDone(wxCommandEvent&)
{
    Close(false);
    if (IsModal())
        EndModal(wxID_OK);
}

} // namespace JOX
