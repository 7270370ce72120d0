#pragma once
// A simple HTML list of units, created by its class name "HtmlNEList"
// through the toolkit's run-time class registry.

#include <core/connection/connection_entry.h>

#include <wx/htmllbox.h>

#include <cstdint>
#include <string>
#include <vector>

namespace JOX {

/// Items are a grey label followed by the element ID in bold. UI thread only.
class HtmlNEList : public wxHtmlListBox {
public:
    struct Item {
        std::string text; ///< the label (HTML allowed)
        std::uint32_t elementId = 0;
    };

    HtmlNEList() = default;

    /// Replaces the items and the item count.
    void setItems(std::vector<Item> items);
    const std::vector<Item>& items() const { return items_; }

    /// The label of one unit: `prefix` (a module of `currentChassis` starts
    /// with "&nbsp&nbsp&nbsp", the prefix, " _S" and its slot), then its
    /// upper-case name. A chassis becomes the current chassis.
    virtual std::string buildLabel(ConnectionEntry entry, std::string prefix, int& currentChassis);

    wxString OnGetItem(std::size_t n) const override;
    wxColour GetSelectedTextColour(const wxColour& colour) const override;

private:
    std::vector<Item> items_;
    wxDECLARE_DYNAMIC_CLASS(HtmlNEList);
};

} // namespace JOX
