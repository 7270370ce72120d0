#include <views_vxm_view/controller_window.h>

#include <slint/bridge_client.h>

namespace JOX::views {

using slint::ApiDirection;
using slint::ApiKind;

slint::Json toJson(const MappingEntry& entry)
{
    return slint::Json::object({{"unitName", entry.unitName.str()},
                                {"midiIn", entry.midiIn.str()},
                                {"midiOut", entry.midiOut.str()},
                                {"fromDaw", entry.fromDaw.str()},
                                {"toDaw", entry.toDaw.str()},
                                {"protocol", entry.protocol.str()},
                                {"enabled", entry.enabled},
                                {"portSet", entry.portSet}});
}

void fromJson(const slint::Json& json, MappingEntry& entry)
{
    slint::readField(json, "unitName", entry.unitName);
    slint::readField(json, "midiIn", entry.midiIn);
    slint::readField(json, "midiOut", entry.midiOut);
    slint::readField(json, "fromDaw", entry.fromDaw);
    slint::readField(json, "toDaw", entry.toDaw);
    slint::readField(json, "protocol", entry.protocol);
    slint::readField(json, "enabled", entry.enabled);
    slint::readField(json, "portSet", entry.portSet);
}

const std::vector<slint::ApiEntry>& ControllerWindow::apiTable()
{
    static const std::vector<slint::ApiEntry> table{
        {"mode", ApiKind::Property, "int", ApiDirection::In, {}, {}},
        {"daw-toggle-key", ApiKind::Property, "string", ApiDirection::In, {}, {}},
        {"trim-toggle-key", ApiKind::Property, "string", ApiDirection::In, {}, {}},
        {"mapping-entries", ApiKind::Property, "[MappingEntry]", ApiDirection::In, {}, {}},
        {"mapping-count", ApiKind::Property, "int", ApiDirection::In, {}, {}},
        {"midi-learn-active", ApiKind::Property, "bool", ApiDirection::In, {}, {}},
        {"midi-learn-target", ApiKind::Property, "string", ApiDirection::In, {}, {}},
        {"midi-ports-in", ApiKind::Property, "[string]", ApiDirection::In, {}, {}},
        {"midi-ports-out", ApiKind::Property, "[string]", ApiDirection::In, {}, {}},
        {"protocols", ApiKind::Property, "[string]", ApiDirection::In, {}, {}},
        {"mode-selected", ApiKind::Callback, "", ApiDirection::NoDirection, {"int"}, {}},
        {"learn-daw-toggle-key", ApiKind::Callback, "", ApiDirection::NoDirection, {}, {}},
        {"learn-trim-toggle-key", ApiKind::Callback, "", ApiDirection::NoDirection, {}, {}},
        {"clear-daw-toggle-key", ApiKind::Callback, "", ApiDirection::NoDirection, {}, {}},
        {"clear-trim-toggle-key", ApiKind::Callback, "", ApiDirection::NoDirection, {}, {}},
        {"cancel-midi-learn", ApiKind::Callback, "", ApiDirection::NoDirection, {}, {}},
        {"add-mapping", ApiKind::Callback, "", ApiDirection::NoDirection, {}, {}},
        {"remove-mapping", ApiKind::Callback, "", ApiDirection::NoDirection, {"int"}, {}},
        {"mapping-field-changed", ApiKind::Callback, "", ApiDirection::NoDirection, {"int", "string", "string"}, {}},
        {"toggle-mapping-enabled", ApiKind::Callback, "", ApiDirection::NoDirection, {"int"}, {}},
        {"back", ApiKind::Callback, "", ApiDirection::NoDirection, {}, {}},
    };
    return table;
}

ControllerWindow::ControllerWindow()
    : slint::ComponentBase({"vxm_view/controller/controller.slint",
                            "ControllerWindow",
                            {slint::findShareFolder().string()},
                            apiTable()})
{
    // The store starts where the markup starts, so that the host's first
    // write of an equal value is dropped as the toolkit drops it.
    store().set("mode", slint::Value(0));
    store().set("daw-toggle-key", slint::Value(std::string("OFF")));
    store().set("trim-toggle-key", slint::Value(std::string("OFF")));
    store().set("mapping-count", slint::Value(0));
    store().set("midi-learn-active", slint::Value(false));
    store().set("midi-learn-target", slint::Value(std::string()));
}

slint::ComponentHandle<ControllerWindow> ControllerWindow::create()
{
    auto component = std::make_shared<ControllerWindow>();
    component->start();
    return slint::ComponentHandle<ControllerWindow>(std::move(component));
}

void ControllerWindow::onNone(std::string_view name, std::function<void()> f)
{
    setHandler(name, [f = std::move(f)](std::span<const slint::Value>) { f(); });
}

void ControllerWindow::onInt(std::string_view name, std::function<void(int)> f)
{
    setHandler(name, [f = std::move(f)](std::span<const slint::Value> a) { f(slint::argumentAs<int>(a, 0)); });
}

void ControllerWindow::on_mapping_field_changed(std::function<void(int, slint::SharedString, slint::SharedString)> f)
{
    setHandler("mapping-field-changed", [f = std::move(f)](std::span<const slint::Value> a) {
        f(slint::argumentAs<int>(a, 0), slint::argumentAs<slint::SharedString>(a, 1),
          slint::argumentAs<slint::SharedString>(a, 2));
    });
}

void ControllerWindow::invoke_mode_selected(int mode)
{
    const slint::Value args[] = {mode};
    invoke("mode-selected", args);
}

void ControllerWindow::invoke_remove_mapping(int row)
{
    const slint::Value args[] = {row};
    invoke("remove-mapping", args);
}

void ControllerWindow::invoke_mapping_field_changed(int row, const slint::SharedString& key,
                                                    const slint::SharedString& value)
{
    const slint::Value args[] = {row, slint::toValue(key), slint::toValue(value)};
    invoke("mapping-field-changed", args);
}

void ControllerWindow::invoke_toggle_mapping_enabled(int row)
{
    const slint::Value args[] = {row};
    invoke("toggle-mapping-enabled", args);
}

} // namespace JOX::views
