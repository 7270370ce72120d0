/*
 * Turns what a controller view asks of its application into lines of text in `calls`, so a test
 * can compare a whole exchange, order included, with a list of expected lines. The handlers return
 * nothing and change no other state.
 */
#pragma once
// The application behind a controller window in the tests: each call it
// hears, as a short line, in order.

#include <views_vxm_view/controller_view.h>

#include <string>
#include <vector>

namespace vexo::test {

struct RecordingControllerApp : JOX::IControllerApp {
    std::vector<std::string> calls;
    void onModeSelected(int mode) override { calls.push_back("mode " + std::to_string(mode)); }
    void onLearnDawToggleKey() override { calls.push_back("learn daw"); }
    void onLearnTrimToggleKey() override { calls.push_back("learn trim"); }
    void onClearDawToggleKey() override { calls.push_back("clear daw"); }
    void onClearTrimToggleKey() override { calls.push_back("clear trim"); }
    void onCancelMidiLearn() override { calls.push_back("cancel learn"); }
    void onAddMapping() override { calls.push_back("add"); }
    void onRemoveMapping(int row) override { calls.push_back("remove " + std::to_string(row)); }
    void onMappingFieldChanged(int row, const std::string& field, const std::string& value) override
    {
        // Row, field and value are joined by single spaces without quotes: row 2, field "name" and
        // value "A B" give "field 2 name A B", and an empty value leaves a trailing space.
        calls.push_back("field " + std::to_string(row) + " " + field + " " + value);
    }
    void onToggleMappingEnabled(int row) override { calls.push_back("toggle " + std::to_string(row)); }
    void onBack() override { calls.push_back("back"); }
};

} // namespace vexo::test
