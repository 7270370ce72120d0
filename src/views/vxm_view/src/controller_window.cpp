/*
 * Gives the controller markup a typed C++ face. apiTable lists the properties and callbacks, the
 * constructor passes that list with the markup to the base and seeds the property store, and
 * create starts the finished component. Callback arguments travel as a list of untyped values: the
 * handlers unpack them by position, and the invoke functions pack them in the same order. Mapping
 * rows are converted to and from JSON objects by a pair of functions that must agree on their
 * keys.
 */
#include <views_vxm_view/controller_window.h>

#include <views_vxm_view/markup.h>

namespace JOX::views {

using slint::ApiDirection;

// The keys are the ones fromJson reads; a key renamed on one side only would break the round trip
// for that field.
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

// Fills the caller's entry in place, one field at a time, instead of returning a new one.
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

// The table is built on the first call and lives until the program ends, so the returned reference
// stays valid. Its names are repeated as plain strings in the handler and invoke functions, where
// the compiler cannot check them, so a rename has to be made in both places. The argument types of
// a callback also fix the positions its handler reads.
const std::vector<slint::ApiEntry>& ControllerWindow::apiTable()
{
    static const std::vector<slint::ApiEntry> table{
        apiProperty("mode", "int", ApiDirection::In),
        apiProperty("daw-toggle-key", "string", ApiDirection::In),
        apiProperty("trim-toggle-key", "string", ApiDirection::In),
        apiProperty("mapping-entries", "[MappingEntry]", ApiDirection::In),
        apiProperty("mapping-count", "int", ApiDirection::In),
        apiProperty("midi-learn-active", "bool", ApiDirection::In),
        apiProperty("midi-learn-target", "string", ApiDirection::In),
        apiProperty("midi-ports-in", "[string]", ApiDirection::In),
        apiProperty("midi-ports-out", "[string]", ApiDirection::In),
        apiProperty("protocols", "[string]", ApiDirection::In),
        apiCallback("mode-selected", {"int"}),
        apiCallback("learn-daw-toggle-key"),
        apiCallback("learn-trim-toggle-key"),
        apiCallback("clear-daw-toggle-key"),
        apiCallback("clear-trim-toggle-key"),
        apiCallback("cancel-midi-learn"),
        apiCallback("add-mapping"),
        apiCallback("remove-mapping", {"int"}),
        apiCallback("mapping-field-changed", {"int", "string", "string"}),
        apiCallback("toggle-mapping-enabled", {"int"}),
        apiCallback("back"),
    };
    return table;
}

ControllerWindow::ControllerWindow()
    : slint::ComponentBase(markupDefinition("controller/controller.slint", "ControllerWindow", apiTable()))
{
    // The store starts where the markup starts, so that the host's first
    // write of an equal value is dropped as the toolkit drops it.
    store().set("mode", slint::Value(0));
    // The toggle keys start as the text OFF, not as an empty text, so a first write of an empty
    // text differs from the stored value. A default changed in the markup has to be changed here
    // too. The list properties get no start value here.
    store().set("daw-toggle-key", slint::Value(std::string("OFF")));
    store().set("trim-toggle-key", slint::Value(std::string("OFF")));
    store().set("mapping-count", slint::Value(0));
    store().set("midi-learn-active", slint::Value(false));
    store().set("midi-learn-target", slint::Value(std::string()));
}

// start runs after the constructor has finished and a shared pointer owns the component. If either
// step throws, the exception reaches the caller and no handle is returned.
slint::ComponentHandle<ControllerWindow> ControllerWindow::create()
{
    auto component = std::make_shared<ControllerWindow>();
    component->start();
    return slint::ComponentHandle<ControllerWindow>(std::move(component));
}

// The handler owns the function and ignores the arguments, which suits callbacks declared without
// any. The function must not be empty, because it is called unchecked.
void ControllerWindow::onNone(std::string_view name, std::function<void()> f)
{
    setHandler(name, [f = std::move(f)](std::span<const slint::Value>) { f(); });
}

// Position 0 is the single int that mode-selected, remove-mapping and toggle-mapping-enabled
// declare.
void ControllerWindow::onInt(std::string_view name, std::function<void(int)> f)
{
    setHandler(name, [f = std::move(f)](std::span<const slint::Value> a) { f(slint::argumentAs<int>(a, 0)); });
}

// The positions are row, field key and new value. The last two are both texts, so swapping them
// would go unnoticed by the compiler.
void ControllerWindow::on_mapping_field_changed(std::function<void(int, slint::SharedString, slint::SharedString)> f)
{
    setHandler("mapping-field-changed", [f = std::move(f)](std::span<const slint::Value> a) {
        f(slint::argumentAs<int>(a, 0), slint::argumentAs<slint::SharedString>(a, 1),
          slint::argumentAs<slint::SharedString>(a, 2));
    });
}

// Raises the callback from C++. The argument array is local and only has to last for the call.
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

// Packs row, key and value at positions 0, 1 and 2, where the handler set by
// on_mapping_field_changed reads them.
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
