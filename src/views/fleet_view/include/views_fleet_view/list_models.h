#pragma once
// The manage window's lists: the application's rows turned into the
// window's records, and the one model per list that a root keeps for its
// life. A refresh runs a hundred times a second; handing the root a new
// model each time rebuilds every row element, which loses presses in
// flight (a held click never lands on a row that was replaced under it).
// So a list is brought in step in place: only rows that differ are
// rewritten, and rows are inserted or removed at the end when the count
// changes.

#include <views_contract/imanage_app.h>
#include <views_fleet_view/export.h>
#include <views_fleet_view/records.h>

#include <slint/model.h>

#include <cstddef>
#include <memory>
#include <vector>

namespace JOX::views {

/// A device row as the list shows it.
FLEET_VIEW_EXPORT DeviceEntry toDeviceEntry(const ManageDeviceRow& row);
FLEET_VIEW_EXPORT AvailableDevice toAvailableDevice(const ManageDeviceRow& row);
FLEET_VIEW_EXPORT LinkCandidate toLinkCandidate(const ManageDeviceRow& row);

/// Brings `model` in step with `rows`; returns how many rows it wrote
/// (rewritten, inserted or removed).
template <class Row>
std::size_t syncRows(slint::VectorModel<Row>& model, const std::vector<Row>& rows)
{
    std::size_t written = 0;
    const std::size_t common = std::min(model.row_count(), rows.size());
    for (std::size_t i = 0; i < common; ++i) {
        if (model.row_data(i) != rows[i]) {
            model.set_row_data(i, rows[i]);
            ++written;
        }
    }
    for (std::size_t i = common; i < rows.size(); ++i, ++written)
        model.push_back(rows[i]);
    while (model.row_count() > rows.size()) {
        model.erase(model.row_count() - 1);
        ++written;
    }
    return written;
}

/// The records of `records`, one per row in order.
template <class Row, class Convert>
std::vector<Row> convertRows(const std::vector<ManageDeviceRow>& records, Convert convert)
{
    std::vector<Row> rows;
    rows.reserve(records.size());
    for (const ManageDeviceRow& record : records)
        rows.push_back(convert(record));
    return rows;
}

/// The model a root holds under one of its list properties, made and handed
/// over on first use; the same object every later time.
template <class Row, class Getter, class Setter>
slint::VectorModel<Row>& keptModel(Getter get, Setter set)
{
    if (auto held = std::dynamic_pointer_cast<slint::VectorModel<Row>>(get()))
        return *held;
    auto made = std::make_shared<slint::VectorModel<Row>>();
    set(made);
    return *made;
}

template <class Root>
slint::VectorModel<DeviceEntry>& devicesOf(Root& root)
{
    return keptModel<DeviceEntry>([&] { return root.get_devices(); }, [&](auto m) { root.set_devices(m); });
}

template <class Root>
slint::VectorModel<AvailableDevice>& availableOf(Root& root)
{
    return keptModel<AvailableDevice>([&] { return root.get_available_devices(); },
                                      [&](auto m) { root.set_available_devices(m); });
}

template <class Root>
slint::VectorModel<LinkCandidate>& candidatesOf(Root& root)
{
    return keptModel<LinkCandidate>([&] { return root.get_link_candidates(); },
                                    [&](auto m) { root.set_link_candidates(m); });
}

/// The application's addable units into the root's list; rows written.
template <class Root>
std::size_t fillAvailableDevices(Root& root, IManageApp& app)
{
    return syncRows(availableOf(root), convertRows<AvailableDevice>(app.getAvailableDevices(), toAvailableDevice));
}

} // namespace JOX::views
