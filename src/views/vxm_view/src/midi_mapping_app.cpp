/*
 * Connects the MIDI-mapping markup to C++ through a table of its properties and callbacks, a
 * factory that builds and starts the component, and a few generic helpers. The helpers cover the
 * three shapes of callback in the table: no argument, a row, and a row with a text. The invoke
 * side packs values in the order the handler side reads them. The dark switch and the colours are
 * listed under ManageTheme instead of the root itself.
 */
#include <views_vxm_view/midi_mapping_app.h>

namespace JOX::views {

using slint::ApiDirection;

namespace {

// The theme's colours follow its `dark-plugin`; the window only reads them.
slint::ApiEntry themeColour(std::string_view name)
{
    // The entry is written out field by field because it names ManageTheme in its last field,
    // which the apiProperty calls below do not supply.
    return {name, slint::ApiKind::Property, "color", ApiDirection::Out, {}, "ManageTheme"};
}

} // namespace

// Built once on the first call and kept until the program ends. The popup flag and dark-plugin are
// InOut, so they can change from either side, while the other root properties are only written by
// the host. A callback's type list decides which helper fits it: {"int"} goes with the row
// helpers, {"int", "string"} with the row and text helpers.
const std::vector<slint::ApiEntry>& MidiMappingApp::apiTable()
{
    constexpr ApiDirection in = ApiDirection::In;
    static const std::vector<slint::ApiEntry> table{
        apiProperty("mode", "int", in),
        apiProperty("header-title", "string", in),
        apiProperty("mapping-rows", "[MidiMappingRow]", in),
        apiProperty("mapping-count", "int", in),
        apiProperty("available-channels", "[string]", in),
        apiProperty("available-midi-data", "[string]", in),
        apiProperty("available-params", "[string]", in),
        apiProperty("recent-sessions", "[SessionEntry]", in),
        apiProperty("recent-session-count", "int", in),
        apiProperty("workspace-popup-open", "bool", ApiDirection::InOut),
        apiCallback("add-mapping"),
        apiCallback("remove-mapping", {"int"}),
        apiCallback("channel-changed", {"int", "string"}),
        apiCallback("midi-data-changed", {"int", "string"}),
        apiCallback("parameter-selected", {"int", "string"}),
        apiCallback("request-channels", {"int"}),
        apiCallback("request-midi-data", {"int"}),
        apiCallback("request-params", {"int"}),
        apiCallback("done"),
        apiCallback("workspace-selected", {"int", "string"}),
        apiCallback("open-other-workspace", {"int"}),
        apiCallback("open-workspace-popup", {"int"}),
        {"dark-plugin", slint::ApiKind::Property, "bool", ApiDirection::InOut, {}, "ManageTheme"},
        themeColour("background"),
        themeColour("button-translucent"),
        themeColour("button"),
        themeColour("shade-translucent"),
        themeColour("button-hover-translucent"),
        themeColour("button-hover"),
        themeColour("list-background-translucent"),
        themeColour("card"),
        themeColour("divider"),
        themeColour("bar"),
        themeColour("surface"),
        themeColour("list-background"),
        themeColour("item-hover"),
        themeColour("field"),
    };
    return table;
}

// Only passes the definition on; unlike ControllerWindow, it writes no start values into the
// store.
MidiMappingApp::MidiMappingApp()
    : slint::ComponentBase(markupDefinition("midi_mapping/midi_mapping_app.slint", "MidiMappingApp", apiTable()))
{
}

// Building and starting are separate steps, and only a component that got through both is wrapped
// in a handle. What either step throws reaches the caller.
slint::ComponentHandle<MidiMappingApp> MidiMappingApp::create()
{
    auto component = std::make_shared<MidiMappingApp>();
    component->start();
    return slint::ComponentHandle<MidiMappingApp>(std::move(component));
}

// The name must be a callback declared with a single int. For remove-mapping and row 2, the
// argument list is the one value 2, at the position onRow reads.
void MidiMappingApp::invoke_row(std::string_view name, int row)
{
    const slint::Value args[] = {row};
    invoke(name, args);
}

// The row goes first and the text second, as the table declares them and onRowText reads them.
void MidiMappingApp::invoke_row_text(std::string_view name, int row, const Text& text)
{
    const slint::Value args[] = {row, slint::toValue(text)};
    invoke(name, args);
}

void MidiMappingApp::onNone(std::string_view name, std::function<void()> f)
{
    setHandler(name, [f = std::move(f)](std::span<const slint::Value>) { f(); });
}

// The function is moved into the handler, which therefore owns whatever the function captured.
void MidiMappingApp::onRow(std::string_view name, std::function<void(int)> f)
{
    setHandler(name, [f = std::move(f)](std::span<const slint::Value> a) { f(slint::argumentAs<int>(a, 0)); });
}

// Serves callbacks such as channel-changed, where the row says which mapping was edited and the
// text carries the choice.
void MidiMappingApp::onRowText(std::string_view name, std::function<void(int, Text)> f)
{
    setHandler(name, [f = std::move(f)](std::span<const slint::Value> a) {
        f(slint::argumentAs<int>(a, 0), slint::argumentAs<Text>(a, 1));
    });
}

} // namespace JOX::views
