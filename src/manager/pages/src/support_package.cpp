/*
 * Gathers the data folder's config, logs and queues into one zip archive and guides the user to
 * mail it. The collected folders are first copied to a staging folder named after the report id
 * below "tmp", then the archive is written from that copy, and the staging folder is removed once
 * the archive is complete. Copying and zipping run on a worker thread that reports through
 * `WorkSteps`, while dialogs stay on the UI thread. Mailing is a separate call, made with the path
 * of a finished package.
 */
#include <manager_pages/support_package.h>

#include <manager_ui/dialog_chrome.h>
#include <manager_ui/dialog_helper.h>

#include <manager_ui/controls/jox_toggle_switch.h>
#include <manager_ui/jox_colours.h>
#include <manager_ui/jox_helper_fonts.h>
#include <manager_ui/sequence_dialog.h>
#include <manager_pages/simple_progress_monitor.h>

#include <manager_core/manager_settings.h>
#include <manager_core/support_mail.h>

#include <unit_config/hw_config_writer.h>

#include <core/file/deployment_config.h>
#include <core/file/file_functions.h>
#include <core/file/file_helpers.h>
#include <core/file/path_manager.h>
#include <core/logger/log.h>

#include <wx/datetime.h>
#include <wx/ffile.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/wfstream.h>
#include <wx/zipstrm.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <vector>

namespace JOX {

namespace {

// Accepts decimal digits with at most one leading minus: "-12" passes, while "", "-" and "1/2" do
// not. As separators and dots are refused, the id can serve as a plain folder name.
bool isReportId(const std::string& id)
{
    const std::size_t digits = !id.empty() && id.front() == '-' ? 1 : 0;
    // The size check comes first because `all_of` is true for an empty range, which would let ""
    // and "-" through.
    return id.size() > digits &&
           std::all_of(id.begin() + static_cast<long>(digits), id.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Resolves a relative path against the current working directory; `path` is UTF-8.
wxString fullPath(const std::string& path)
{
    wxFileName name(wxString::FromUTF8(path));
    name.MakeAbsolute();
    return name.GetFullPath();
}

// The label belongs to `parent`, and the caller still has to add it to a sizer. Setting the font
// after construction is fine here, because a label without `wxST_NO_AUTORESIZE` fits itself to its
// text again.
wxStaticText* pageText(wxWindow* parent, const wxString& text, int points, const wxString& face, int weight,
                       const wxColour& colour)
{
    auto* item = new wxStaticText(parent, wxID_ANY, text);
    item->SetFont(JOXHelper::makeFont(points, face, weight));
    item->SetForegroundColour(colour);
    return item;
}

/// The content of the page "SEND EMAIL".
wxPanel* emailPage(wxWindow* wizard, const std::string& packagePath, const std::string& address)
{
    using namespace JOXHelper;
    auto* panel = new wxPanel(wizard, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxBORDER_NONE,
                              "panel");
    panel->SetBackgroundColour(JOXColours::background());
    const wxColour cyan = JOXColours::accentCyan();
    const wxColour tint10 = tintTowards(JOXColours::background(), cyan, 0.1);
    const wxColour tint20 = tintTowards(JOXColours::background(), cyan, 0.2);
    // Scales sizes to the panel's display: on a Windows screen at 150 %, `dip(20)` gives 30
    // pixels.
    auto dip = [panel](int value) { return panel->FromDIP(value); };
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->AddSpacer(dip(20));

    auto* tile = new JOXCardPanel(panel, wxID_ANY, wxNullColour, 0, 32);
    tile->SetMinSize(panel->FromDIP(wxSize(64, 64)));
    tile->setFillColour(tint10);
    tile->setBorderColour(tint20);
    // The character lies in Unicode's private use area, so it has a shape only in the symbol font
    // set below; another font would show a blank or a box.
    auto* icon = new wxStaticText(tile, wxID_ANY, wxString(wxUniChar(0xE0BE)), wxDefaultPosition, wxDefaultSize,
                                  wxALIGN_CENTRE_HORIZONTAL | wxST_NO_AUTORESIZE);
    icon->SetFont(makeFont(28, FACE_MATERIAL_SYMBOLS, 400));
    // Without automatic resizing the label keeps the size of its first font.
    icon->SetMinSize(icon->GetTextExtent(icon->GetLabel()));
    icon->SetForegroundColour(cyan);
    // The label has a background of its own, which must match the tile's fill or it would stand
    // out as a rectangle.
    icon->SetBackgroundColour(tint10);
    auto* tileSizer = new wxBoxSizer(wxVERTICAL);
    // Equal stretch above and below the icon centres it vertically, as the alignment flag acts
    // only across the sizer's direction.
    tileSizer->AddStretchSpacer(1);
    tileSizer->Add(icon, 0, wxALIGN_CENTER_HORIZONTAL);
    tileSizer->AddStretchSpacer(1);
    tile->SetSizer(tileSizer);
    sizer->Add(tile, 0, wxALIGN_CENTER_HORIZONTAL);
    sizer->AddSpacer(dip(14));

    sizer->Add(pageText(panel, "SEND EMAIL", 18, FACE_SPACE_GROTESK, 700, JOXColours::textPrimary()), 0,
               wxALIGN_CENTER_HORIZONTAL);
    auto* underline = new wxPanel(panel, wxID_ANY, wxDefaultPosition, panel->FromDIP(wxSize(40, 3)), wxBORDER_NONE,
                                  "panel");
    // The sizer goes by the minimum size; an empty panel has no content from which to derive one.
    underline->SetMinSize(panel->FromDIP(wxSize(40, 3)));
    underline->SetBackgroundColour(cyan);
    sizer->Add(underline, 0, wxALIGN_CENTER_HORIZONTAL | wxTOP | wxBOTTOM, dip(10));
    sizer->Add(pageText(panel, "After clicking NEXT, attach the diagnostics package and fill in the email body:", 10,
                        FACE_MANROPE, 400, JOXColours::textSecondary()),
               0, wxALIGN_CENTER_HORIZONTAL);
    sizer->Add(pageText(panel, wxString::FromUTF8(packagePath), 8, FACE_MANROPE, 400, cyan), 0,
               wxALIGN_CENTER_HORIZONTAL | wxTOP, dip(4));
    sizer->AddSpacer(dip(14));
    sizer->Add(pageText(panel, "If the email client does not start automatically, send manually to:", 9, FACE_MANROPE,
                        400, JOXColours::textSecondary()),
               0, wxALIGN_CENTER_HORIZONTAL);
    sizer->Add(pageText(panel, wxString::FromUTF8(address), 10, FACE_SPACE_GROTESK, 700, cyan), 0,
               wxALIGN_CENTER_HORIZONTAL | wxTOP, dip(2));
    sizer->AddSpacer(dip(16));
    sizer->Add(pageText(panel, "Please include the following in the email body:", 10, FACE_SPACE_GROTESK, 700,
                        JOXColours::textPrimary()),
               0, wxALIGN_CENTER_HORIZONTAL);
    sizer->AddSpacer(dip(8));
    for (const char* line : {"A detailed problem description", "Steps to reproduce the issue (if possible)",
                             "Confirm the diagnostics file is attached"}) {
        // A panel per line keeps symbol and text together, so that the pair is centred as one
        // item.
        auto* row = new wxPanel(panel, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxBORDER_NONE,
                                "panel");
        row->SetBackgroundColour(JOXColours::background());
        auto* rowSizer = new wxBoxSizer(wxHORIZONTAL);
        rowSizer->Add(pageText(row, wxString(wxUniChar(0xE5CA)), 11, FACE_MATERIAL_SYMBOLS, 400,
                               JOXColours::accentOrange()),
                      0, wxALIGN_CENTER_VERTICAL | wxRIGHT, dip(6));
        rowSizer->Add(pageText(row, line, 10, FACE_MANROPE, 400, JOXColours::textSecondary()), 0,
                      wxALIGN_CENTER_VERTICAL);
        row->SetSizer(rowSizer);
        sizer->Add(row, 0, wxALIGN_CENTER_HORIZONTAL | wxTOP, dip(4));
    }
    panel->SetSizer(sizer);
    return panel;
}

/// Copies the data folder's config, logs and queues into `staging`, in the
/// byte order of their paths, one step each. False (logged) when one cannot
/// be copied. Any thread.
bool copyDataFolders(const PathManager& paths, const std::string& staging, WorkSteps& steps)
{
    // The caller has already counted one step of four for the configuration check. Starting at 1
    // keeps that step, and the three folders bring the bar to 4.
    steps.start(4, 1);
    std::array<std::string, 3> folders{"config", "logs", "queues"};
    std::sort(folders.begin(), folders.end(), [&](const std::string& a, const std::string& b) {
        return paths.getPath(a) < paths.getPath(b);
    });
    for (const std::string& folder : folders) {
        const std::string source = paths.getPath(folder);
        std::string error;
        if (!copyPath(source, staging + "/" + folder, error)) {
            JOX_LOG(LogLevel::Error, "Couldn't copy directory: " << source);
            return false;
        }
        steps.step();
    }
    return true;
}

/// The regular files below `folder` in archive order; a link is no file of
/// the package (the copy keeps links as links, and what they lead to lies
/// outside the data folder).
std::vector<std::string> regularFilesBelow(const std::string& folder)
{
    std::vector<std::string> files = listFilesRecursive(folder, false, "");
    std::erase_if(files, [](const std::string& path) {
        std::error_code error;
        // `symlink_status` looks at the link itself, whereas `status` would report the type of its
        // target. When the query fails the type is not `regular` either, so such a path is
        // dropped.
        return std::filesystem::symlink_status(path, error).type() != std::filesystem::file_type::regular;
    });
    return files;
}

/// Writes one entry of the archive from the file at `path`. False when the
/// archive can no longer be written; a file that cannot be read or added is
/// logged and left out (or, read in part, makes the archive `incomplete`).
bool addZipEntry(wxZipOutputStream& zip, const std::string& path, bool& incomplete)
{
    // The absolute path is used both to open the file and to name its entry.
    const wxString name = fullPath(path);
    wxFileInputStream input(name);
    if (!input.IsOk()) {
        JOX_LOG(LogLevel::Error, "Can't open file to write: " << path);
        return true;
    }
    // The entry carries the time of packing, not the file's own modification time. Its size is
    // passed as unknown.
    if (!zip.PutNextEntry(name, wxDateTime::Now(), wxInvalidOffset)) {
        JOX_LOG(LogLevel::Error, "Can't add entry to zip archive: " << path);
        return true;
    }
    zip.Write(input);
    // Reaching the end of the file also leaves the input in a non-OK state, so only a real read
    // error counts. The entry has been started by then and cannot be taken back, hence the flag
    // instead of a skip.
    if (input.GetLastError() == wxSTREAM_READ_ERROR) {
        JOX_LOG(LogLevel::Error, "Can't read the whole file into the zip archive: " << path);
        incomplete = true;
    }
    if (!zip.IsOk()) {
        JOX_LOG(LogLevel::Error, "Can't write entry to zip archive: " << path);
        return false;
    }
    return true;
}

/// The work of `zipDirectory`, one step per file; windows are not touched,
/// so any thread may run it.
bool writeZipArchive(const std::string& folder, const std::string& archivePath, WorkSteps& steps)
{
    // Failures are logged here; the toolkit's own messages would pop up as
    // extra dialogs on the next idle.
    wxLogNull quiet;
    // The list is made before the archive is opened, so an archive newly created below `folder`
    // does not try to pack itself.
    const std::vector<std::string> files = regularFilesBelow(folder);
    wxFFileOutputStream file(fullPath(archivePath), "wb");
    if (!file.IsOk()) {
        JOX_LOG(LogLevel::Error, "Can't open archive file: " << archivePath);
        return false;
    }
    bool ok = true;
    {
        // The zip stream only borrows `file`. The inner scope ends it before the file is flushed
        // and closed below, so nothing is left to write to a closed handle.
        wxZipOutputStream zip(file, -1, wxConvUTF8);
        if (!zip.IsOk()) {
            JOX_LOG(LogLevel::Error, "Can't open output archive file: " << archivePath);
            ok = false;
        } else {
            // An empty folder gives a range of 0 and still yields a valid archive without entries.
            steps.start(static_cast<int>(files.size()));
            bool incomplete = false;
            for (const std::string& path : files) {
                if (!addZipEntry(zip, path, incomplete)) {
                    ok = false;
                    break;
                }
                // A file that was left out counts as a step too, so the bar still reaches its end.
                steps.step();
            }
            // A partly read file does not stop the loop: the remaining files are still tried and
            // their errors logged, but the archive is given up in the end.
            ok = ok && !incomplete;
        }
        // Writes the central directory; without it the archive is unusable.
        if (!zip.Close() && ok) {
            // `Close` has run by now even after an earlier failure; `ok` only keeps a second
            // message from following the first.
            JOX_LOG(LogLevel::Error, "Can't finish zip archive: " << archivePath);
            ok = false;
        }
    }
    // The file is closed here rather than by the stream: the stream's own
    // close keeps a handle whose close failed and closes it a second time.
    wxFFile* handle = file.GetFile();
    // Written data may still sit in the buffer, so a full disk can show up only here or in the
    // close. Both results are kept and checked together, so that a failed flush does not skip the
    // close.
    const bool flushed = handle->Flush();
    const bool closed = std::fclose(handle->Detach()) == 0;
    if ((!flushed || !closed) && ok) {
        JOX_LOG(LogLevel::Error, "Can't write archive file: " << archivePath);
        ok = false;
    }
    // The removal has to follow the close, as some platforms refuse to delete an open file.
    if (!ok && !removeFile(archivePath))
        JOX_LOG(LogLevel::Error, "Can't remove the incomplete archive file: " << archivePath);
    return ok;
}

} // namespace

// Asks where to save the package, then builds it. `packagePath` is left as it was when the user
// cancels, but it is set before the build, so a changed path does not mean that the package
// exists: go by the return value.
bool finishCollectFiles(wxWindow* parent, std::string reportId, std::string& packagePath, IConnectionManager* manager)
{
    std::string chosen;
    if (!DialogHelper::askSaveFilePath(parent, "Save Vexo session file", "*.zip", "Lorvenix_Diagnostics_" + reportId,
                                       chosen)) {
        JOX_LOG(LogLevel::Warning, "Operation cancelled!");
        return false;
    }
    packagePath = chosen;
    return buildSupportPackage(parent, reportId, chosen, manager);
}

// Runs on the UI thread and returns only when the package is written or has failed. The stages
// depend on each other: check the id, prepare an empty staging folder, let the configuration
// writer run, copy, zip, clean up.
bool buildSupportPackage(wxWindow* parent, const std::string& reportId, const std::string& packagePath,
                         IConnectionManager* manager)
{
    // The staging folder is removed recursively: its name must stay inside "tmp".
    if (!isReportId(reportId)) {
        JOX_LOG(LogLevel::Error, "JOX::finishCollectFiles: not a report id: \"" << reportId << "\"");
        return false;
    }
    PathManager* paths = PathManager::getInstance();
    const std::string tmp = paths->getPath("tmp");
    if (!fileExists(tmp)) {
        JOX_LOG(LogLevel::Warning, "Strange but TMP folder doesn't exist");
        createDirectory(tmp);
    }
    const std::string staging = tmp + "/" + reportId;
    std::string error;
    // Leftovers from an earlier run with the same id would otherwise end up in the new package.
    if (fileExists(staging)) {
        JOX_LOG(LogLevel::Warning, "Strange output folder exists: "
                                       << staging
                                       << ", this shouldn't happen, but this folder will be deleted and this "
                                          "operation will continue.");
        if (!removeDirectory(staging, error))
            JOX_LOG(LogLevel::Error,
                    "Something went wrong during delete of derectory: " << staging << ", error: " << error);
    }
    if (!createDirectory(staging)) {
        JOX_LOG(LogLevel::Error, "Couldn't create directory: " << staging << ", this operation will terminate!");
        return false;
    }
    {
        // This scope destroys the first progress dialog before `zipDirectory` opens its own.
        SimpleProgressMonitor progress(parent, "Creating archive package");
        progress.Show();
        progress.setMainRange(4);
        {
            // The writer is finished and destroyed before the copy starts, so it is not at work on
            // the UI thread while the worker reads the folders.
            HWConfigWriter writer(manager, {});
            writer.checkForChanges();
        }
        progress.stepMain();
        // Off the UI thread: the logs alone may be large.
        const bool copied =
            runOffUiThread(progress, [&](WorkSteps& steps) { return copyDataFolders(*paths, staging, steps); });
        progress.Hide();
        // The partial copy stays on disk; a later run with the same id deletes it before it
        // starts.
        if (!copied)
            return false;
    }
    if (!zipDirectory(parent, staging, packagePath)) {
        JOX_LOG(LogLevel::Error, "The support package could not be written: " << packagePath
                                                                              << "; the collected files stay in: "
                                                                              << staging);
        return false;
    }
    // The package is already complete, so a staging folder that cannot be removed is logged but
    // does not turn success into failure.
    if (!removeDirectory(staging, error))
        JOX_LOG(LogLevel::Error, "Something went wrong during delete of derectory: " << staging << ", error: " << error);
    return true;
}

bool zipDirectory(wxWindow* parent, std::string folder, std::string archivePath)
{
    SimpleProgressMonitor progress(parent, "Creating archive package");
    progress.Show();
    progress.SetBackgroundColour(JOXColours::background());
    progress.setMainText("Diagnostic Data Collection");
    // The lambda may refer to the parameters because `runOffUiThread` returns only after the
    // worker has ended.
    const bool ok =
        runOffUiThread(progress, [&](WorkSteps& steps) { return writeZipArchive(folder, archivePath, steps); });
    progress.Hide();
    return ok;
}

// Shows the instructions page and, unless the user aborts, opens a mail link. True means that the
// user went on, not that a mail was sent or a mail client started; for that case the page names
// the address and the package path.
bool showEMailSend(wxWindow* parent, std::string reportId, std::string packagePath)
{
    const std::string address = ManagerSettings::value(ManagerSettings::SupportContact);
    auto* wizard = new SequenceDialog(parent);
    wizard->showQuitButton(true);
    wizard->addCustomPage(emailPage(wizard, packagePath, address), nullptr);
    wizard->SetDoubleBuffered(true);
    wizard->ShowModal();
    if (wizard->wasAborted()) {
        JOX_LOG(LogLevel::Error, "Operation cancelled!");
        // The dialog lives on the heap and `ShowModal` only hides it, so both ways out have to
        // call `Destroy`. The page goes with it as its child window.
        wizard->Destroy();
        return false;
    }
    (void)openUrl(supportMailLink(address, reportId, packagePath));
    wizard->Destroy();
    return true;
}

} // namespace JOX
