#include <manager_pages/simple_progress_monitor.h>

#include <manager_ui/controls/jox_custom_check_box.h>
#include <manager_ui/jox_colours.h>

#include <wx/gauge.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace JOX {

SimpleProgressMonitor::SimpleProgressMonitor(wxWindow* parent, std::string title)
    : wxDialog(parent, wxID_ANY, wxString::FromUTF8(title), wxDefaultPosition, wxSize(570, 110),
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX, "dialog")
{
    setDirectMode();
    SetBackgroundColour(JOXColours::background());
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(createProgressPanel(this, false, 0), 2, wxEXPAND);
    SetSizer(sizer);
    partialGauge()->Hide();
    logView()->Hide();
    partialCaption()->Hide();
    forcedModeBox()->Hide();
    mainCaption()->SetBackgroundColour(JOXColours::background());
    mainCaption()->SetForegroundColour(*wxWHITE);
    Layout();
    Centre(wxBOTH);
}

} // namespace JOX
