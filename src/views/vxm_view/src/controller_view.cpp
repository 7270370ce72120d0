/*
 * Feeds the controller window's root from plain C++ values and routes the root's callbacks to the
 * controller application. Setters convert their arguments and write them inside whenAttached.
 * Lists of names get a new model on each call, but the mapping rows live in one model, entries_,
 * which is edited in place between calls. wireCallbacks drops that model, so it has to run for a
 * new root before rows are set on it; otherwise the edits would go to a model the new root does
 * not hold.
 */
#include <views_vxm_view/controller_view.h>

#include <views_contract/window_factories.h>

#include <algorithm>

namespace {

using JOX::views::MappingEntry;

// The two numbers are the width and height that stand in when an attach gives a size not above 0.
const JOX::views::ViewTraits kControllerTraits{"ControllerView", "controller", "ControllerApp", 1200.0f, 800.0f};

// The braces fill the row by position, so the order here must follow the field order of the
// toolkit's MappingEntry. The texts share a type, and two swapped ones would still compile.
MappingEntry toRow(const JOX::IJOXControllerWindow::MappingEntry& record)
{
    return MappingEntry{record.unitName, record.midiIn,  record.midiOut, record.fromDaw,
                        record.toDaw,    record.protocol, record.enabled, record.portSet};
}

std::shared_ptr<slint::VectorModel<slint::SharedString>> toTextModel(const std::vector<std::string>& names)
{
    return JOX::views::toModel<slint::SharedString>(names,
                                                    [](const std::string& name) { return slint::SharedString(name); });
}

/// Brings `model` to `rows` with the fewest row notices: changed rows are
/// set, missing ones appended, surplus ones removed from the end.
void keepRows(slint::VectorModel<MappingEntry>& model, const std::vector<MappingEntry>& rows)
{
    // With 3 rows in the model and 5 wanted, shared is 3: rows 0 to 2 are compared and rows 3 and
    // 4 appended. With 5 in the model and 2 wanted, rows 4, 3 and 2 are erased in that order.
    const std::size_t shared = std::min(model.row_count(), rows.size());
    for (std::size_t i = 0; i < shared; ++i) {
        if (model.row_data(i) != rows[i])
            model.set_row_data(i, rows[i]);
    }
    for (std::size_t i = shared; i < rows.size(); ++i)
        model.push_back(rows[i]);
    // The loop condition means at least one row is left to erase, so the subtraction cannot wrap,
    // even when rows is empty.
    while (model.row_count() > rows.size())
        model.erase(model.row_count() - 1);
}

} // namespace

ControllerView::ControllerView() : LibraryView(kControllerTraits) {}

void ControllerView::setMode(int mode)
{
    whenAttached([&](JOX::views::ControllerWindow& root) { root.set_mode(mode); });
}

void ControllerView::setDawToggleKey(const std::string& text)
{
    whenAttached([&](JOX::views::ControllerWindow& root) { root.set_daw_toggle_key(text); });
}

void ControllerView::setTrimToggleKey(const std::string& text)
{
    whenAttached([&](JOX::views::ControllerWindow& root) { root.set_trim_toggle_key(text); });
}

void ControllerView::setMappingEntries(const std::vector<JOX::IJOXControllerWindow::MappingEntry>& entries)
{
    whenAttached([&](JOX::views::ControllerWindow& root) {
        // The interface declares a MappingEntry of its own: name the row type fully.
        std::vector<JOX::views::MappingEntry> rows;
        rows.reserve(entries.size());
        std::transform(entries.begin(), entries.end(), std::back_inserter(rows), toRow);
        // The first call for a root creates the model and hands it over; later calls change the
        // model the root already holds, so the property is not set again.
        if (entries_) {
            keepRows(*entries_, rows);
        } else {
            entries_ = std::make_shared<slint::VectorModel<JOX::views::MappingEntry>>(std::move(rows));
            root.set_mapping_entries(entries_);
        }
        // The count is taken from entries because rows may have been moved into the new model
        // above.
        root.set_mapping_count(static_cast<int>(entries.size()));
    });
}

void ControllerView::setMidiPortsIn(const std::vector<std::string>& names)
{
    whenAttached([&](JOX::views::ControllerWindow& root) { root.set_midi_ports_in(toTextModel(names)); });
}

void ControllerView::setMidiPortsOut(const std::vector<std::string>& names)
{
    whenAttached([&](JOX::views::ControllerWindow& root) { root.set_midi_ports_out(toTextModel(names)); });
}

void ControllerView::setProtocols(const std::vector<std::string>& names)
{
    whenAttached([&](JOX::views::ControllerWindow& root) { root.set_protocols(toTextModel(names)); });
}

// The prompt is written whether learning starts or stops, so a caller that ends learning also
// decides which text remains.
void ControllerView::setMidiLearnActive(bool active, const std::string& prompt)
{
    whenAttached([&](JOX::views::ControllerWindow& root) {
        root.set_midi_learn_active(active);
        root.set_midi_learn_target(prompt);
    });
}

// Each handler pairs a callback with the application member of matching arguments, so a changed
// signature on either side must be followed on the other.
void ControllerView::wireCallbacks()
{
    whenAttached([this](JOX::views::ControllerWindow& root) {
        // Called once per newly created root: its rows start from an empty
        // model of their own.
        entries_.reset();
        using App = JOX::IControllerApp;
        root.on_mode_selected(forwardTo(&App::onModeSelected));
        root.on_learn_daw_toggle_key(forwardTo(&App::onLearnDawToggleKey));
        root.on_learn_trim_toggle_key(forwardTo(&App::onLearnTrimToggleKey));
        root.on_clear_daw_toggle_key(forwardTo(&App::onClearDawToggleKey));
        root.on_clear_trim_toggle_key(forwardTo(&App::onClearTrimToggleKey));
        root.on_cancel_midi_learn(forwardTo(&App::onCancelMidiLearn));
        root.on_add_mapping(forwardTo(&App::onAddMapping));
        root.on_remove_mapping(forwardTo(&App::onRemoveMapping));
        root.on_mapping_field_changed(forwardTo(&App::onMappingFieldChanged));
        root.on_toggle_mapping_enabled(forwardTo(&App::onToggleMappingEnabled));
        root.on_back(forwardTo(&App::onBack));
    });
}

std::shared_ptr<JOX::IJOXControllerWindow> createControllerWindow()
{
    return std::make_shared<ControllerView>();
}
