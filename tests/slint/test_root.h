/*
 * Gives tests a typed C++ face over a component whose members are reached by name. Setters turn
 * their argument into a slint::Value and getters turn it back; the on_ methods wrap a typed
 * function in one that unpacks a span of values, and the invoke_ methods pack such a span. The
 * names in these calls have to match the API table and the markup.
 */
#pragma once
// The stand-in class of tests/slint/roots/test_root.slint, written the way
// the stand-in of every exported root is: exactly its members and an API
// table that the contract test holds against the interpreter.

#include <slint/component.h>
#include <slint/shared_string.h>
#include <slint/value_json.h>

#include <functional>
#include <vector>

namespace vexo::test {

struct DeviceRow {
    int device_id = 0;
    slint::SharedString name;
    friend bool operator==(const DeviceRow&, const DeviceRow&) = default;
};

// The keys must stay the same as in fromJson, or a row would not survive the way there and back.
inline slint::Json toJson(const DeviceRow& row)
{
    return slint::Json::object({{"device_id", row.device_id}, {"name", row.name.str()}});
}

inline void fromJson(const slint::Json& json, DeviceRow& row)
{
    slint::readField(json, "device_id", row.device_id);
    slint::readField(json, "name", row.name);
}

class TestRoot : public slint::ComponentBase {
public:
    static const std::vector<slint::ApiEntry>& apiTable();
    /// The markup's path (absolute).
    static const char* file();
    static slint::ComponentHandle<TestRoot> create();

    TestRoot();

    void set_caption(const slint::SharedString& v) { setProperty("caption", slint::toValue(v)); }
    slint::SharedString get_caption() const { return slint::valueAs<slint::SharedString>(property("caption")); }
    void set_show_panel(bool v) { setProperty("show-panel", v); }
    bool get_show_panel() const { return slint::valueAs<bool>(property("show-panel")); }
    // The colour is handed over as text, although the table types it as color.
    void set_swatch(const slint::SharedString& v) { setProperty("swatch", slint::toValue(v)); }
    // Rows go in as a shared model and not as a single value, hence setModel.
    void set_rows(std::shared_ptr<slint::Model<DeviceRow>> rows) { setModel("rows", std::move(rows)); }
    void set_current(const DeviceRow& v) { setProperty("current", slint::toValue(v)); }
    DeviceRow get_current() const { return slint::valueAs<DeviceRow>(property("current")); }
    // No setter goes with it, because the table marks clicks as an Out property.
    int get_clicks() const { return slint::valueAs<int>(property("clicks")); }
    void set_selected_device_id(const slint::SharedString& v) { setProperty("selected-device-id", slint::toValue(v)); }
    slint::SharedString get_selected_device_id() const
    {
        return slint::valueAs<slint::SharedString>(property("selected-device-id"));
    }

    // `f` must hold a function: the wrapper around it is never empty, so an empty `f` would throw
    // only when the callback runs.
    void on_add_device(std::function<void()> f)
    {
        setHandler("add-device", [f](std::span<const slint::Value>) { f(); });
    }
    void invoke_add_device() { invoke("add-device", {}); }
    void on_panel_closed(std::function<void()> f)
    {
        setHandler("panel-closed", [f](std::span<const slint::Value>) { f(); });
    }
    void on_row_clicked(std::function<void(int, slint::SharedString)> f)
    {
        // Arguments are read by position, in the order of the table's {"int", "string"}.
        setHandler("row-clicked", [f](std::span<const slint::Value> a) {
            f(slint::argumentAs<int>(a, 0), slint::argumentAs<slint::SharedString>(a, 1));
        });
    }
    void invoke_row_clicked(int id, const slint::SharedString& name)
    {
        // The array lives until invoke returns, so the span over it stays valid during the call.
        const slint::Value args[] = {id, slint::toValue(name)};
        invoke("row-clicked", args);
    }

    /// The exported global Palette.
    void set_palette_accent(const slint::SharedString& v) { setProperty("accent", slint::toValue(v), "Palette"); }
    // The global's name goes last; without it the callback would be looked for on the root itself.
    void on_palette_picked(std::function<void(int)> f)
    {
        setHandler("picked", [f](std::span<const slint::Value> a) { f(slint::argumentAs<int>(a, 0)); }, "Palette");
    }
};

} // namespace vexo::test
