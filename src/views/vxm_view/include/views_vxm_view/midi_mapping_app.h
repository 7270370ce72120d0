/*
 * Gives the MIDI mapping window's root a typed C++ face, together with the row struct its main
 * list carries and that struct's JSON form. Values go down by property name and lists go down as
 * shared models, of which a copy of the pointer stays here for the getters. Requests come back
 * through twelve callbacks of three shapes: no argument, a row index, or a row index with a text.
 * A typical round is a request callback naming a row, answered by the program with a fresh list
 * through one of the available_ setters.
 */
#pragma once
// Stand-in class of the MIDI mapping window's exported root
// (ui/midi_mapping/midi_mapping_app.slint): exactly its members, named as
// the toolkit's generated API names them, its structs, and the API table
// the contract test holds against the markup.

#include <views_vxm_view/export.h>
#include <views_vxm_view/markup.h>
#include <views_vxm_view/session_entry.h>

#include <slint/component.h>
#include <slint/model.h>
#include <slint/shared_string.h>
#include <slint/value_json.h>

#include <functional>
#include <memory>
#include <string_view>
#include <vector>

namespace JOX::views {

/// The markup's MidiMappingRow: one mapping, fields in the markup's order.
struct MidiMappingRow {
    slint::SharedString channel;        ///< MIDI channel, 1-based, as text
    slint::SharedString midi_data;      ///< controller or program number, as text
    slint::SharedString param;          ///< parameter name (parameter mode)
    slint::SharedString workspace_path; ///< session file (workspace mode)
    slint::SharedString workspace_name; ///< session name shown (workspace mode)
    // Compares the five texts as they stand, so channel "1" and channel "01" are different rows.
    friend bool operator==(const MidiMappingRow&, const MidiMappingRow&) = default;
};

// Writes each field as a JSON string, numbers included: channel "10" becomes the text "10", not
// the number 10.
inline slint::Json toJson(const MidiMappingRow& row)
{
    // The keys are the struct's own field names with underscores, and fromJson reads the same
    // five. A field renamed or added on one side only would no longer survive the round trip.
    return slint::Json::object({{"channel", row.channel.str()},
                                {"midi_data", row.midi_data.str()},
                                {"param", row.param.str()},
                                {"workspace_path", row.workspace_path.str()},
                                {"workspace_name", row.workspace_name.str()}});
}

// Reads into the row passed in, so the caller decides what the fields hold beforehand.
inline void fromJson(const slint::Json& json, MidiMappingRow& row)
{
    slint::readField(json, "channel", row.channel);
    slint::readField(json, "midi_data", row.midi_data);
    slint::readField(json, "param", row.param);
    slint::readField(json, "workspace_path", row.workspace_path);
    slint::readField(json, "workspace_name", row.workspace_name);
}

// LibraryView uses this class as its Root and relies on the static create() below, taking no
// argument and returning a handle.
class VXM_VIEW_EXPORT MidiMappingApp : public slint::ComponentBase {
public:
    using Text = slint::SharedString;
    using Rows = std::shared_ptr<slint::Model<MidiMappingRow>>;
    using Texts = std::shared_ptr<slint::Model<Text>>;
    using Sessions = std::shared_ptr<slint::Model<SessionEntry>>;

    static const std::vector<slint::ApiEntry>& apiTable();
    static slint::ComponentHandle<MidiMappingApp> create();

    MidiMappingApp();

    void set_mode(int v) { setProperty("mode", v); }
    int get_mode() const { return number("mode"); }
    /// The header's title (a window cannot take its `title` from outside).
    void set_header_title(const Text& v) { setProperty("header-title", slint::toValue(v)); }
    Text get_header_title() const { return slint::valueAs<Text>(property("header-title")); }
    // The copy in rows_ is taken first, since v may be empty once it has been moved into setModel.
    void set_mapping_rows(Rows v)
    {
        rows_ = v;
        setModel("mapping-rows", std::move(v));
    }
    Rows get_mapping_rows() const { return rows_; }
    // Not derived from the model; whoever replaces the rows sets the count as well.
    void set_mapping_count(int v) { setProperty("mapping-count", v); }
    int get_mapping_count() const { return number("mapping-count"); }
    // Takes no row index although on_request_channels reports one: the property holds a single
    // list, so a new one replaces the previous one for whichever row asked.
    void set_available_channels(Texts v)
    {
        channels_ = v;
        setModel("available-channels", std::move(v));
    }
    Texts get_available_channels() const { return channels_; }
    void set_available_midi_data(Texts v)
    {
        midiData_ = v;
        setModel("available-midi-data", std::move(v));
    }
    Texts get_available_midi_data() const { return midiData_; }
    void set_available_params(Texts v)
    {
        params_ = v;
        setModel("available-params", std::move(v));
    }
    Texts get_available_params() const { return params_; }
    void set_recent_sessions(Sessions v)
    {
        sessions_ = v;
        setModel("recent-sessions", std::move(v));
    }
    Sessions get_recent_sessions() const { return sessions_; }
    // Independent of the sessions model, just as mapping-count is of the rows.
    void set_recent_session_count(int v) { setProperty("recent-session-count", v); }
    int get_recent_session_count() const { return number("recent-session-count"); }
    /// Also written by the window: its popup closes itself.
    void set_workspace_popup_open(bool v) { setProperty("workspace-popup-open", v); }
    // Reads the live property instead of a copy kept by the setter, which would go stale when the
    // window changes the value itself.
    bool get_workspace_popup_open() const { return slint::valueAs<bool>(property("workspace-popup-open")); }

    /// The exported global ManageTheme's switch between its two palettes.
    void set_manage_theme_dark_plugin(bool v) { setProperty("dark-plugin", v, "ManageTheme"); }
    // Has to name the same global as the setter; without the second argument the lookup would not
    // be directed at ManageTheme.
    bool get_manage_theme_dark_plugin() const
    {
        return slint::valueAs<bool>(property("dark-plugin", "ManageTheme"));
    }

    // In the registrations below the helper fixes the handler's signature, so the name passed must
    // belong to a callback with those arguments.
    void on_add_mapping(std::function<void()> f) { onNone("add-mapping", std::move(f)); }
    void on_remove_mapping(std::function<void(int)> f) { onRow("remove-mapping", std::move(f)); }
    void on_channel_changed(std::function<void(int, Text)> f) { onRowText("channel-changed", std::move(f)); }
    void on_midi_data_changed(std::function<void(int, Text)> f) { onRowText("midi-data-changed", std::move(f)); }
    void on_parameter_selected(std::function<void(int, Text)> f) { onRowText("parameter-selected", std::move(f)); }
    void on_request_channels(std::function<void(int)> f) { onRow("request-channels", std::move(f)); }
    void on_request_midi_data(std::function<void(int)> f) { onRow("request-midi-data", std::move(f)); }
    void on_request_params(std::function<void(int)> f) { onRow("request-params", std::move(f)); }
    void on_done(std::function<void()> f) { onNone("done", std::move(f)); }
    // Row first, then the text, as in the three other callbacks that use onRowText.
    void on_workspace_selected(std::function<void(int, Text)> f) { onRowText("workspace-selected", std::move(f)); }
    void on_open_other_workspace(std::function<void(int)> f) { onRow("open-other-workspace", std::move(f)); }
    void on_open_workspace_popup(std::function<void(int)> f) { onRow("open-workspace-popup", std::move(f)); }

    /// Raise a callback as the window would (tests and tools).
    void invoke_row(std::string_view name, int row);
    // The name is a free string, so the compiler cannot check that the callback takes a row and a
    // text. "channel-changed" fits, whereas "remove-mapping" takes only a row and belongs to
    // invoke_row.
    void invoke_row_text(std::string_view name, int row, const Text& text);

private:
    // Shared by the three integer getters: mode and the two counts.
    int number(std::string_view name) const { return slint::valueAs<int>(property(name)); }
    // One helper for each callback shape. A callback with other arguments would need a further
    // helper or a definition of its own.
    void onNone(std::string_view name, std::function<void()> f);
    void onRow(std::string_view name, std::function<void(int)> f);
    void onRowText(std::string_view name, std::function<void(int, Text)> f);

    // These pointers share ownership of the models with whoever built them, so a model last set
    // stays alive at least as long as this object holds it.
    Rows rows_;
    // Three fields of one type: the compiler would not notice a setter that stored into its
    // neighbour.
    Texts channels_;
    Texts midiData_;
    Texts params_;
    Sessions sessions_;
};

} // namespace JOX::views
