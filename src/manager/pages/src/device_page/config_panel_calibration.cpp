// Calibration sessions of the configuration page: start, stop (with the
// report) and move, and the end of a session when the program quits.
#include <manager_pages/device_page/joxsa_config_panel.h>

#include <manager_ui/dialog_helper.h>

#include <manager_pages/device_page/device_list_panel.h>
#include "property_data_p.h"

#include <manager_core/vexo_helper.h>

#include <firmware/calibration_report.h>
#include <firmware/calibration_state_files.h>

#include <core/file/file_helpers.h>
#include <core/logger/log.h>

#include <wx/msgdlg.h>

#include <filesystem>

namespace JOX {
namespace {

// Ends a session by removing both of its files. Once the calibration file is gone there is no
// active id, so the button offers a start again. Call it after the report, not before:
// writeCalibrationReport() falls back on the stored service id when the unit gives none.
void clearCalibrationSessionFiles()
{
    removeIdFile(getActiveCalibrationFilePath());
    removeIdFile(getActiveServiceIdFilePath());
}

// Blocks until the operator presses OK. Both texts are taken as UTF-8, so folder and file names
// can be put in as they are.
void box(wxWindow* parent, const std::string& text, const std::string& caption, long icon)
{
    wxMessageDialog dialog(parent, wxString::FromUTF8(text), wxString::FromUTF8(caption), wxOK | icon);
    dialog.ShowModal();
}

} // namespace

// One button for three actions, chosen by comparing the active id with the selected row's id. With
// 12 active, pressing it on row 12 stops the session and writes the report, while pressing it on
// row 15 asks first and then moves the session to 15. With 0 active it starts one on the row.
void JOXSAConfigPanel::onCalibrationButton(wxCommandEvent&)
{
    const int row = deviceList_->getSelection();
    // 65530 stands for "no unit" here. A listed row can yield it too, or 0, so both are refused
    // below along with the missing selection.
    const std::uint32_t rowId = row == -1 ? 65530 : deviceList_->getElementIdAt(static_cast<unsigned>(row));
    const std::uint32_t active = readActiveCalibrationId();
    if (row == -1 || rowId == 0 || rowId == 65530) {
        box(this, "Select a unit before starting calibration.", "Calibration", wxICON_INFORMATION);
        return;
    }
    if (active != 0 && active == rowId) {
        // The report comes first because it may need the service id file removed next. The session
        // ends whatever becomes of the report, even if the operator declines to overwrite an old
        // one.
        writeCalibrationReport(active);
        clearCalibrationSessionFiles();
        JOX_LOG(LogLevel::Info, "Calibration session stopped from _CONFIG.");
    } else if (active != 0) {
        // askYesNo returns 0 for yes, so any other answer leaves the running session as it was.
        if (DialogHelper::askYesNo("Calibration for unit ID: " + std::to_string(active) +
                                   " will be stopped. Do you want to continue?") != 0)
            return;
        // The old session is over from here on, without a report. The result of the new start is
        // therefore dropped and the page is refreshed either way, whereas a failed plain start
        // returns early.
        clearCalibrationSessionFiles();
        JOX_LOG(LogLevel::Info, "Calibration session stopped from _CONFIG for ID: "
                                    << active << " to start ID: " << rowId);
        (void)startCalibrationSession(rowId);
    } else if (!startCalibrationSession(rowId)) {
        return;
    }
    if (propertyData_ != nullptr) {
        propertyData_->updateCalibrationButton();
        // The selection is read again because the message boxes above ran their own event loops,
        // and the row may have changed meanwhile.
        const int selected = deviceList_->getSelection();
        if (selected != -1)
            propertyData_->Update(connectionManager_, deviceList_->getElementIdAt(static_cast<unsigned>(selected)));
    }
}

// Makes `elementId` the active unit. An id of 0 or 65530 and a failed write both leave `written`
// false and end in the same error box.
bool JOXSAConfigPanel::startCalibrationSession(std::uint32_t elementId)
{
    bool written = false;
    if (elementId != 0 && elementId != 65530) {
        // A service id left from an earlier session must go first, or this unit's report could be
        // named after another unit's service.
        removeIdFile(getActiveServiceIdFilePath());
        written = writeIdToFile(getActiveCalibrationFilePath(), elementId);
    }
    if (!written) {
        box(this, "Cannot start calibration session.", "Calibration", wxICON_ERROR);
        return false;
    }
    // Asked for only once the session is on file. A result of 0 is no failure: the session runs
    // on, and the report looks for the id again when it is stopped.
    const std::uint32_t serviceId = VexoHelper::ensureServiceId(connectionManager_, elementId);
    if (serviceId != 0)
        JOX_LOG(LogLevel::Info, "Calibration session SERVICE ID: " << serviceId);
    else
        JOX_LOG(LogLevel::Warning, "Calibration started without SERVICE ID for ID: " << elementId);
    JOX_LOG(LogLevel::Info, "Calibration session started from _CONFIG for ID: " << elementId);
    return true;
}

// Goes through the preconditions before it reads the unit: folder configured, folder present,
// service id known, overwrite agreed. Each failure is shown and logged here, as the caller gets no
// result.
void JOXSAConfigPanel::writeCalibrationReport(std::uint32_t id)
{
    const std::string caption = "Calibration report";
    const std::string notWritten = "Calibration report has not been written.\n\n";
    const std::string folder = calibrationReportsFolder();
    if (folder.empty()) {
        box(this, notWritten + "GDRIVE_LOCAL is not set, so the reports folder cannot be located.", caption,
            wxICON_EXCLAMATION);
        JOX_LOG(LogLevel::Warning, "No calibration report for ID: " << id << " - GDRIVE_LOCAL is not set.");
        return;
    }
    // With the error code the check does not throw; a path that cannot be examined counts as a
    // missing folder.
    std::error_code ec;
    if (!std::filesystem::is_directory(folder, ec)) {
        box(this, notWritten + "The reports folder does not exist:\n" + folder, caption, wxICON_EXCLAMATION);
        JOX_LOG(LogLevel::Warning, "No calibration report for ID: " << id << " - missing folder: " << folder);
        return;
    }
    // The unit's own service id wins. The stored one is used only when the unit cannot be asked or
    // answers 0.
    std::uint32_t serviceId = 0;
    if (!VexoHelper::getServiceId(connectionManager_, id, serviceId) || serviceId == 0)
        serviceId = readActiveServiceId();
    if (serviceId == 0) {
        box(this, notWritten + "Unit ID: " + std::to_string(id) + " has no SERVICE ID, and the report is named after it.",
            caption, wxICON_EXCLAMATION);
        JOX_LOG(LogLevel::Warning, "No calibration report for ID: " << id << " - no SERVICE ID assigned.");
        return;
    }
    const std::string name = calibrationReportFileName(serviceId);
    const std::string path = (std::filesystem::path(folder) / name).string();
    if (fileExists(path) &&
        DialogHelper::askYesNo("Calibration report " + name + " already exists in:\n" + folder +
                               "\n\nDo you want to overwrite it?") != 0) {
        JOX_LOG(LogLevel::Info, "Calibration report for ID: " << id << " not overwritten on operator request.");
        return;
    }
    // The report is built in full before the path is touched, so a unit that cannot be read leaves
    // an existing report intact.
    CalibrationReport report(connectionManager_);
    if (!report.build(id)) {
        box(this, notWritten + "Unit ID: " + std::to_string(id) + " could not be read.", caption, wxICON_ERROR);
        JOX_LOG(LogLevel::Warning, "Cannot read unit ID: " << id << " for the calibration report.");
    } else if (report.writeToFile(path)) {
        box(this, "Calibration report created.\n\nFolder:\n" + folder + "\n\nFile:\n" + name, caption,
            wxICON_INFORMATION);
        JOX_LOG(LogLevel::Info, "Calibration report written: " << path);
    } else {
        box(this, notWritten + "Cannot write:\n" + path, caption, wxICON_ERROR);
        JOX_LOG(LogLevel::Warning, "Cannot write calibration report: " << path);
    }
}

// Quitting asks nothing and writes no report; it only drops the session so that the next run does
// not find it active.
void JOXSAConfigPanel::stopCalibrationOnQuit()
{
    if (readActiveCalibrationId() == 0)
        return;
    JOX_LOG(LogLevel::Info, "Stopping calibration session on VexoManager quit.");
    clearCalibrationSessionFiles();
}

} // namespace JOX
