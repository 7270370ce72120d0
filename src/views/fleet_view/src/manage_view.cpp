/*
 * Runs the manage window inside a parent window supplied by the host. Attaching creates the root,
 * wires its callbacks, fills it from the application and only then shows it; core_ keeps the
 * adapter, size and scale. The window and the application may come in either order, so most
 * methods test root_ and app_ before using them. Changes are noted in the shared changes_ mark,
 * which hasRefreshWork reports and refreshDeviceList clears as it reads the rows anew.
 */
#include <views_fleet_view/device_refresh.h>
#include <views_fleet_view/list_models.h>
#include <views_fleet_view/manage_callbacks.h>
#include <views_fleet_view/manage_view.h>

#include <views_contract/window_factories.h>

#include <exception>

namespace {

using JOX::views::ManageApp;

const JOX::views::ViewTraits manageTraits{"ManageView", "manage", "ManageApp", 1200.0f, 800.0f};

// Takes any component handle, the main root as well as the headers, and an empty one is simply
// left alone.
template <class Component>
void hideQuietly(Component& component)
{
    if (!component)
        return;
    try {
        component->window().hide();
    } catch (...) {
        // Hiding is best effort while tearing down; the handle goes regardless.
    }
}

} // namespace

ManageView::ManageView() : core_(manageTraits)
{
    core_.keepSize(0.0f, 0.0f, 0.0f);
}

ManageView::~ManageView()
{
    log("~ManageView");
    destroyWindow();
    // A shown window keeps its component alive: every header is hidden
    // before its handle goes, or it would stay on screen.
    for (auto& [key, entry] : headers_)
        hideQuietly(entry.component);
    headers_.clear();
}

bool ManageView::initializeWindow(JOX::NativeWindow parent, float width, float height, float scale)
{
    core_.beginAttach();
    if (parent == nullptr) {
        log("standalone path not implemented yet");
        return false;
    }
    core_.keepSize(width, height, scale);
    // Read back from core_ so that both hold the same scale; makeHeader later passes scale_ on to
    // new headers.
    scale_ = core_.scale();
    try {
        // The parent must be recorded before create() and the adapter taken right after it, as for
        // the headers. The new root stays in a local until then, so if either step throws, root_
        // is still the old one.
        core_.recordAdapter(parent);
        slint::ComponentHandle<ManageApp> created = ManageApp::create();
        core_.takeAdapter();
        replaceRoot(std::move(created));
        core_.follow(&*root_);
        // Callbacks are in place before show(), so no input can reach a window without handlers.
        wireCallbacks();
        refreshDeviceList(); // the first frame already shows the devices
        root_->window().show();
        log("Slint ManageApp attached");
        return true;
    } catch (const std::exception& error) {
        log(error.what());
        core_.startFailed(error);
        return false;
    }
}

void ManageView::replaceRoot(slint::ComponentHandle<ManageApp> created)
{
    // A shown window keeps its component alive: releasing the old root
    // unhidden would leave its window on screen for good.
    hideQuietly(root_);
    root_ = std::move(created);
}

// Can be called with no window open: the hiding is skipped and the remaining steps just clear what
// is left.
void ManageView::destroyWindow()
{
    if (root_) {
        log("destroyWindow");
        hideQuietly(root_);
    }
    // The adapter lives only as long as the component: let go of it first.
    core_.clearAdapter();
    // core_ was given a plain pointer to the root, so it has to be reset before the root is
    // released.
    core_.follow(nullptr);
    root_ = {};
}

void ManageView::setGeometry(int x, int y, int width, int height)
{
    core_.setGeometry(x, y, width, height);
}

void ManageView::resizeWindow(int width, int height)
{
    core_.resizeWindow(width, height);
}

void ManageView::setScaleFactor(float scale)
{
    // Written as a negated test so that NaN is turned away along with zero and negative scales;
    // the last good scale stays in use.
    if (!(scale > 0.0f))
        return;
    scale_ = scale;
    core_.setScaleFactor(scale);
}

void ManageView::refreshGUI(bool immediate)
{
    refreshDeviceList();
    core_.refreshGUI(immediate);
}

void ManageView::refreshGUITimer()
{
    refreshDeviceList();
}

void ManageView::refreshDeviceList()
{
    if (!root_ || app_ == nullptr)
        return;
    // Changes told while the rows are read are read at the next tick.
    changes_->pending = false;
    lastRowsWritten_ = JOX::views::refreshDeviceModel(*root_, *app_);
}

// An application that takes no change listener has to be polled, so the answer is then always
// true. Otherwise there is work only after a change was marked or when core_ has some.
bool ManageView::hasRefreshWork()
{
    return !appTellsChanges_ || changes_->pending || core_.hasRefreshWork();
}

void ManageView::setRefreshWakeup(std::function<void()> wake)
{
    // Copied here and moved in the next line; the other way round the mark would get an emptied
    // function.
    changes_->wake = wake;
    core_.setRefreshWakeup(std::move(wake));
}

void ManageView::markChanged()
{
    changes_->mark();
}

void ManageView::clearDeviceSelection()
{
    if (!root_)
        return;
    markChanged();
    // With -1 the next refresh finds no selected unit and does not ask for its detached state.
    root_->set_selected_device_id(-1);
    root_->set_selected_device_name(slint::SharedString());
    root_->set_selected_device_status(slint::SharedString());
    root_->set_selected_name_underscored(false);
    root_->set_selected_flag_b(false);
    root_->set_theme_dark_plugin(false);
}

// Only the id, the detached state and the theme are set at once; name, status and flags follow
// with the next refresh. A negative id is stored, but nothing is asked about it.
void ManageView::setSelectedDeviceId(int id)
{
    if (!root_)
        return;
    markChanged();
    root_->set_selected_device_id(id);
    if (app_ == nullptr || id < 0)
        return;
    root_->set_device_detached(app_->isDetached(static_cast<std::uint32_t>(id)));
    updateThemeForDevice(static_cast<std::uint16_t>(id));
}

void ManageView::showSaveConfirmation(const std::string& sessionName)
{
    if (!root_)
        return;
    root_->set_save_confirm_session_name(sessionName);
    root_->set_show_save_confirm(true);
}

void ManageView::setDeviceDetached(bool detached)
{
    if (root_)
        root_->set_device_detached(detached);
}

// The first row with the id decides. If no row has it, the theme stays as it was.
void ManageView::updateThemeForDevice(std::uint16_t id)
{
    if (!root_ || app_ == nullptr)
        return;
    for (const JOX::ManageDeviceRow& row : app_->getDevices()) {
        if (row.elementId == id) {
            root_->set_theme_dark_plugin(JOX::views::darkPluginType(row.hwType));
            return;
        }
    }
}

void ManageView::registerLogManager(JOX::IPluginLogDelegate* delegate)
{
    core_.registerLogManager(delegate);
    // Headers share this log, but makeHeader looks at the delegate only once, so it has to be
    // registered before a header is created to reach it.
    headerLog_.setDelegate(delegate);
}

void ManageView::registerManageApp(JOX::IManageApp* app)
{
    app_ = app;
    // The listener reaches the view's mark only while the view lives.
    std::weak_ptr<ChangeMark> mark = changes_;
    // The application may keep the listener longer than the view lives, so it holds a weak
    // pointer: once the view is gone, lock() gives null and the call does nothing.
    appTellsChanges_ = app_ != nullptr && app_->setChangeListener([mark] {
        if (const auto changes = mark.lock())
            changes->mark();
    });
    // Set before the refresh, which returns early while there is no window; the mark then stays
    // until a refresh can really read the rows.
    changes_->pending = true;
    refreshDeviceList();
}

void ManageView::runStandaloneEventLoop()
{
    log("runStandaloneEventLoop not implemented");
}

void ManageView::wireCallbacks()
{
    if (!root_)
        return;
    JOX::ManageCallbackConfig config;
    // The address is passed, not the value, so an application registered or replaced later is seen
    // without wiring again. The lambdas below likewise test app_ at the time of the call.
    config.app = &app_;
    config.onHidePluginHost = [this] {
        if (app_ != nullptr)
            app_->showPluginHost(false);
    };
    config.onShowPluginHost = [this] {
        if (app_ != nullptr)
            app_->showPluginHost(true);
    };
    config.onRequestRefresh = [this] {
        if (app_ != nullptr)
            app_->requestRefresh();
    };
    config.onConfirmSaveAndClose = [this] {
        if (app_ != nullptr)
            app_->onSaveConfirmed();
    };
    config.onConfirmCloseWithoutSaving = [this] {
        if (app_ != nullptr)
            app_->onSaveDeclined();
    };
    config.onCancelClose = [this] {
        if (app_ != nullptr)
            app_->onSaveCancelled();
    };
    config.onRefreshDeviceList = [this] { refreshDeviceList(); };
    config.onThemeForDevice = [this](std::uint16_t id) { updateThemeForDevice(id); };
    config.onAppEvent = [this] { markChanged(); };
    config.onLogEvent = [this](const char* name) { log(name); };
    JOX::wireSharedManageCallbacks(&root_, config);
}

std::shared_ptr<JOX::IJOXManageWindow> ManageViewFactory::get()
{
    return std::make_shared<ManageView>();
}

std::shared_ptr<JOX::IJOXManageWindow> createManageWindow()
{
    return ManageViewFactory::get();
}
