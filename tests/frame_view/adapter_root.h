/*
 * Wraps a test component loaded from a .slint file in typed C++ accessors. The constructor hands
 * the base class the file, the component name and the API table; create() then starts the
 * component before giving out a handle, and the accessors reach it by the names in that table.
 */
#pragma once
// The stand-in class of tests/frame_view/roots/adapter_root.slint.

#include <slint/component.h>

#include <functional>
#include <vector>

namespace vexo::test {

class AdapterRoot : public slint::ComponentBase {
public:
    static const std::vector<slint::ApiEntry>& apiTable()
    {
        static const std::vector<slint::ApiEntry> table{
            {"clicks", slint::ApiKind::Property, "int", slint::ApiDirection::Out, {}, {}},
            {"clicked", slint::ApiKind::Callback, "", slint::ApiDirection::NoDirection, {}, {}},
        };
        return table;
    }
    static slint::ComponentHandle<AdapterRoot> create()
    {
        auto component = std::make_shared<AdapterRoot>();
        component->start();
        return slint::ComponentHandle<AdapterRoot>(std::move(component));
    }
    AdapterRoot() : slint::ComponentBase({VEXO_FRAME_VIEW_TEST_ROOTS "/adapter_root.slint", "AdapterRoot", {}, apiTable()})
    {
    }
    int get_clicks() const { return slint::valueAs<int>(property("clicks")); }
    void on_clicked(std::function<void()> f)
    {
        // The handler keeps its own copy of f and drops the argument span, since the callback is
        // declared without arguments.
        setHandler("clicked", [f](std::span<const slint::Value>) { f(); });
    }
};

} // namespace vexo::test
