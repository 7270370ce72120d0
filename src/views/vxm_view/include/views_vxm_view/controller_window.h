/*
 * Maps typed C++ calls onto named properties, models and callbacks of a slint component. A scalar
 * setter converts its value and writes it under the markup's hyphenated name, and the matching
 * getter reads that property back and converts it again. Lists take another path: the setter keeps
 * a shared pointer to the model and hands the same model to the component, and the getter returns
 * the kept pointer. Events run the other way, from a name through a handler installed by an on_
 * method, while the invoke_ method of the same name raises that event from C++.
 */
#pragma once
// The stand-in class of the external-controller window's root
// (ui/controller/controller.slint, `ControllerWindow`): exactly its ten
// properties and eleven callbacks, and the API table the contract test holds
// against the interpreter. The window exports no global.

#include <views_vxm_view/export.h>

#include <slint/component.h>
#include <slint/model.h>
#include <slint/shared_string.h>
#include <slint/value_json.h>

#include <functional>
#include <memory>
#include <vector>

namespace JOX::views {

/// One unit row of the mapping matrix. The markup keeps the host record's
/// camelCase field names, which the interpreter hands over unchanged.
struct MappingEntry {
    // The six texts default to empty strings and hold whatever the host supplied; the struct
    // checks none of them.
    slint::SharedString unitName;
    slint::SharedString midiIn;
    slint::SharedString midiOut;
    slint::SharedString fromDaw;
    slint::SharedString toDaw;
    slint::SharedString protocol;
    bool enabled = false;
    // Plain data like the rest: nothing in the struct derives this flag from midiIn or midiOut, so
    // code that fills a row sets it explicitly.
    bool portSet = false;
    // Compares all eight fields, so two rows that differ only in enabled are unequal. A field
    // added to the struct joins the comparison without a change here.
    friend bool operator==(const MappingEntry&, const MappingEntry&) = default;
};

// Lies in the namespace of MappingEntry, so an unqualified call with an entry finds it by
// argument-dependent lookup.
VXM_VIEW_EXPORT slint::Json toJson(const MappingEntry& entry);
// Fills a row the caller owns instead of returning one.
VXM_VIEW_EXPORT void fromJson(const slint::Json& json, MappingEntry& entry);

// Serves as the Root argument of LibraryView, which calls create() without arguments and then
// window() on the result. A change to either breaks the view at compile time.
class VXM_VIEW_EXPORT ControllerWindow : public slint::ComponentBase {
public:
    using TextModel = std::shared_ptr<slint::Model<slint::SharedString>>;

    static const std::vector<slint::ApiEntry>& apiTable();
    /// Creates the component and, unless VEXO_SLINT_BRIDGE=0, its
    /// interpreter process (throws when that cannot start).
    static slint::ComponentHandle<ControllerWindow> create();

    ControllerWindow();

    void set_mode(int v) { setProperty("mode", v); }
    int get_mode() const { return slint::valueAs<int>(property("mode")); }
    void set_daw_toggle_key(const slint::SharedString& v) { setProperty("daw-toggle-key", slint::toValue(v)); }
    slint::SharedString get_daw_toggle_key() const { return text("daw-toggle-key"); }
    void set_trim_toggle_key(const slint::SharedString& v) { setProperty("trim-toggle-key", slint::toValue(v)); }
    slint::SharedString get_trim_toggle_key() const { return text("trim-toggle-key"); }
    // The pointer is stored before the move, because v may be empty afterwards and the getter
    // would then return null.
    void set_mapping_entries(std::shared_ptr<slint::Model<MappingEntry>> v)
    {
        mappingEntries_ = v;
        setModel("mapping-entries", std::move(v));
    }
    std::shared_ptr<slint::Model<MappingEntry>> get_mapping_entries() const { return mappingEntries_; }
    // Separate from the model: set_mapping_entries does not write it. After handing over a model
    // of three rows, the caller still has to call set_mapping_count(3).
    void set_mapping_count(int v) { setProperty("mapping-count", v); }
    int get_mapping_count() const { return slint::valueAs<int>(property("mapping-count")); }
    // The flag and the target text are two properties, and neither setter here touches the other.
    void set_midi_learn_active(bool v) { setProperty("midi-learn-active", v); }
    bool get_midi_learn_active() const { return slint::valueAs<bool>(property("midi-learn-active")); }
    void set_midi_learn_target(const slint::SharedString& v) { setProperty("midi-learn-target", slint::toValue(v)); }
    slint::SharedString get_midi_learn_target() const { return text("midi-learn-target"); }
    // The three text lists follow the same store-then-move order as the mapping rows.
    void set_midi_ports_in(TextModel v)
    {
        midiPortsIn_ = v;
        setModel("midi-ports-in", std::move(v));
    }
    TextModel get_midi_ports_in() const { return midiPortsIn_; }
    void set_midi_ports_out(TextModel v)
    {
        midiPortsOut_ = v;
        setModel("midi-ports-out", std::move(v));
    }
    TextModel get_midi_ports_out() const { return midiPortsOut_; }
    void set_protocols(TextModel v)
    {
        protocols_ = v;
        setModel("protocols", std::move(v));
    }
    TextModel get_protocols() const { return protocols_; }

    void on_mode_selected(std::function<void(int)> f) { onInt("mode-selected", std::move(f)); }
    void on_learn_daw_toggle_key(std::function<void()> f) { onNone("learn-daw-toggle-key", std::move(f)); }
    void on_learn_trim_toggle_key(std::function<void()> f) { onNone("learn-trim-toggle-key", std::move(f)); }
    void on_clear_daw_toggle_key(std::function<void()> f) { onNone("clear-daw-toggle-key", std::move(f)); }
    void on_clear_trim_toggle_key(std::function<void()> f) { onNone("clear-trim-toggle-key", std::move(f)); }
    void on_cancel_midi_learn(std::function<void()> f) { onNone("cancel-midi-learn", std::move(f)); }
    void on_add_mapping(std::function<void()> f) { onNone("add-mapping", std::move(f)); }
    void on_remove_mapping(std::function<void(int)> f) { onInt("remove-mapping", std::move(f)); }
    // Takes the row, then the field's key, then its new value. The mix of a number and two texts
    // fits neither onNone nor onInt, so it has its own definition.
    void on_mapping_field_changed(std::function<void(int, slint::SharedString, slint::SharedString)> f);
    void on_toggle_mapping_enabled(std::function<void(int)> f) { onInt("toggle-mapping-enabled", std::move(f)); }
    void on_back(std::function<void()> f) { onNone("back", std::move(f)); }

    void invoke_mode_selected(int mode);
    void invoke_learn_daw_toggle_key() { invoke("learn-daw-toggle-key", {}); }
    void invoke_learn_trim_toggle_key() { invoke("learn-trim-toggle-key", {}); }
    void invoke_clear_daw_toggle_key() { invoke("clear-daw-toggle-key", {}); }
    void invoke_clear_trim_toggle_key() { invoke("clear-trim-toggle-key", {}); }
    void invoke_cancel_midi_learn() { invoke("cancel-midi-learn", {}); }
    void invoke_add_mapping() { invoke("add-mapping", {}); }
    void invoke_remove_mapping(int row);
    // Same argument order as the handler. Key and value have the same type, so the compiler does
    // not notice when they are swapped.
    void invoke_mapping_field_changed(int row, const slint::SharedString& key, const slint::SharedString& value);
    void invoke_toggle_mapping_enabled(int row);
    void invoke_back() { invoke("back", {}); }

private:
    // Shared by the three text getters, so the conversion from a property value to a string is
    // written once.
    slint::SharedString text(std::string_view name) const
    {
        return slint::valueAs<slint::SharedString>(property(name));
    }
    void onNone(std::string_view name, std::function<void()> f);
    void onInt(std::string_view name, std::function<void(int)> f);

    // The models last given, as the toolkit's getters hand them back.
    std::shared_ptr<slint::Model<MappingEntry>> mappingEntries_;
    // All three lists have one type, so a setter that stored into the wrong field would still
    // compile. A default-constructed pointer is null, so a getter can return null before the first
    // set.
    TextModel midiPortsIn_;
    TextModel midiPortsOut_;
    TextModel protocols_;
};

} // namespace JOX::views
