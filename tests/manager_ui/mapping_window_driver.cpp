/*
 * Reaches the live window inside a dialog and works it from outside: properties are fetched as
 * JSON and callbacks are invoked on its root component. `attach` waits for the window and wraps
 * it; the waits in `shows` and `pickOffered` pump the event loop, so the window can react between
 * looks.
 */
#include "mapping_window_driver.h"

#include <views_vxm_view/midi_mapping_view.h>

#include <bridge/midi_mapping_bridge.h>
#include <bridge/slint_midi_dialog.h>

#include <test_support_wx/wx_testing.h>

#include <chrono>

namespace vexo::test {
namespace {

using namespace std::chrono_literals;

class ViewDriver final : public MappingWindowDriver {
public:
    explicit ViewDriver(MidiMappingView& view) : view_(view) {}

    bool shows(const char* name, const std::string& json) override
    {
        // The comparison is on text, so `json` must be spelled exactly as `dump` writes it.
        return pumpUntil([&] { return value(name) == json; }, 20s);
    }
    std::string value(const char* name) override { return view_.root()->fetch(name).dump(); }
    void raise(const char* callback) override { view_.root()->invoke(callback, {}); }
    void raiseRow(const char* callback, int row) override { view_.root()->invoke_row(callback, row); }
    void raiseRowText(const char* callback, int row, const std::string& text) override
    {
        view_.root()->invoke_row_text(callback, row, slint::SharedString(text));
    }
    bool pickOffered(const char* request, const char* offers, const char* changed,
                     const std::string& wanted) override
    {
        raiseRow(request, 0);
        const bool offered = pumpUntil(
            [&] {
                // Fetched afresh on each pass, because the offers may arrive only after the
                // request; a value that is not yet an array counts as not offered.
                const slint::Json list = view_.root()->fetch(offers);
                if (!list.isArray())
                    return false;
                for (const slint::Json& item : list.asArray())
                    if (item.isString() && item.asString() == wanted)
                        return true;
                return false;
            },
            20s);
        if (offered)
            raiseRowText(changed, 0, wanted);
        return offered;
    }

private:
    // Not owned: the driver must not outlive the dialog's window.
    MidiMappingView& view_;
};

} // namespace

std::unique_ptr<MappingWindowDriver> MappingWindowDriver::attach(JOX::SlintMidiDialog& dialog)
{
    if (!pumpUntil([&] { return dialog.host()->isAttached(); }, 30s))
        return nullptr;
    auto* view = dynamic_cast<MidiMappingView*>(dialog.host()->holder().window().get());
    if (view == nullptr)
        return nullptr;
    return std::make_unique<ViewDriver>(*view);
}

} // namespace vexo::test
