#pragma once
// The device configuration page in the real main frame, on units hosted by
// the simulated service (started as a process), with every period of the
// page shortened; real clicks and typing through the X server; the unit's
// state read back from the simulator.

#include "frame_fixture.h"

#include <manager_pages/device_page/joxsa_config_panel.h>
#include "../../src/manager/pages/src/device_page/reconnection_dialog_p.h"

#include <sim_service/service_process.h>

#include <test_support_wx/wx_testing.h>

#include <cstdint>
#include <string>
#include <vector>

namespace JOX {
class DeviceListPanel;
class JOXCustomTextCtrl;
class PropertyData;
class PropertyDataMain;
} // namespace JOX

class wxUIActionSimulator;
class wxWindow;

namespace vexo::test {

/// Units of the page tests: a chassis with its Dante IO module and a Tolvi,
/// a vtCrestor on the network and a Jorrel (FPGA) on its own.
inline constexpr const char* pageScenario = "restart-delay-ms 300\n"
                                            "unit id=1000 type=1 firmware=19.0.5973 status=1\n"
                                            "unit id=1001 type=22 parent=1000 slot=0 firmware=19.0.5973 status=1\n"
                                            "unit id=1234 type=3 parent=1000 slot=1 firmware=19.0.5973 status=1\n"
                                            "unit id=2002 type=24 slot=252 firmware=19.0.5973 status=1\n";

/// Page periods for tests: ticks of 20 ms, a 30 s reconnection wait that
/// passes in 3 s, a list check every 400 ms.
JOX::ConfigPageTimings fastTimings();

class ConfigPageTest : public FrameTest {
protected:
    void TearDown() override;

    /// Starts the service with `scenario`, builds the frame (administration
    /// level `adminLevel`), opens the configuration page and waits until it
    /// lists `units` units.
    void openPage(const std::string& scenario = pageScenario, std::size_t units = 4, int adminLevel = 0);

    JOX::JOXSAConfigPanel* page() const;
    JOX::PropertyData* properties() const;
    JOX::PropertyDataMain* status() const;
    JOX::DeviceListPanel* list() const;

    /// Clicks the centre of `window` with the pointer (moved away first).
    void click(wxWindow* window);
    /// Clicks the device list's row of `elementId` and waits until the unit
    /// is shown.
    void selectUnit(std::uint32_t elementId);
    /// Replaces the text of `field` by typing `text` into it.
    void typeInto(JOX::JOXCustomTextCtrl* field, const std::string& text);
    /// Clicks `field` as click() does, with `sim`, and returns once the field
    /// has the focus (the focus is the sync point, not a fixed wait).
    void clickToFocus(wxUIActionSimulator& sim, wxWindow* field);
    /// Types `keys` with `sim` into `field`, which has the focus, and returns
    /// once the field has handled every key made so far, refused ones
    /// included: a Shift press and release follow, and the field seeing that
    /// release is the sync point (a window's keys reach it in the order they
    /// were made).
    static void typeKeys(wxUIActionSimulator& sim, wxWindow* field, const std::string& keys);
    void pressEnter();

    /// The unit's config-ext block as the simulated unit holds it.
    std::vector<std::uint8_t> unitValue(std::uint32_t id, std::uint8_t index, std::uint16_t length) const;
    /// Frames of `type` the simulated unit received.
    static std::vector<std::vector<std::uint8_t>> framesOf(std::uint32_t id, std::uint8_t type);
    bool unitListed(std::uint32_t id) const;

    JOX::sim::ServiceProcess service_;
};

/// Lets a reconnection dialog run its wait while the test's expectation
/// holds it (it is shown and pumped until its worker ended); optionally
/// clicks its CANCEL first.
class ReconnectionRun : public ExpectDialog<JOX::ReconnectionDialog> {
public:
    explicit ReconnectionRun(bool cancel = false);
};

/// A message box with a text that contains `part`, answered `answer`;
/// `whileShown`, when given, must hold while the box is up.
class MessageBox : public ExpectDialog<wxMessageDialog> {
public:
    MessageBox(const std::string& part, int answer = wxID_OK, std::function<bool()> whileShown = {});
};

} // namespace vexo::test
