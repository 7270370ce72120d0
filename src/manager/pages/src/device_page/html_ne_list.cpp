/*
 * Backs a wxHtmlListBox whose rows are built on demand. setItems stores the items and sets the row
 * count, the list then asks OnGetItem for each row's HTML, and buildLabel composes text that a
 * caller can put into an Item.
 */
#include "html_ne_list_p.h"

#include <core/jox_config_manager.h>
#include <core/logger/log.h>

#include <stdexcept>

namespace JOX {

wxIMPLEMENT_DYNAMIC_CLASS(HtmlNEList, wxHtmlListBox);

void HtmlNEList::setItems(std::vector<Item> items)
{
    items_ = std::move(items);
    SetItemCount(items_.size());
    Refresh();
}

wxString HtmlNEList::OnGetItem(std::size_t n) const
{
    std::string text;
    unsigned long id = 0;
    // An index beyond items_ is logged and gives a row with empty text and ID 0, so no
    // out_of_range leaves this override.
    try {
        const Item& item = items_.at(n);
        text = item.text;
        id = item.elementId;
    } catch (const std::out_of_range& e) {
        JOX_LOG(LogLevel::Error, "EXception: " << e.what());
    }
    return wxString::Format("<font color=%s>%s <b>%lu</b></font>", wxColour(180, 180, 180).GetAsString(wxC2S_HTML_SYNTAX),
                            wxString::FromUTF8(text), id);
}

wxColour HtmlNEList::GetSelectedTextColour(const wxColour&) const
{
    return {255, 255, 255};
}

std::string HtmlNEList::buildLabel(ConnectionEntry entry, std::string prefix, int& currentChassis)
{
    std::string label;
    // With currentChassis 12, prefix "A", parent 12 and slot 3, the label starts with the indent
    // and "A _S3".
    if (currentChassis == 65530 || entry.getParentId() != static_cast<std::uint32_t>(currentChassis))
        label = prefix;
    else
        label = "&nbsp&nbsp&nbsp" + prefix + " _S" + std::to_string(entry.getSlot());
    label += JOXConfigManager::getUnitName(entry.getVendorId(), entry.getHWType(), false, true);
    // Later calls compare their parent with this ID, so a chassis must be passed before its
    // modules.
    if (entry.getNodeType() == 1)
        currentChassis = static_cast<int>(entry.getElementId());
    return label;
}

} // namespace JOX
