// The firmware side of the configuration page: the mismatch prompt of the
// page timer, the three upgrade buttons and the remembered firmware folders.
#include <manager_pages/device_page/joxsa_config_panel.h>

#include <manager_ui/controls/jox_custom_check_box.h>
#include <manager_pages/device_page/device_list_panel.h>
#include "property_data_main_p.h"
#include "yes_no_with_check_box_dialog_p.h"
#include <manager_pages/joxsa_upgrade.h>

#include <runtime/iconnection_manager.h>

#include <core/file/config_keys.h>
#include <core/file/config_reader.h>
#include <core/file/path_manager.h>
#include <core/logger/log.h>

#include <wx/dir.h>
#include <wx/filedlg.h>
#include <wx/intl.h>

namespace JOX {

// Runs on the page timer, so every early return simply means "try again at the next tick". Only a
// prompt that was really shown ends the attempts for this run.
void JOXSAConfigPanel::firmwarePromptStep()
{
    if (!firmwarePromptAllowed || busy_)
        return;
    wxWindow* top = wxGetTopLevelParent(this);
    if (top == nullptr || !top->IsShown())
        return;
    // The cheap conditions first: the prompt shows at most once per run, only
    // while no upgrade dialog is open and while the check is switched on. The
    // upgrade dialog is built only when the prompt is really shown.
    if (firmwarePromptShown_ || JOXSAUpgrade::openDialogCount.load() != 0 ||
        ConfigReader::getInstance()->getInt(ConfigKeys::CoreVersionCheck, false, ConfigSource::User) == 0)
        return;
    // The list check sets `warning` and supplies the text of the mismatch. While it finds none,
    // the shown flag stays clear and a unit connected later can still raise the prompt.
    bool warning = false;
    std::string text;
    updateDeviceListAndCheck(true, warning, text);
    if (!warning)
        return;
    // Set before the dialog opens: a modal dialog keeps delivering timer events, and the next tick
    // would otherwise open a second prompt on top of the first.
    firmwarePromptShown_ = true;
    const std::string message = "Firmware version mismatch - " + text + ". " +
                                "It is highly recommended to start firmware upgrade - Would you like to start "
                                "firmware upgrade now?";
    top->Layout();
    top->Refresh();
    top->Update();
    JOXSAUpgrade upgrade(this, adminMode.load(), 0, wxDefaultSize);
    YesNoWithCheckBoxDialog prompt(top, wxID_ANY, "Warning", wxDefaultPosition, wxSize(360, 230),
                                   wxDEFAULT_DIALOG_STYLE, "dialog");
    prompt.baseSize = wxSize(360, 230);
    prompt.createContent(wxString::FromUTF8(message), "Don't show this message again", false);
    const int answer = prompt.ShowModal();
    // The check box counts whatever the answer was, so ticking it and declining also switches the
    // check off. The "0" stored here is what the test above reads from the user configuration.
    if (prompt.checkBox != nullptr && prompt.checkBox->GetValue())
        if (!ConfigReader::getInstance()->setValue(ConfigKeys::CoreVersionCheck, "0", ConfigSource::User))
            JOX_LOG(LogLevel::Error, "Can't switch the firmware version check off!");
    if (answer == wxID_OK) {
        upgrade.SetDoubleBuffered(true);
        upgrade.prepareUpgradeAll(connectionManager_);
        upgrade.ShowModal();
    }
}

// Serves three buttons. The plain upgrade passes an empty path; the FPGA one asks for an .mcs file
// and goes through the bootloader; the remaining one asks for a .hex file and does not.
void JOXSAConfigPanel::onUpgradeButton(wxCommandEvent& event)
{
    const int row = deviceList_->getSelection();
    if (row == -1)
        return;
    // The page timer rests while the dialogs and the upgrade run. Every way out below this point
    // must start it again with the saved interval, or the page stops updating.
    const int interval = pageTimer_->GetInterval();
    pageTimer_->Stop();
    const std::uint32_t id = deviceList_->getElementIdAt(static_cast<unsigned>(row));
    std::string path;
    bool viaBootloader = false;
    if (event.GetId() != PropertyDataMain::UpgradeId) {
        const bool fpga = event.GetId() == PropertyDataMain::UpgradeFpgaId;
        const std::string kind = fpga ? "mcs" : "hex";
        const wxString wildcard = fpga ? "*.mcs" : "*.hex";
        // A unit that cannot be reached gives type 0, and its folder is then looked up and
        // remembered under 0.
        const std::uint16_t type = getUnitHwType(id);
        const wxString start = findFirmwareFolder(type, kind);
        wxString chosen;
        // A chooser that has been set replaces the file dialog. It cancels by returning an empty
        // string, which is also what a cancelled dialog leaves in `chosen`.
        if (chooseFirmwareFile) {
            chosen = chooseFirmwareFile(start, wildcard);
        } else {
            wxFileDialog dialog(this, wxGetTranslation("Open Firmware file"), start, "", wildcard,
                                wxFD_OPEN | wxFD_FILE_MUST_EXIST, wxDefaultPosition, wxDefaultSize, "filedlg");
            if (dialog.ShowModal() != wxID_CANCEL)
                chosen = dialog.GetPath();
        }
        if (chosen.empty()) {
            pageTimer_->Start(interval, wxTIMER_CONTINUOUS);
            return;
        }
        // UTF-8 matches findFirmwareFolder(), which reads the remembered folder back as UTF-8.
        path = chosen.utf8_string();
        rememberFirmwareFolder(type, kind, path);
        viaBootloader = fpga;
    }
    {
        // The block destroys the upgrade dialog before the wait for the unit opens its own.
        JOXSAUpgrade upgrade(this, adminMode.load(), 0, wxDefaultSize);
        upgrade.SetDoubleBuffered(true);
        upgrade.prepareElementUpgrade(connectionManager_, id, path, viaBootloader);
        upgrade.ShowModal();
    }
    (void)waitForUnit(id);
    // The timer resumes only after the wait, and the list is updated even if the unit did not come
    // back.
    pageTimer_->Start(interval, wxTIMER_CONTINUOUS);
    updateDeviceList(false);
}

// Returns 0 for every failure: no id, no manager, no proxy or no connection entry. Callers cannot
// tell these apart.
std::uint16_t JOXSAConfigPanel::getUnitHwType(std::uint32_t elementId)
{
    if (elementId == 65530 || connectionManager_ == nullptr)
        return 0;
    std::shared_ptr<IUnitProxy> proxy;
    if (!connectionManager_->getProxy(proxy, elementId) || !proxy)
        return 0;
    const auto entry = proxy->getConnectionEntry();
    return entry ? entry->getHWType() : 0;
}

// Gives an empty string when nothing is remembered or the folder no longer exists, which leaves
// the starting place to the file dialog. The remembered entry itself is not dropped, so a drive
// that returns is found again.
wxString JOXSAConfigPanel::findFirmwareFolder(std::uint16_t hwType, const std::string& kind) const
{
    const std::string folder = firmwareFolders_.find(hwType, kind);
    if (folder.empty())
        return {};
    const wxString text = wxString::FromUTF8(folder);
    return wxDir::Exists(text) ? text : wxString();
}

// The file is rewritten only when remember() returns true.
void JOXSAConfigPanel::rememberFirmwareFolder(std::uint16_t hwType, const std::string& kind,
                                              const std::string& filePath)
{
    if (firmwareFolders_.remember(hwType, kind, filePath))
        storeFirmwareFolders();
}

// Also sets the path that storeFirmwareFolders() writes to, so it has to run before the first
// folder is remembered.
void JOXSAConfigPanel::restoreFirmwareFolders()
{
    firmwareFoldersPath_ = PathManager::getInstance()->getPath(FirmwareFolders::relativePath);
    firmwareFolders_.restore(firmwareFoldersPath_);
}

// A failed write is ignored: the folders still hold for this run and only the next one starts
// without them.
void JOXSAConfigPanel::storeFirmwareFolders()
{
    (void)firmwareFolders_.store(firmwareFoldersPath_);
}

} // namespace JOX
