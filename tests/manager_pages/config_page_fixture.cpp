/*
 * Drives the device configuration page from tests: starts a simulated service from a scenario,
 * builds the main frame against it and works the page with simulated pointer and keyboard input.
 * openPage() has to succeed first, because the accessors and input helpers reach through the frame
 * and page it sets up. The input helpers pump the event loop so that the page handles what was
 * simulated; unitValue(), framesOf() and unitListed() then tell what became of it at the units.
 * ReconnectionRun and MessageBox answer the dialogs that open in the middle of a step.
 */
#include "config_page_fixture.h"

#include <manager_ui/controls/jox_custom_dropdown.h>
#include <manager_ui/controls/jox_custom_menu_navigation_button.h>
#include <manager_pages/device_page/device_list_panel.h>
#include "../../src/manager/pages/src/device_page/property_data_p.h"
#include "../../src/manager/pages/src/device_page/property_data_main_p.h"
#include <manager_ui/event_ids.h>

#include <manager_core/vexo_helper.h>

#include <runtime/iconnection_manager_ext.h>
#include <runtime/simulation_control.h>
#include <runtime/vexo_context_ext.h>

#include <test_support/free_port.h>
#include <test_support/temp_data_folder.h>

#include <wx/msgdlg.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

namespace vexo::test {

JOX::ConfigPageTimings fastTimings()
{
    JOX::ConfigPageTimings t;
    t.tick = std::chrono::milliseconds(20);
    t.promptDelay = std::chrono::milliseconds(100);
    t.listCheck = std::chrono::milliseconds(400);
    t.uptimeRefresh = std::chrono::milliseconds(300);
    t.tipHide = std::chrono::milliseconds(300);
    t.reconnectSeconds = 30;
    t.reconnection.tick = std::chrono::milliseconds(10);
    t.reconnection.initialPause = std::chrono::milliseconds(20);
    return t;
}

void ConfigPageTest::TearDown()
{
    // Reverse of openPage(): the frame goes while the service it talks to still runs.
    destroyFrame();
    service_.stop();
}

// `units` must equal the number of units in `scenario`, or the wait for the list times out. A
// failed assertion returns from this method alone, so callers wrap it in ASSERT_NO_FATAL_FAILURE
// to stop the test too.
void ConfigPageTest::openPage(const std::string& scenario, std::size_t units, int adminLevel)
{
    const std::uint16_t port = freeTcpPort();
    writeServicePort(port);
    writeDataFile("scenario.txt", scenario);
    ASSERT_TRUE(service_.start(JOX::sim::ServiceProcess::defaultProgram(),
                               {"--scenario", dataFolder() + "scenario.txt"}));
    JOX::RuntimeOptions options;
    options.mode = JOX::RuntimeOptions::Mode::Service;
    options.replyTimeoutMs = 1500;
    ASSERT_TRUE(JOX::VexoContextExt::configure(options));
    makeFrameOnRuntime(0, adminLevel, {}, JOX::Flavour::Manager, 1024);
    frame_->SetSize(frame_->FromDIP(wxSize(1200, 1000)));
    // Set before the command that opens the page, so that its periods are short from the start.
    page()->setTimings(fastTimings());
    command(JOX::Ids::ConfigPage);
    ASSERT_TRUE(pumpUntil([&] {
        return list()->list()->rows().size() == units && list()->getSelection() >= 0 && properties()->IsShown();
    })) << "rows listed: " << list()->list()->rows().size();
    pumpFor(std::chrono::milliseconds(200));
}

JOX::JOXSAConfigPanel* ConfigPageTest::page() const
{
    return configPanel();
}

JOX::PropertyData* ConfigPageTest::properties() const
{
    return page()->propertyData();
}

JOX::PropertyDataMain* ConfigPageTest::status() const
{
    return properties()->statusPanel();
}

JOX::DeviceListPanel* ConfigPageTest::list() const
{
    return page()->deviceList();
}

// The first move takes the pointer to the frame's corner, so the second one is a real entry even
// when the pointer already rested on `window`. A window at (100, 200) of 80 by 30 is clicked at
// (140, 215).
void ConfigPageTest::click(wxWindow* window)
{
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(window->IsShownOnScreen());
    wxUIActionSimulator sim;
    sim.MouseMove(frame_->GetScreenPosition() + wxPoint(3, 3));
    pumpFor(std::chrono::milliseconds(30));
    sim.MouseMove(window->GetScreenRect().GetPosition() + window->GetSize() / 2);
    pumpFor(std::chrono::milliseconds(30));
    sim.MouseClick();
    pumpFor(std::chrono::milliseconds(80));
}

void ConfigPageTest::selectUnit(std::uint32_t elementId)
{
    auto* box = list()->list();
    const auto& rows = box->rows();
    std::size_t row = rows.size();
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (rows[i].elementId == elementId)
            row = i;
    ASSERT_LT(row, rows.size()) << "unit " << elementId << " is not listed";
    // A row scrolled out of view has no place on screen to click.
    box->ScrollToRow(row);
    pumpFor(std::chrono::milliseconds(30));
    const wxRect rect = box->GetItemRect(row);
    wxUIActionSimulator sim;
    sim.MouseMove(box->ClientToScreen(rect.GetPosition() + wxPoint(rect.width / 2, rect.height / 2)));
    pumpFor(std::chrono::milliseconds(30));
    sim.MouseClick();
    // Panel, status and ID field are compared separately, so the wait ends when none of them still
    // shows the previous unit.
    ASSERT_TRUE(pumpUntil([&] {
        return properties()->shownElementId() == elementId && status()->shownElementId() == elementId &&
               properties()->idField()->GetValue() == std::to_string(elementId);
    })) << "unit " << elementId << " not shown";
}

void ConfigPageTest::typeInto(JOX::JOXCustomTextCtrl* field, const std::string& text)
{
    click(field);
    field->editField()->SetFocus();
    // With everything selected the first key replaces the old text: 2009 typed over 2002 gives
    // 2009, not a mix of both.
    field->editField()->SelectAll();
    wxUIActionSimulator sim;
    // Typing an empty string presses no key, so the selection is deleted instead.
    if (text.empty()) {
        sim.Char(WXK_DELETE);
    } else {
        sim.Text(text.c_str());
    }
    // A field that refuses a character never matches and fails here; typeKeys() is the one for
    // such input.
    ASSERT_TRUE(pumpUntil([&] { return field->GetValue().utf8_string() == text; }))
        << "field holds " << field->GetValue().utf8_string();
    pumpFor(std::chrono::milliseconds(30));
}

namespace {

// Sees a window's key releases before the window does, and passes them on.
class KeyReleaseWatch : public wxEvtHandler {
public:
    explicit KeyReleaseWatch(int keyCode) : keyCode_(keyCode) { Bind(wxEVT_KEY_UP, &KeyReleaseWatch::onKeyUp, this); }
    bool seen() const { return seen_; }

private:
    void onKeyUp(wxKeyEvent& event)
    {
        seen_ = seen_ || event.GetKeyCode() == keyCode_;
        // Without Skip() the release would end here and not reach the field.
        event.Skip();
    }
    int keyCode_;
    bool seen_ = false;
};

} // namespace

void ConfigPageTest::clickToFocus(wxUIActionSimulator& sim, wxWindow* field)
{
    ASSERT_NE(field, nullptr);
    ASSERT_TRUE(field->IsShownOnScreen());
    sim.MouseMove(frame_->GetScreenPosition() + wxPoint(3, 3));
    sim.MouseMove(field->GetScreenRect().GetPosition() + field->GetSize() / 2);
    sim.MouseClick();
    // `field` has to be the very window that takes the focus; a container around an edit field
    // would time out.
    ASSERT_TRUE(pumpUntil([&] { return wxWindow::FindFocus() == field; }));
}

void ConfigPageTest::typeKeys(wxUIActionSimulator& sim, wxWindow* field, const std::string& keys)
{
    ASSERT_NE(field, nullptr);
    KeyReleaseWatch watch(WXK_SHIFT);
    field->PushEventHandler(&watch);
    sim.Text(keys.c_str());
    sim.Char(WXK_SHIFT);
    const bool synced = pumpUntil([&] { return watch.seen(); });
    // The watch lives on this stack, so it comes off the field before the assertion can return;
    // left there, the field would call a dead object.
    field->PopEventHandler();
    ASSERT_TRUE(synced) << "the keys never reached the field";
}

void ConfigPageTest::pressEnter()
{
    wxUIActionSimulator sim;
    sim.Char(WXK_RETURN);
    pumpFor(std::chrono::milliseconds(80));
}

std::vector<std::uint8_t> ConfigPageTest::unitValue(std::uint32_t id, std::uint8_t index, std::uint16_t length) const
{
    std::vector<std::uint8_t> value(length);
    const auto executor = JOX::VexoHelper::getExecutor(frame_->connectionManager(), id);
    // A failed read gives an empty vector, not `length` zeros, so it can't pass for a real value.
    // Port 50000, which is 0xC350, reads as {0x50, 0xC3}.
    if (!executor || !executor->getConfigExt(index, value.data(), length))
        return {};
    return value;
}

std::vector<std::vector<std::uint8_t>> ConfigPageTest::framesOf(std::uint32_t id, std::uint8_t type)
{
    std::vector<std::vector<std::uint8_t>> frames;
    // Byte 1 holds the frame type, so shorter frames are passed over; the order of
    // receivedFrames() is kept.
    for (auto& frame : JOX::SimulationControl::receivedFrames(id))
        if (frame.size() > 1 && frame[1] == type)
            frames.push_back(std::move(frame));
    return frames;
}

bool ConfigPageTest::unitListed(std::uint32_t id) const
{
    return JOX::VexoHelper::isElementIdConnected(id, frame_->connectionManager());
}

ReconnectionRun::ReconnectionRun(bool cancel)
    : ExpectDialog<JOX::ReconnectionDialog>(wxID_OK, [cancel](JOX::ReconnectionDialog* dialog) {
          // The expectation takes the place of ShowModal(), so the dialog has to be put on screen
          // here.
          dialog->Show();
          if (cancel) {
              pumpFor(std::chrono::milliseconds(300));
              wxUIActionSimulator sim;
              JOX::JOXCustomMenuNavigationButton* button = dialog->cancelButton();
              sim.MouseMove(button->GetScreenRect().GetPosition() + button->GetSize() / 2);
              pumpFor(std::chrono::milliseconds(30));
              sim.MouseClick();
          }
          EXPECT_TRUE(pumpUntil([dialog] { return dialog->finished(); }, std::chrono::seconds(20)));
      })
{
}

MessageBox::MessageBox(const std::string& part, int answer, std::function<bool()> whileShown)
    : ExpectDialog<wxMessageDialog>(answer, [part, whileShown](wxMessageDialog* box) {
          EXPECT_NE(box->GetMessage().utf8_string().find(part), std::string::npos)
              << "box says: " << box->GetMessage().utf8_string();
          // Runs before the box is answered, so it can see page state that goes once the box is
          // closed.
          if (whileShown) {
              EXPECT_TRUE(whileShown()) << "while the box says: " << box->GetMessage().utf8_string();
          }
      })
{
}

} // namespace vexo::test
