#pragma once

#include <tray/itray_menu.h>
#include <tray/tray_menu_model.h>

#include <memory>
#include <string>
#include <vector>

class wxNotificationMessageBase;
class wxTaskBarIcon;

namespace JOX {

/// The tray of VexoControl on wxWidgets: a wxTaskBarIcon with the state's
/// icon, the popup menu of the menu table (command ids from 1000 in the
/// table's order) on a left or right click, and balloons as desktop
/// notifications (10 s). UI thread only.
class TrayMenuWx : public ITrayMenu {
public:
    explicit TrayMenuWx(ITrayManagerDelegate& delegate);
    ~TrayMenuWx() override;

    void buildMenu(int state, bool newVersion, bool apply) override;
    void showAlert(int kind) override;
    /// Runs the wx main loop (no frame) until `destroyTray` ends it or it ends
    /// another way; then answers false.
    bool pumpMessage() override;
    /// False when the desktop offers no system tray.
    bool createTray() override;
    void destroyTray() override;

    /// The popup menu's entries and their command ids (for the icon's menu).
    const std::vector<TrayMenuCommand>& commands() const { return commands_; }
    const std::vector<TrayMenuItem>& table() const { return table_; }
    /// Runs the entry of command `id` (ids not in the menu do nothing).
    void onCommand(int id);

private:
    class Icon;
    void applyTray();

    ITrayManagerDelegate& delegate_;
    std::vector<TrayMenuItem> table_;
    std::vector<TrayMenuCommand> commands_;
    std::string iconName_;
    Icon* icon_ = nullptr;
    std::unique_ptr<wxNotificationMessageBase> balloon_;
    bool loopDone_ = false;
};

} // namespace JOX
