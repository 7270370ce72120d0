/*
 * Describes the test markup's members to the component base and builds the root from that
 * description. The constructor passes the file, the component name and the table on; create() then
 * starts the component.
 */
#include "test_root.h"

namespace vexo::test {

using slint::ApiDirection;
using slint::ApiKind;

// Names are spelled as in the markup, with hyphens. The last column is the owning global, empty
// for the root's own members.
const std::vector<slint::ApiEntry>& TestRoot::apiTable()
{
    // Built on the first call and shared by later ones, so callers who want changes must copy it.
    static const std::vector<slint::ApiEntry> table{
        {"caption", ApiKind::Property, "string", ApiDirection::In, {}, {}},
        {"show-panel", ApiKind::Property, "bool", ApiDirection::InOut, {}, {}},
        {"swatch", ApiKind::Property, "color", ApiDirection::In, {}, {}},
        {"rows", ApiKind::Property, "[DeviceRow]", ApiDirection::In, {}, {}},
        {"current", ApiKind::Property, "DeviceRow", ApiDirection::In, {}, {}},
        {"clicks", ApiKind::Property, "int", ApiDirection::Out, {}, {}},
        {"selected-device-id", ApiKind::Property, "string", ApiDirection::InOut, {}, {}},
        {"add-device", ApiKind::Callback, "", ApiDirection::NoDirection, {}, {}},
        {"panel-closed", ApiKind::Callback, "", ApiDirection::NoDirection, {}, {}},
        {"row-clicked", ApiKind::Callback, "", ApiDirection::NoDirection, {"int", "string"}, {}},
        {"accent", ApiKind::Property, "color", ApiDirection::InOut, {}, "Palette"},
        {"picked", ApiKind::Callback, "", ApiDirection::NoDirection, {"int"}, "Palette"},
    };
    return table;
}

const char* TestRoot::file()
{
    return VEXO_SLINT_TEST_ROOTS "/test_root.slint";
}

TestRoot::TestRoot() : slint::ComponentBase({file(), "TestRoot", {}, apiTable()}) {}

slint::ComponentHandle<TestRoot> TestRoot::create()
{
    // The component is owned by a shared_ptr before start() runs, and the handle then takes that
    // ownership over.
    auto component = std::make_shared<TestRoot>();
    component->start();
    return slint::ComponentHandle<TestRoot>(std::move(component));
}

} // namespace vexo::test
