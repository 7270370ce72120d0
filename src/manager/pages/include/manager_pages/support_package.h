#pragma once
// The last steps of the support command: the support package (a ZIP archive
// of the data folder's config, logs and queues, the stored hardware
// configuration refreshed first) and the e-mail hand-off. The calls block
// the UI thread's caller; the copying and packing run on a worker thread
// while the UI thread keeps the progress dialogs drawn (runOffUiThread).
// Only regular files of the data folder are packed: a link inside it is
// never followed.

#include <string>

class wxWindow;

namespace JOX {

class IConnectionManager;

/// Asks where to save the package ("Lorvenix_Diagnostics_" + report id by
/// default; an existing file must be confirmed), then builds it with
/// `buildSupportPackage`. True with `packagePath` set when the package was
/// written; false when the user cancelled ("Operation cancelled!", WARNING)
/// or the package could not be built (the step logged why).
bool finishCollectFiles(wxWindow* parent, std::string reportId, std::string& packagePath,
                        IConnectionManager* manager);

/// Builds the package at `packagePath`: refreshes hwconfig.xml from the
/// connected units (`manager` may be null: nothing is asked), copies config,
/// logs and queues of the data folder into the staging folder
/// "tmp/<reportId>" (an old one is removed first), packs it and removes it.
/// False when a folder cannot be copied ("Couldn't copy directory: " +
/// source) or the archive cannot be written; the staging folder then stays.
/// `reportId` must be a decimal number (the staging folder is named after
/// it); anything else is refused.
bool buildSupportPackage(wxWindow* parent, const std::string& reportId, const std::string& packagePath,
                         IConnectionManager* manager);

/// Writes every regular file below `folder` (any depth, sorted by name per
/// folder; links left out) into a new ZIP archive at `archivePath`: one
/// entry per file,
/// named after the file's full path (UTF-8), dated now, compressed at the
/// default level. A file that cannot be read or added is logged and left
/// out. False when the archive cannot be opened, written or closed; an
/// incomplete archive is removed then.
[[nodiscard]] bool zipDirectory(wxWindow* parent, std::string folder, std::string archivePath);

/// Shows the page "SEND EMAIL" (what to attach, the package path, the
/// support address, what to write); NEXT opens the prepared "mailto:" link
/// (`supportMailLink`) with the desktop's mail program and gives true;
/// leaving the page logs "Operation cancelled!" (ERROR) and gives false.
bool showEMailSend(wxWindow* parent, std::string reportId, std::string packagePath);

} // namespace JOX
