/*
 * Describes the tray menu as plain data, apart from any window system. buildTrayMenuTable turns a
 * tray state into a tree of items, assignTrayMenuIds gives the items command numbers, and
 * runTrayMenuItem logs a chosen item and passes its operation to the delegate. Icon names and
 * balloon texts are derived from numbers in the same way, so these functions hold no state between
 * calls.
 */
#include <tray/tray_menu_model.h>

#include <tray/itray_menu.h>

#include <core/logger/log.h>

namespace JOX {
namespace {

TrayMenuItem entry(std::string text, int operation, std::string logLine)
{
    TrayMenuItem item;
    item.text = std::move(text);
    item.operation = operation;
    item.logLine = std::move(logLine);
    return item;
}

TrayMenuItem separator()
{
    TrayMenuItem item;
    item.text = "-";
    return item;
}

TrayMenuItem disabled(std::string text)
{
    TrayMenuItem item;
    item.text = std::move(text);
    item.disabled = true;
    return item;
}

TrayMenuItem serviceEntry(const char* text, int operation)
{
    return entry(text, operation, std::string("Tray operation submenu: clicked on ") + text);
}

// Walks depth first and numbers a submenu's items before their parent. With first number 100 and
// the normal menu, Open VexoManager gets 100, Restart 101, Stop 102, Start 103, Service 104, the
// separator 105 and Quit 106. The path holds the index at each level, so Stop has 1, 1.
void flatten(const std::vector<TrayMenuItem>& table, std::vector<std::size_t>& path, int& id,
             std::vector<TrayMenuCommand>& out)
{
    for (std::size_t i = 0; i < table.size(); ++i) {
        path.push_back(i);
        if (!table[i].submenu.empty())
            flatten(table[i].submenu, path, id, out);
        out.push_back({id++, path, &table[i]});
        path.pop_back();
    }
}

} // namespace

// A state adds at most one block of its own, while the new version block depends on its flag alone
// and can stand beside it. Each optional block brings its own separator, so Quit is always set
// apart from what precedes it.
std::vector<TrayMenuItem> buildTrayMenuTable(int state, bool newVersion)
{
    std::vector<TrayMenuItem> table;
    table.push_back(entry("Open VexoManager", TrayOperation::OpenManager, "Open VexoManager"));
    TrayMenuItem service;
    service.text = "Service";
    service.submenu = {serviceEntry("Restart", TrayOperation::Restart), serviceEntry("Stop", TrayOperation::Stop),
                       serviceEntry("Start", TrayOperation::Start)};
    table.push_back(std::move(service));
    table.push_back(separator());
    if (state == TrayState::SoftwareMismatch) {
        table.push_back(entry("Firmware Mismatch - upgrade!", TrayOperation::FirmwareUpgrade, "Software upgrade requested."));
        table.push_back(separator());
    }
    if (state == TrayState::IdMismatch) {
        table.push_back(entry("Vexo ID Mismatch - change!", TrayOperation::OpenManager, "Open VexoManager"));
        table.push_back(separator());
    }
    if (newVersion) {
        table.push_back(entry("New software version available!", TrayOperation::NewSoftware, "Software download requested."));
        table.push_back(separator());
    }
    if (state == TrayState::SupervisorLost) {
        table.push_back(disabled("Vexo Supervisor is disconnected"));
        table.push_back(separator());
    }
    if (state == TrayState::ServiceLost) {
        table.push_back(disabled("Vexo Service is disconnected"));
        table.push_back(separator());
    }
    table.push_back(entry("Quit", TrayOperation::Quit, "Quit process requested"));
    return table;
}

// The commands point into the given table, so the table must outlive them and must not be changed
// or resized while they are in use.
std::vector<TrayMenuCommand> assignTrayMenuIds(const std::vector<TrayMenuItem>& table, int firstId)
{
    std::vector<TrayMenuCommand> out;
    std::vector<std::size_t> path;
    int id = firstId;
    flatten(table, path, id, out);
    return out;
}

// Separators and items without an operation are dropped before logging. With a null delegate the
// click is still logged but nothing is carried out.
void runTrayMenuItem(const TrayMenuItem& item, ITrayManagerDelegate* delegate)
{
    if (item.isSeparator() || item.operation == TrayOperation::None)
        return;
    if (!item.logLine.empty())
        JOX_LOG(LogLevel::Info, item.logLine);
    if (delegate != nullptr)
        delegate->onTrayOperation(item.operation);
}

std::string trayIconName(int state)
{
    switch (state) {
    case TrayState::Normal: return "icon_green_white";
    case TrayState::SupervisorLost: return "icon_black_white";
    case TrayState::ServiceLost: return "icon_red_white";
    // Both mismatch states land here, as does any value without a case of its own.
    default: return "icon_green_red";
    }
}

// Kinds other than 1 to 4 give no balloon, so callers have to test the result before using it.
std::optional<TrayBalloon> trayBalloon(int kind, const std::string& supportContact)
{
    TrayBalloon balloon;
    switch (kind) {
    case 1:
        balloon = {"Software version update",
                   "Some units have incompatible software versions, upgrade is highly recommended."};
        break;
    case 2:
        balloon = {"Problem detected",
                   "Vexo supervisor is disabled. If your units do not work properly, please contact " + supportContact + "."};
        break;
    case 3:
        balloon = {"Problem detected", "Some units have assigned same Vexo ID - Vexo ID has to be unique/ Please change "
                                       "assigned IDs via VexoManager->_CONFIG."};
        break;
    case 4: balloon = {"New software", "New Lorvenix software version available!"}; break;
    default: return std::nullopt;
    }
    // The sizes the balloon fields had on the original platform.
    if (balloon.title.size() > 63)
        balloon.title.resize(63);
    // Only kind 2 varies in length. Its fixed words take 81 characters, so a contact of up to 174
    // fits and a longer one is cut at the end.
    if (balloon.text.size() > 255)
        balloon.text.resize(255);
    return balloon;
}

} // namespace JOX
