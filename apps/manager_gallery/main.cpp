// Writes pictures of the manager's main frame, its dialogs and its own
// controls, each in a telling state, the unit properties panel's ADVANCED and
// DEFAULT panels, and the plug-in editor's front panel,
// as PNG files into a folder:
//
//   xvfb-run -a build/default/bin/vexo_manager_gallery [FOLDER [--unit-pages]]   (default build/gallery)
//
// With --unit-pages only the unit properties panels are written.
//
// Units are simulated in this process. Not a test: a look at the windows.
#include "editor_pictures.h"
#include "manage_pictures.h"
#include "starter_pictures.h"

#include <bridge/controller_bridge.h>
#include <bridge/slint_midi_dialog.h>
#include <bridge/starter_bridge.h>
#include <manager_factory_pages/page_description.h>
#include <manager_ui/controls/jox_custom_check_box.h>
#include <manager_ui/controls/jox_custom_dropdown.h>
#include <manager_ui/controls/jox_custom_menu_navigation_button.h>
#include <manager_ui/controls/jox_custom_scroll_bar.h>
#include <manager_ui/controls/jox_toggle_switch.h>
#include <manager_pages/device_page/device_list_panel.h>
#include <manager_pages/device_page/joxsa_config_panel.h>
#include <manager_pages/unit_editors/unit_editor_set.h>
#include <manager_pages/diagnostics_selection_dialog.h>
#include <manager_ui/event_ids.h>
#include <manager_ui/jox_colours.h>
#include <manager_ui/jox_helper_fonts.h>
#include <manager_ui/joxsa.h>
#include <manager_ui/manage_page.h>
#include <manager_pages/joxsa_settings.h>
#include <manager_pages/joxsa_sw_upgrade.h>
#include <manager_pages/joxsa_upgrade.h>
#include <manager_pages/manager_pages.h>
#include <manager_ui/sequence_dialog.h>
#include <manager_pages/simple_progress_monitor.h>
#include <manager_pages/vexo_logger_manager.h>

#include <manager_core/frame_geometry.h>
#include <manager_core/start_choice.h>

#include <bridge/starter_bridge.h>

#include <runtime/iconnection_manager_ext.h>
#include <runtime/vexo_context_ext.h>

#include <core/core_startup.h>

#include <cstdio>

#include <wx/app.h>
#include <wx/dcmemory.h>
#include <wx/dcclient.h>
#include <wx/frame.h>
#include <wx/gauge.h>
#include <wx/image.h>
#include <wx/modalhook.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include <chrono>
#include <functional>
#include <cstdio>
#include <filesystem>
#include <thread>

namespace {

// File names are appended to this directly, so it has to end in a slash; main adds one to the
// folder given as argument.
std::string outputFolder = "build/gallery/";
bool unitPagesOnly = false;

// Keeps the windows alive for at least this long while the gallery's code holds the main loop:
// posted events, paints and timers are handled here between two pictures. The time is checked only
// between rounds, so a slow handler can stretch the wait. It also gives wx the chance to delete
// windows that were queued by Destroy.
void pump(int milliseconds)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (std::chrono::steady_clock::now() < end) {
        wxTheApp->ProcessPendingEvents();
        wxYield();
        wxMilliSleep(5);
    }
}

/// A frame as VexoManager builds it: with the windows only it has.
JOX::FrameEnvironment managerFrame()
{
    JOX::FrameEnvironment environment;
    environment.windows = JOX::managerPages();
    return environment;
}

// Brings the window to the screen's corner, lets it paint, and writes its client area to a PNG
// named after `name`. The size is read only after the wait, because layout may still change during
// it.
void shoot(wxWindow* window, const std::string& name)
{
    window->Move(0, 0);
    window->Raise();
    window->Refresh();
    window->Update();
    pump(600);
    const wxSize size = window->GetClientSize();
    const std::string path = outputFolder + name + ".png";
    // The screen holds the toolkit windows laid over the frame's panels too;
    // a copy of the window's own pixels would miss them.
    const wxPoint origin = window->ClientToScreen(wxPoint(0, 0));
    const wxSize screen = wxGetDisplaySize();
    // The screen copy is used only when the whole client area is on screen. On a screen 1280 wide,
    // an area starting at 10 and 1271 wide would end at 1281, so the window's own pixels are
    // copied below instead. The same happens when writeScreenArea answers false.
    if (origin.x >= 0 && origin.y >= 0 && origin.x + size.x <= screen.x && origin.y + size.y <= screen.y &&
        writeScreenArea(path, origin.x, origin.y, size.x, size.y)) {
        std::printf("%s\n", path.c_str());
        return;
    }
    wxBitmap bitmap(size.x, size.y, 24);
    {
        // The inner block ends the memory DC before SaveFile, since a bitmap should not be used
        // elsewhere while it is still selected into a DC.
        wxMemoryDC memory(bitmap);
        wxClientDC source(window);
        memory.Blit(0, 0, size.x, size.y, &source, 0, 0);
    }
    bitmap.SaveFile(path, wxBITMAP_TYPE_PNG);
    std::printf("%s\n", path.c_str());
}

/// The controller page in the frame: both modes, folded and expanded cards
/// and the learn overlay, as the frame's holder writes them.
void controllerPages(JOX::JOXSA* frame)
{
    // Goes to the page the way a user does, by its card on the start page, and waits for it before
    // the page's holder is filled.
    frame->starterApp()->onCardClicked("hui");
    pump(1500);
    JOX::DefaultSlintController& page = frame->controllerHost()->holder();
    using Entry = JOX::IJOXControllerWindow::MappingEntry;
    page.setMappingEntries({Entry{"UNIT_01", "Set port", "Set port", "Set port", "Set port", "HUI", false, false},
                            Entry{"UNIT_02", "Desk In", "Desk Out", "Set port", "Set port", "HUI", true, true},
                            Entry{"UNIT_03", "Set port", "Set port", "Set port", "Set port", "Mackie Control", false,
                                  false}});
    // Mode 1 comes last and stays set, so the learn picture after the loop shows that mode with
    // the overlay on top.
    for (int mode : {0, 1}) {
        page.setMode(mode);
        pump(600);
        shoot(frame, "frame_controller_mode_" + std::to_string(mode));
    }
    page.setMidiLearnActive(true, "TOGGLE DAW");
    pump(600);
    shoot(frame, "frame_controller_learn");
    // The overlay is closed before the page is left, and the back event returns the frame to where
    // the next pictures expect it. ProcessEvent runs the handler before it returns; the pump then
    // lets the change settle.
    page.setMidiLearnActive(false, "");
    wxCommandEvent back(wxEVT_BUTTON, JOX::Ids::BackFromController);
    frame->GetEventHandler()->ProcessEvent(back);
    pump(500);
}

/// The MIDI mapping dialog over the frame in workspace mode, in both
/// palettes, shown without its modal loop.
void midiMappingDialogs(JOX::JOXSA* frame)
{
    for (bool dark : {false, true}) {
        // A new dialog for each palette, since the palette is given to the constructor. Destroy
        // only queues the deletion of a top-level window, and the short pump after it lets that
        // happen before the next dialog opens.
        auto* dialog = new JOX::SlintMidiDialog(frame, &frame->managerPage()->midiManager(), nullptr, dark);
        dialog->openWorkspaceMapping();
        dialog->Show();
        // A new interpreter window takes its place over the dialog only
        // after a few seconds on a loaded machine.
        pump(4000);
        shoot(dialog, dark ? "midi_mapping_dark" : "midi_mapping");
        dialog->Destroy();
        pump(200);
    }
}

class Gallery : public wxApp {
public:
    bool OnInit() override
    {
        wxInitAllImageHandlers();
        // run is posted rather than called, so it starts once the main loop is running and its
        // ExitMainLoop has a loop to end. Returning true is what lets wx go on to that loop.
        CallAfter([this] { run(); });
        return true;
    }

private:
    // Takes all the wx pictures in one go on the UI thread, with pump standing in for the main
    // loop between them. The order matters: the frame is sent back from one page before the next
    // is opened, and it outlives the windows made with it as parent or with its connection
    // manager.
    void run()
    {
        const JOX::StartChoice choice = JOX::chooseStart({}, false, "19.0.5973");
        auto* frame = new JOX::JOXSA(wxString::FromUTF8(choice.title), 0, 0, {}, managerFrame());
        frame->Centre();
        frame->Show();
        pump(1500);
        // The short run needs the frame too, because unitPages takes its connection manager and
        // its pixel scaling from it.
        if (unitPagesOnly) {
            unitPages(frame);
            frame->Destroy();
            pump(200);
            ExitMainLoop();
            return;
        }
        JOX::IJOXStarterWindow::AlertInfo alerts;
        alerts.newVersionAlert = true;
        alerts.newVersion = "19.1.6000";
        alerts.firmwareAlert = true;
        alerts.firmwareMessage = "At least one unit is in bootloader state";
        frame->oneShotRun = true; // keep the shown alerts
        frame->starterHost()->holder().setAlerts(alerts);
        shoot(frame, "frame_start_page");
        frame->starterApp()->onCardClicked("settings");
        pump(500);
        shoot(frame, "frame_settings_page_locked");
        // Posing as the page's back button returns the frame to the start page, from which
        // controllerPages later clicks a card.
        wxCommandEvent back(wxEVT_BUTTON, JOX::Ids::BackFromSettings);
        frame->GetEventHandler()->ProcessEvent(back);
        hiddenAdminSettings();
        supportDialogs(frame);
        controllerPages(frame);
        midiMappingDialogs(frame);

        {
            // The log lines, texts and percentages are set by hand, so the dialog looks caught in
            // the middle of an upgrade. It is shown with Show and not ShowModal, which would not
            // return until someone closed it.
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
        unitPages(frame);
        controls(frame);
        // The frame goes last. Its deletion is only queued here, so the pump gives it time to
        // finish before the loop is told to end.
        frame->Destroy();
        pump(200);
        ExitMainLoop();
    }

    /// The configuration page in admin mode: the ADVANCED page of every
    /// model after a read, with every field holding the widest value its
    /// parameter can hold, and the DEFAULT panel of every model.
    void unitPages(JOX::JOXSA* frame)
    {
        // The size of VexoManager's frame in administration mode.
        const JOX::PixelSize frameSize = JOX::initialFrameSize(1, wxGetDisplaySize().y, [frame](JOX::PixelSize dip) {
            const wxSize pixels = frame->FromDIP(wxSize(dip.width, dip.height));
            return JOX::PixelSize{pixels.x, pixels.y};
        });
        auto* window = new wxFrame(nullptr, wxID_ANY, "Unit properties", wxDefaultPosition,
                                   wxSize(frameSize.width, frameSize.height));
        // The panel works on the frame's connection manager, so this window has to be destroyed
        // before the frame is.
        auto* page = new JOX::JOXSAConfigPanel(window, frame->connectionManager(), true, false, false);
        page->Create();
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(page, 1, wxEXPAND);
        window->SetSizer(sizer);
        window->Show();
        page->updateDeviceList(false);
        struct Shown {
            std::uint32_t id;
            bool advanced;
            std::string name;
        };
        // Filled with every ADVANCED page first and then every DEFAULT page, at most 15 models
        // times two. A hardware type without a page description is left out. The file name takes
        // the model in lower case, so a model "ABC" gives unit_advanced_abc.
        std::vector<Shown> shownUnits;
        // (unit, hardware type) of every model with a factory page.
        const std::pair<std::uint32_t, std::uint16_t> models[] = {
            {2102, 2},  {1002, 3},  {2105, 5},  {2108, 8},  {2109, 9},  {2111, 11}, {2012, 12}, {1003, 13},
            {2115, 15}, {2116, 16}, {2017, 17}, {2118, 18}, {2019, 19}, {2020, 20}, {2002, 24}};
        for (const bool advanced : {true, false}) {
            for (const auto& [id, hwType] : models) {
                if (const JOX::FactoryPages::PageDescription* description = JOX::FactoryPages::pageFor(hwType))
                    shownUnits.push_back({id, advanced, std::string(advanced ? "unit_advanced_" : "unit_default_") +
                                                            wxString(description->model).Lower().ToStdString()});
            }
        }
        for (const Shown& shown : shownUnits) {
            // The ids have to match units in the scenario that main configures; one that is not in
            // the device list is passed over without a picture.
            if (!page->deviceList()->selectElementId(shown.id))
                continue;
            page->RefreshProperties(page->deviceList()->getSelection());
            // The page's first refresh comes with its timer; then it holds still.
            pump(300);
            // Filled after the refresh, which would otherwise put the unit's own values back into
            // the fields. DEFAULT pages keep what the refresh gave them.
            if (shown.advanced)
                fillWidestValues(page);
            pressTab(page->tabButton(shown.advanced));
            window->Layout();
            shoot(window, shown.name);
        }
        refusedApply(window, page);
        window->Destroy();
    }

    /// Answers every modal dialog at once with OK (the picture is of the page
    /// behind it).
    class AnswerDialogs : public wxModalDialogHook {
    protected:
        // Any answer other than wxID_NONE makes ShowModal return it at once without showing the
        // dialog. Without the hook, a message box would hold the gallery until someone clicked.
        int Enter(wxDialog*) override { return wxID_OK; }
        void Exit(wxDialog*) override {}
    };

    /// An APPLY refused on the page: a vtRandel's VU METER SHIFT holding a
    /// number its byte cannot take, marked, with the note above the page.
    void refusedApply(wxFrame* window, JOX::JOXSAConfigPanel* page)
    {
        // The unit is selected and refreshed again because the loop in unitPages moved on to other
        // units and to the DEFAULT page after it.
        if (!page->deviceList()->selectElementId(2012))
            return;
        page->RefreshProperties(page->deviceList()->getSelection());
        pump(300);
        pressTab(page->tabButton(true));
        // The field is channel 1, parameter 2, both counted from 0. A byte ends at 255, so 300 is
        // refused. SetValue sends the text event that typing would send, unlike the ChangeValue
        // used in fillWidestValues.
        page->unitEditors().vtRandel.field(1, 2)->SetValue("300");
        AnswerDialogs answer;
        // The hook applies to every modal dialog of the program, so it is registered only around
        // the one call that may open one.
        answer.Register();
        page->ApplyConfigExt();
        answer.Unregister();
        window->Layout();
        shoot(window, "unit_advanced_vtrandel_refused");
    }

    /// Every shown field of the attached factory page holds the widest value
    /// its parameter can hold (the longer of its range's ends).
    static void fillWidestValues(JOX::JOXSAConfigPanel* page)
    {
        for (JOX::DefaultHWConfigBase* editor : page->unitEditors().factoryEditors()) {
            // Only editors attached to the page count; the others belong to models that are not
            // being shown.
            if (!editor->attached)
                continue;
            const JOX::FactoryShape& shape = editor->shape();
            for (std::uint8_t c = 0; c < shape.channels; ++c) {
                for (std::uint8_t p = 0; p < shape.params; ++p) {
                    wxTextCtrl* field = editor->field(c, p);
                    // Parameters without a field, with a hidden field, or for which endsPair holds
                    // keep what they have.
                    if (field == nullptr || !field->IsShown() || shape.endsPair(p))
                        continue;
                    const JOX::ValueRange range = shape.valueRange(p);
                    const std::string low = std::to_string(range.min);
                    const std::string high = std::to_string(range.max);
                    // Compares the lengths of the printed numbers, not the numbers: for -100..10
                    // the field gets "-100", for 0..255 it gets "255", and a tie such as 10..99
                    // takes the lower end. ChangeValue sends no text event, so the page does not
                    // take this for an edit.
                    field->ChangeValue(low.size() >= high.size() ? low : high);
                }
            }
        }
    }

    /// What a click on a tab does: a press and a release on it.
    static void pressTab(wxWindow* tab)
    {
        // Both events go to the middle of the tab and are handled before ProcessWindowEvent
        // returns, so the page has already reacted when pressTab ends.
        for (wxEventType type : {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP}) {
            wxMouseEvent event(type);
            event.SetPosition(wxPoint(tab->GetClientSize().x / 2, tab->GetClientSize().y / 2));
            event.SetEventObject(tab);
            tab->ProcessWindowEvent(event);
        }
    }

    /// The settings page of a frame in hidden admin mode, unlocked: the
    /// admin-only rows, the ID lists and the mirror row show.
    void hiddenAdminSettings()
    {
        JOX::StartSwitches switches;
        switches.hiddenAdmin = true;
        const JOX::StartChoice choice = JOX::chooseStart(switches, false, "19.0.5973");
        // This needs a second frame, because the administration level is passed to the
        // constructor. The main frame stays open meanwhile and keeps its own level.
        auto* frame = new JOX::JOXSA(wxString::FromUTF8(choice.title), 0, choice.adminLevel, {}, managerFrame());
        frame->Centre();
        frame->Show();
        pump(800);
        frame->starterApp()->onCardClicked("settings");
        pump(300);
        wxCommandEvent unlock(wxEVT_BUTTON, JOX::Ids::SettingsUnlock);
        // The unlock event is sent to the settings page itself, whereas the back events elsewhere
        // go to the frame.
        frame->settingsPage()->ProcessWindowEvent(unlock);
        shoot(frame, "frame_settings_page_hidden_admin_unlocked");
        frame->Destroy();
        pump(100);
    }

    /// The windows of the support command and the sequence dialog's kinds
    /// of pages, each shown without its modal loop.
    void supportDialogs(wxWindow* parent)
    {
        auto* selection = new JOX::DiagnosticsSelectionDialog(parent);
        selection->Show();
        shoot(selection, "dialog_support_selection");
        selection->Destroy();

        const std::vector<std::string> lines = {"These steps will guide you through the system configuration",
                                                "to properly gather diagnostics data.", "", "Before going further,",
                                                "please close all related applications, such as your DAW."};
        wxBitmap picture(220, 120);
        {
            wxMemoryDC dc(picture);
            for (int x = 0; x < 220; ++x) {
                dc.SetPen(wxPen(wxColour(static_cast<unsigned char>(30 + x / 4), 60, static_cast<unsigned char>(90 + x / 3))));
                dc.DrawLine(x, 0, x, 120);
            }
            dc.SetTextForeground(JOX::JOXColours::accentCyan());
            dc.DrawText("UNIT FRONT PANEL", 40, 50);
        }
        struct Kind {
            const char* name;
            // The lambdas refer to `lines` and `picture` of this function, so they may only be
            // called before it returns, as the loop below does.
            std::function<void(JOX::SequenceDialog*)> add;
        };
        const Kind kinds[] = {
            {"icon", [&](JOX::SequenceDialog* d) { d->addIconPage(0xE88E, "CLOSE APPLICATIONS", lines, nullptr, 12); }},
            {"image",
             [&](JOX::SequenceDialog* d) { d->addImagePage(picture, "CONNECT YOUR HARDWARE", {"Front panel, USB port on the left."}, nullptr, 10); }},
            {"text", [&](JOX::SequenceDialog* d) { d->addTextPage("REPRODUCE THE PROBLEM", lines); }},
            {"custom",
             [&](JOX::SequenceDialog* d) {
                 // The panel is a child of the dialog, so wx deletes it together with the dialog.
                 auto* page = new wxPanel(d);
                 page->SetBackgroundColour(JOX::JOXColours::background());
                 auto* text = new wxStaticText(page, wxID_ANY, "A page the caller builds", wxPoint(40, 40));
                 text->SetForegroundColour(JOX::JOXColours::textPrimary());
                 d->addCustomPage(page, nullptr);
             }},
        };
        for (const Kind& kind : kinds) {
            // Every kind gets a dialog of its own with a single page, so its picture shows that
            // page without any step through a sequence. The names follow the kind, as in
            // dialog_sequence_icon_page.
            auto* sequence = new JOX::SequenceDialog(parent);
            sequence->showQuitButton(true);
            kind.add(sequence);
            sequence->Show();
            shoot(sequence, std::string("dialog_sequence_") + kind.name + "_page");
            sequence->Destroy();
        }

        auto* progress = new JOX::SimpleProgressMonitor(parent, "Creating archive package");
        progress->Show();
        progress->setMainRange(4);
        progress->setMainText("Diagnostic Data Collection");
        // Two steps on a range of 4 show the progress underway, neither empty nor full.
        progress->stepMain();
        progress->stepMain();
        shoot(progress, "dialog_simple_progress");
        progress->Destroy();
        pump(100);
    }

    // Lays one of each custom control out in a small frame, with values chosen to show the harder
    // looks: a disabled switch, an item too long for its box and a marked field. The controls are
    // children of the frame and go with it.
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
        // The casts give the list a single element type; three pointers to JOXToggleSwitch would
        // not convert to wxWindow pointers by themselves.
        for (wxWindow* w : {static_cast<wxWindow*>(on), static_cast<wxWindow*>(off), static_cast<wxWindow*>(disabled)})
            row->Add(w, 0, wxALL, 8);
        auto* check = new JOX::JOXCustomCheckBox(window, wxID_ANY, "Validation");
        check->SetValue(true);
        row->Add(check, 0, wxALL | wxALIGN_CENTER_VERTICAL, 8);
        sizer->Add(row);
        const wxString items[] = {"USB", "DANTE", "ADAT WITH A VERY LONG NAME THAT DOES NOT FIT"};
        auto* dropdown = new JOX::JOXCustomDropdown(window, wxID_ANY, wxDefaultPosition, wxSize(180, 28), 3, items);
        // Selects the long item, so the picture shows how the control copes with text wider than
        // its 180 pixels.
        dropdown->SetSelection(2);
        sizer->Add(dropdown, 0, wxALL, 8);
        // The last number, 300, is beyond the 255 an IPv4 part can hold. The red mark is set by
        // hand on the next line and does not come from a check.
        auto* field = new JOX::JOXCustomTextCtrl(window, wxID_ANY, "192.168.1.300", true);
        field->setHighlightColour(wxColour(255, 0, 0));
        sizer->Add(field, 0, wxALL | wxEXPAND, 8);
        auto* card = new JOX::JOXCardPanel(window, wxID_ANY, JOX::JOXColours::accentCyan(), 3, 8);
        card->setFillColour(JOX::JOXColours::cardBackground());
        card->SetMinSize(wxSize(300, 60));
        // Placed by position inside the card, which has no sizer; the card's minimum size is what
        // keeps room for it.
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
    // The first argument is taken as the folder whatever it says, so --unit-pages counts only as
    // the second one.
    if (argc > 1)
        outputFolder = std::string(argv[1]) + "/";
    unitPagesOnly = argc > 2 && std::string(argv[2]) == "--unit-pages";
    // Creates missing parent folders too and accepts a folder that already exists. It comes before
    // the first picture is written.
    std::filesystem::create_directories(outputFolder);
    // These three sets are written before the core services and wx start, so they cannot rely on
    // either.
    if (!unitPagesOnly) {
        writeEditorPictures(outputFolder);
        writeStarterPictures(outputFolder);
        writeManagePictures(outputFolder);
    }
    JOX::startCoreServices("jox_gallery");
    JOX::RuntimeOptions options;
    // Direct mode keeps the units in this process. It has to be configured before Gallery builds
    // its frame, which connects to them.
    options.mode = JOX::RuntimeOptions::Mode::Direct;
    // The built-in units, and the models whose properties panels are shown.
    options.scenarioText = "unit id=1000 type=1\nunit id=1001 type=22 parent=1000 slot=0\n"
                           "unit id=1002 type=3 parent=1000 slot=1\nunit id=1003 type=13 parent=1000 slot=2\n"
                           "unit id=2002 type=24 slot=252\nunit id=2017 type=17 slot=252\n"
                           "unit id=2020 type=20 slot=252\nunit id=2019 type=19 slot=252\n"
                           "unit id=2012 type=12 slot=252\nunit id=2102 type=2 slot=252\n"
                           "unit id=2105 type=5 slot=252\nunit id=2108 type=8 slot=252\n"
                           "unit id=2109 type=9 slot=252\nunit id=2111 type=11 slot=252\n"
                           "unit id=2115 type=15 slot=252\nunit id=2116 type=16 slot=252\n"
                           "unit id=2118 type=18 slot=252\n";
    if (!JOX::VexoContextExt::configure(options))
        std::fprintf(stderr, "warning: the unit runtime keeps its earlier mode\n");
    // Nothing else here names the application class, so the instance has to be set before wxEntry,
    // which then owns and deletes it.
    wxApp::SetInstance(new Gallery);
    // wx gets the program name alone, so the folder and --unit-pages never reach its own argument
    // handling.
    int one = 1;
    char* args[] = {argv[0], nullptr};
    return wxEntry(one, args);
}
