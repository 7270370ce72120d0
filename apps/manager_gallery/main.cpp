// Writes pictures of the manager's main frame, its dialogs and its own
// controls, each in a telling state, as PNG files into a folder:
//
//   xvfb-run -a build/default/bin/vexo_manager_gallery [FOLDER]   (default build/gallery)
//
// Units are simulated in this process. Not a test: a look at the windows.
#include <manager_ui/controls/jox_custom_check_box.h>
#include <manager_ui/controls/jox_custom_dropdown.h>
#include <manager_ui/controls/jox_custom_menu_navigation_button.h>
#include <manager_ui/controls/jox_custom_scroll_bar.h>
#include <manager_ui/controls/jox_toggle_switch.h>
#include <manager_ui/event_ids.h>
#include <manager_ui/jox_colours.h>
#include <manager_ui/jox_helper_fonts.h>
#include <manager_ui/joxsa.h>
#include <manager_ui/joxsa_sw_upgrade.h>
#include <manager_ui/joxsa_upgrade.h>
#include <manager_ui/placeholders/slint_hosts.h>
#include <manager_ui/vexo_logger_manager.h>

#include <manager_core/start_choice.h>

#include <runtime/vexo_context_ext.h>

#include <core/core_startup.h>

#include <cstdio>

#include <wx/app.h>
#include <wx/dcmemory.h>
#include <wx/dcclient.h>
#include <wx/frame.h>
#include <wx/gauge.h>
#include <wx/image.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/utils.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>

namespace {

std::string outputFolder = "build/gallery/";

void pump(int milliseconds)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (std::chrono::steady_clock::now() < end) {
        wxTheApp->ProcessPendingEvents();
        wxYield();
        wxMilliSleep(5);
    }
}

void shoot(wxWindow* window, const std::string& name)
{
    window->Move(0, 0);
    window->Raise();
    window->Refresh();
    window->Update();
    pump(600);
    const wxSize size = window->GetClientSize();
    wxBitmap bitmap(size.x, size.y, 24);
    {
        wxMemoryDC memory(bitmap);
        wxClientDC source(window);
        memory.Blit(0, 0, size.x, size.y, &source, 0, 0);
    }
    const std::string path = outputFolder + name + ".png";
    bitmap.SaveFile(path, wxBITMAP_TYPE_PNG);
    std::printf("%s\n", path.c_str());
}

class Gallery : public wxApp {
public:
    bool OnInit() override
    {
        wxInitAllImageHandlers();
        CallAfter([this] { run(); });
        return true;
    }

private:
    void run()
    {
        const JOX::StartChoice choice = JOX::chooseStart({}, false, "19.0.5973");
        auto* frame = new JOX::JOXSA(wxString::FromUTF8(choice.title), 0, 0, {}, {});
        frame->Centre();
        frame->Show();
        pump(1500);
        JOX::AlertInfo alerts;
        alerts.newVersionAlert = true;
        alerts.newVersion = "19.1.6000";
        alerts.firmwareAlert = true;
        alerts.firmwareMessage = "At least one unit is in bootloader state";
        frame->oneShotRun = true; // keep the shown alerts
        frame->starterHost()->starter().setAlerts(alerts);
        shoot(frame, "frame_start_page");
        frame->starterHost()->clickCard("settings");
        pump(500);
        shoot(frame, "frame_settings_page");
        frame->starterHost()->clickCard("config");
        pump(100);
        wxCommandEvent back(wxEVT_BUTTON, JOX::Ids::BackFromSettings);
        frame->GetEventHandler()->ProcessEvent(back);

        {
            auto* upgrade = new JOX::JOXSAUpgrade(frame, true, 0, wxDefaultSize);
            upgrade->prepareUpgradeAll(nullptr);
            upgrade->log("Checking for hardware configuration changes.");
            upgrade->log("Upgrading unit VTCRESTOR-2002 ...");
            upgrade->setMainText("Unit 2 of 3");
            upgrade->setMainValue(60);
            upgrade->setPartialText("Programming FLASH");
            upgrade->setPartialValue(35);
            upgrade->Show();
            shoot(upgrade, "dialog_firmware_upgrade");
            upgrade->Destroy();
        }
        {
            auto* software = new JOX::JOXSASWUpgrade(frame);
            software->prepare();
            software->log("Current version: 19.0.5973");
            software->log("Newer version available: 19.1.6000");
            software->setMainValue(42);
            software->Show();
            shoot(software, "dialog_software_update");
            software->Destroy();
        }
        {
            auto* logging = new JOX::VexoLoggerManager(frame);
            logging->Show();
            shoot(logging, "dialog_logging");
            logging->Destroy();
        }
        controls(frame);
        frame->Destroy();
        pump(200);
        ExitMainLoop();
    }

    void controls(wxWindow* parent)
    {
        auto* window = new wxFrame(parent, wxID_ANY, "Controls", wxDefaultPosition, wxSize(520, 420));
        window->SetBackgroundColour(JOX::JOXColours::background());
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        auto* row = new wxBoxSizer(wxHORIZONTAL);
        auto* on = new JOX::JOXToggleSwitch(window, wxID_ANY, 1);
        on->SetValue(1);
        auto* off = new JOX::JOXToggleSwitch(window, wxID_ANY, 1);
        auto* disabled = new JOX::JOXToggleSwitch(window, wxID_ANY, 1);
        disabled->Enable(false);
        for (wxWindow* w : {static_cast<wxWindow*>(on), static_cast<wxWindow*>(off), static_cast<wxWindow*>(disabled)})
            row->Add(w, 0, wxALL, 8);
        auto* check = new JOX::JOXCustomCheckBox(window, wxID_ANY, "Validation");
        check->SetValue(true);
        row->Add(check, 0, wxALL | wxALIGN_CENTER_VERTICAL, 8);
        sizer->Add(row);
        const wxString items[] = {"USB", "DANTE", "ADAT WITH A VERY LONG NAME THAT DOES NOT FIT"};
        auto* dropdown = new JOX::JOXCustomDropdown(window, wxID_ANY, wxDefaultPosition, wxSize(180, 28), 3, items);
        dropdown->SetSelection(2);
        sizer->Add(dropdown, 0, wxALL, 8);
        auto* field = new JOX::JOXCustomTextCtrl(window, wxID_ANY, "192.168.1.300", true);
        field->setHighlightColour(wxColour(255, 0, 0));
        sizer->Add(field, 0, wxALL | wxEXPAND, 8);
        auto* card = new JOX::JOXCardPanel(window, wxID_ANY, JOX::JOXColours::accentCyan(), 3, 8);
        card->setFillColour(JOX::JOXColours::cardBackground());
        card->SetMinSize(wxSize(300, 60));
        new wxStaticText(card, wxID_ANY, "  A card with an accent strip", wxPoint(10, 20));
        sizer->Add(card, 0, wxALL, 8);
        auto* button = new JOX::JOXCustomMenuNavigationButton(window, wxID_ANY, "FIRMWARE UPGRADE NOW");
        button->SetMinSize(wxSize(120, 56));
        sizer->Add(button, 0, wxALL, 8);
        auto* bar = new JOX::JOXCustomScrollBar(window, wxID_ANY, wxHORIZONTAL);
        bar->SetMinSize(wxSize(300, 10));
        bar->SetScrollbar(400, 100, 1000);
        sizer->Add(bar, 0, wxALL, 8);
        window->SetSizer(sizer);
        window->Show();
        shoot(window, "controls");
        window->Destroy();
    }
};

} // namespace

int main(int argc, char** argv)
{
    if (argc > 1)
        outputFolder = std::string(argv[1]) + "/";
    std::filesystem::create_directories(outputFolder);
    JOX::startCoreServices("jox_gallery");
    JOX::RuntimeOptions options;
    options.mode = JOX::RuntimeOptions::Mode::Direct;
    if (!JOX::VexoContextExt::configure(options))
        std::fprintf(stderr, "warning: the unit runtime keeps its earlier mode\n");
    wxApp::SetInstance(new Gallery);
    int one = 1;
    char* args[] = {argv[0], nullptr};
    return wxEntry(one, args);
}
