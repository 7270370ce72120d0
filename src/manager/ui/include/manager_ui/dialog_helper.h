#pragma once
// The modal questions of the own windows. UI thread only.

#include <string>

class wxWindow;

namespace JOX::DialogHelper {

/// Yes, No, Cancel: 0 for Yes, 1 for No, 2 for anything else.
int askYesNoCancel(const std::string& text);
/// Yes, No: 0 for Yes, 1 otherwise.
int askYesNo(const std::string& text);
/// Logs "Warning dialog: " + text (INFO), then shows the warning.
void showWarning(const std::string& text);
/// Lets the user choose a file to write ("Save Vexo session file"); an
/// existing file must be confirmed. True and `path` set when chosen; false
/// with `path` untouched otherwise.
bool askSaveFilePath(wxWindow* parent, const std::string& title, const std::string& wildcard,
                     const std::string& defaultName, std::string& path);

} // namespace JOX::DialogHelper
