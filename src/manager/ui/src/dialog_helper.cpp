/*
 * Shows modal questions, a warning and a save dialog, converting UTF-8 std::string texts to
 * wxString and the user's answer to a plain number, flag or path.
 */
#include <manager_ui/dialog_helper.h>

#include <core/file/file_helpers.h>
#include <core/logger/log.h>

#include <wx/filedlg.h>
#include <wx/msgdlg.h>

namespace JOX::DialogHelper {

int askYesNoCancel(const std::string& text)
{
    wxMessageDialog dialog(nullptr, wxString::FromUTF8(text), "Vexo Application - Question",
                           wxYES_NO | wxCANCEL | wxICON_INFORMATION);
    const int answer = dialog.ShowModal();
    // 0 is yes and 1 is no; everything else, such as closing the dialog, counts as cancel and
    // gives 2.
    return answer == wxID_YES ? 0 : answer == wxID_NO ? 1 : 2;
}

int askYesNo(const std::string& text)
{
    wxMessageDialog dialog(nullptr, wxString::FromUTF8(text), "Vexo Application - Question",
                           wxYES_NO | wxICON_QUESTION);
    return dialog.ShowModal() == wxID_YES ? 0 : 1;
}

void showWarning(const std::string& text)
{
    JOX_LOG(LogLevel::Info, "Warning dialog: " << text);
    wxMessageDialog dialog(nullptr, wxString::FromUTF8(text), "Application warning", wxOK | wxICON_WARNING);
    dialog.ShowModal();
}

bool askSaveFilePath(wxWindow* parent, const std::string&, const std::string& wildcard,
                     const std::string& defaultName, std::string& path)
{
    wxFileDialog dialog(parent, "Save Vexo session file", "", wxString::FromUTF8(defaultName),
                        wxString::FromUTF8(wildcard), wxFD_SAVE, wxDefaultPosition, wxDefaultSize, "filedlg");
    dialog.Centre(wxBOTH);
    if (dialog.ShowModal() == wxID_CANCEL)
        return false;
    const std::string chosen = dialog.GetPath().utf8_string();
    // The dialog runs without wxFD_OVERWRITE_PROMPT, so an existing file is asked about here. A
    // refusal ends the whole call; the file dialog doesn't open again. path is written last and
    // keeps its old value whenever false is returned.
    if (fileExists(chosen)) {
        wxMessageDialog confirm(parent, "File already exist! Do you want to overwrite?", "Please confirm",
                                wxYES_NO | wxICON_QUESTION);
        if (confirm.ShowModal() != wxID_YES)
            return false;
    }
    path = chosen;
    return true;
}

} // namespace JOX::DialogHelper
