/*
 * Shows the tray icon, its popup menu and its balloons through wxWidgets and runs the wx main
 * loop. A state becomes a menu table, command ids and an icon name; the icon reads table and ids
 * when a menu opens and sends the picked id back, and the matching entry then runs on the
 * delegate. The menu may be built before the icon exists, since the icon name is kept until then.
 * Taking the tray down also ends the loop, which is not entered again afterwards.
 */
#include "tray_menu_wx.h"

#include <core/logger/log.h>
#include <manager_core/manager_settings.h>

#include <wx/app.h>
#include <wx/icon.h>
#include <wx/image.h>
#include <wx/menu.h>
#include <wx/mstream.h>
#include <wx/notifmsg.h>
#include <wx/generic/notifmsg.h>
#include <wx/taskbar.h>

#include <utility>

namespace vexo::embedded {
std::pair<const unsigned char*, std::size_t> find(std::string_view name);
}

namespace JOX {
namespace {

wxIcon loadIcon(const std::string& name)
{
    const auto [data, size] = vexo::embedded::find(name);
    wxIcon icon;
    if (data == nullptr)
        return icon;
    // The stream reads the embedded bytes in place. Decoding needs the PNG handler, which main
    // registers before the tray starts; data that does not decode gives an empty icon.
    wxMemoryInputStream stream(data, size);
    wxImage image(stream, wxBITMAP_TYPE_PNG);
    if (image.IsOk())
        icon.CopyFromBitmap(wxBitmap(image));
    return icon;
}

// `path` holds the indices from the root to the current entry, so the first child of the third
// entry is {2, 0}. Each push is matched by a pop, and the caller gets `path` back as it was. An
// entry without a command keeps wxID_ANY.
void appendItems(wxMenu& menu, const std::vector<TrayMenuItem>& items, const std::vector<TrayMenuCommand>& commands,
                 std::vector<std::size_t>& path)
{
    for (std::size_t i = 0; i < items.size(); ++i) {
        path.push_back(i);
        const TrayMenuItem& item = items[i];
        int id = wxID_ANY;
        for (const auto& c : commands)
            if (c.path == path)
                id = c.id;
        if (item.isSeparator()) {
            menu.AppendSeparator();
        } else if (!item.submenu.empty()) {
            auto* sub = new wxMenu;
            appendItems(*sub, item.submenu, commands, path);
            menu.Append(id, wxString::FromUTF8(item.text), sub);
        } else {
            wxMenuItem* entry = menu.Append(id, wxString::FromUTF8(item.text));
            entry->Enable(!item.disabled);
        }
        path.pop_back();
    }
}

} // namespace

class TrayMenuWx::Icon : public wxTaskBarIcon {
public:
    explicit Icon(TrayMenuWx& owner) : owner_(owner)
    {
        Bind(wxEVT_MENU, [this](wxCommandEvent& event) { owner_.onCommand(event.GetId()); });
        // The right button opens the menu through CreatePopupMenu; the left
        // one does the same.
        Bind(wxEVT_TASKBAR_LEFT_UP, [this](wxTaskBarIconEvent&) {
            if (wxMenu* menu = CreatePopupMenu()) {
                PopupMenu(menu);
                delete menu;
            }
        });
    }

protected:
    // The menu is built anew at each opening, so it shows the latest table. After a left click the
    // handler above deletes it; after a right click wx does.
    wxMenu* CreatePopupMenu() override
    {
        auto* menu = new wxMenu;
        std::vector<std::size_t> path;
        appendItems(*menu, owner_.table(), owner_.commands(), path);
        return menu;
    }

private:
    TrayMenuWx& owner_;
};

TrayMenuWx::TrayMenuWx(ITrayManagerDelegate& delegate) : delegate_(delegate) {}

TrayMenuWx::~TrayMenuWx()
{
    if (icon_ != nullptr) {
        icon_->RemoveIcon();
        delete icon_;
    }
}

void TrayMenuWx::buildMenu(int state, bool newVersion, bool apply)
{
    // The ids are worked out from the table, so both are replaced together and in this order.
    table_ = buildTrayMenuTable(state, newVersion);
    commands_ = assignTrayMenuIds(table_);
    iconName_ = trayIconName(state);
    if (apply)
        applyTray();
}

void TrayMenuWx::applyTray()
{
    if (icon_ == nullptr)
        return;
    icon_->SetIcon(wxBitmapBundle(loadIcon(iconName_)), TrayTooltip);
}

void TrayMenuWx::onCommand(int id)
{
    // Returning straight after the command matters: if it led to buildMenu, `commands_` would be
    // replaced under this loop.
    for (const auto& c : commands_)
        if (c.id == id) {
            runTrayMenuItem(*c.item, &delegate_);
            return;
        }
}

bool TrayMenuWx::createTray()
{
    if (!wxTaskBarIcon::IsAvailable())
        return false;
    icon_ = new Icon(*this);
    applyTray();
    return true;
}

void TrayMenuWx::destroyTray()
{
    if (balloon_)
        balloon_->Close();
    balloon_.reset();
    if (icon_ != nullptr) {
        icon_->RemoveIcon();
        // Deleted by wx once no event of it is being handled.
        icon_->Destroy();
        icon_ = nullptr;
    }
    if (wxTheApp != nullptr)
        wxTheApp->ExitMainLoop();
    loopDone_ = true;
}

bool TrayMenuWx::pumpMessage()
{
    if (!loopDone_ && wxTheApp != nullptr) {
        // The tray has no frame, so the loop must not depend on one being open.
        wxTheApp->SetExitOnFrameDelete(false);
        wxTheApp->OnRun();
    }
    loopDone_ = true;
    return false;
}

void TrayMenuWx::showAlert(int kind)
{
    if (kind == 0) {
        if (balloon_)
            balloon_->Close();
        return;
    }
    if (kind == 4)
        JOX_LOG(LogLevel::Info, "New software available alert is about to show!");
    const std::string contact = ManagerSettings::value(ManagerSettings::SupportContact);
    // A kind without a balloon leaves the one on screen alone.
    const auto balloon = trayBalloon(kind, contact);
    if (!balloon)
        return;
    if (balloon_)
        balloon_->Close();
    // The desktop's notification service when there is one; without one
    // (no session bus, as under Xvfb) wx's own small window.
    auto native = std::make_unique<wxNotificationMessage>(wxString::FromUTF8(balloon->title),
                                                          wxString::FromUTF8(balloon->text));
    if (native->Show(TrayBalloonTimeoutMs / 1000)) {
        balloon_ = std::move(native);
        return;
    }
    auto generic = std::make_unique<wxGenericNotificationMessage>(wxString::FromUTF8(balloon->title),
                                                                  wxString::FromUTF8(balloon->text));
    generic->Show(TrayBalloonTimeoutMs / 1000);
    balloon_ = std::move(generic);
}

} // namespace JOX
