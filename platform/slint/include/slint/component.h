#pragma once

#include <slint/api_table.h>
#include <slint/bridge_event.h>
#include <slint/json.h>
#include <slint/model.h>
#include <slint/platform.h>
#include <slint/property_store.h>
#include <slint/value_json.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace slint {

class BridgeClient;
struct BridgeStart;
class ComponentBase;

/// A component's window. A shown window keeps its component alive until it
/// is hidden, also when every handle of the component is gone. UI thread.
class Window {
public:
    struct PhysicalRect {
        int x = 0;
        int y = 0;
        int width = 0;
        int height = 0;
        friend bool operator==(const PhysicalRect&, const PhysicalRect&) = default;
    };
    struct LogicalSize {
        std::uint32_t width = 0;
        std::uint32_t height = 0;
        friend bool operator==(const LogicalSize&, const LogicalSize&) = default;
    };

    void show();
    void hide();
    bool is_visible() const { return visible_; }
    float scale_factor() const { return scale_; }
    LogicalSize size() const { return size_; }
    PhysicalRect screen_geometry() const { return geometry_; }
    /// The adapter the platform gave this window; null when it gave none.
    platform::WindowAdapter* adapter() const { return adapter_.get(); }

    /// From the adapter: a new scale factor. The interpreter fixes its scale
    /// when it starts, so a change restarts its process, replaying the
    /// component's state (values, models, geometry, visibility).
    void dispatch_scale_factor_change_event(float scale);
    /// From the adapter: the window's new logical size.
    void dispatch_resize_event(LogicalSize size);
    /// From the adapter: where the window lies, in physical pixels, in the
    /// window that holds it (the screen while it is a top-level, the
    /// program's panel once the adapter made it the panel's child).
    void set_screen_geometry(PhysicalRect rect);
    /// From the adapter: paint the window again now (the process cannot
    /// tell when its first frame was lost).
    void request_redraw();
    /// From the adapter: draw the whole window again (it was exposed: shown
    /// again, restored or uncovered, and its pixels are gone). Nothing while
    /// hidden or held.
    void repaint_whole();
    /// From the adapter: keeps the window off the screen while its place is
    /// hidden (the page of the program it lies over is not shown), and lets
    /// the process show it again once released. A shown window that is held
    /// is neither drawn nor mapped, so it cannot take a press meant for the
    /// window below it.
    void set_held(bool held);
    bool is_held() const { return held_; }

private:
    friend class ComponentBase;
    explicit Window(ComponentBase& owner) : owner_(owner) {}
    void bind(std::shared_ptr<platform::WindowAdapter> adapter);

    ComponentBase& owner_;
    std::shared_ptr<platform::WindowAdapter> adapter_;
    bool visible_ = false;
    bool held_ = false;
    float scale_ = 1.0f;
    LogicalSize size_;
    PhysicalRect geometry_;
};

/// Which markup a stand-in class runs: its file (absolute, or relative to
/// the share folder), the exported root, the include folders and the API
/// table of the root and its globals.
struct ComponentDefinition {
    std::string file;
    std::string root;
    std::vector<std::string> includes;
    ApiTable api;
};

/// The common part of the stand-in classes of exported roots: the property
/// store that holds the component's state, and the interpreter process that
/// shows it (unless VEXO_SLINT_BRIDGE=0, which keeps the store alone).
///
/// The store is the truth. A set that changes nothing is dropped; a change
/// goes to the process. What the window writes itself comes back as a
/// change and reaches the store before any callback it raised after it.
/// Callbacks run on the UI thread, where the platform watches the process.
///
/// While its window is not shown (hidden, or held over a page that is not
/// shown) the process runs the window's toolkit only every 250 ms, apart from
/// handling each command at once; shown, it returns to its own pace at once.
///
/// A process that ends by itself (it crashed or was killed) is reaped and
/// started again with the store's state, up to three times within a minute;
/// after that the component stays without a process (stopped) until
/// `restartNow`. Each end is logged once.
class ComponentBase : public std::enable_shared_from_this<ComponentBase> {
public:
    /// Whether an interpreter shows the component.
    enum class BridgeStatus {
        Running, ///< a process shows it
        Off,     ///< VEXO_SLINT_BRIDGE=0: the store alone, by choice
        Stopped, ///< its process ended and was not started again
    };

    explicit ComponentBase(ComponentDefinition definition);
    virtual ~ComponentBase();
    ComponentBase(const ComponentBase&) = delete;
    ComponentBase& operator=(const ComponentBase&) = delete;

    Window& window() { return window_; }
    const Window& window() const { return window_; }
    PropertyStore& store() { return store_; }
    ApiTable api() const { return definition_.api; }

    /// Sets a property (of a global when `global` is not empty).
    void setProperty(std::string_view name, Value value, std::string_view global = {});
    Value property(std::string_view name, std::string_view global = {}) const;
    /// Replaces a model; the same model object again changes nothing.
    template <class T>
    void setModel(std::string_view name, std::shared_ptr<Model<T>> model, std::string_view global = {});
    /// Sets (an empty function removes) the handler of a callback.
    void setHandler(std::string_view name, std::function<void(std::span<const Value>)> handler,
                    std::string_view global = {});
    /// Runs the handler of a callback; nothing happens when none is set.
    void invoke(std::string_view name, std::span<const Value> arguments, std::string_view global = {});

    /// How often the model property was given another model object.
    unsigned modelRevision(std::string_view name, std::string_view global = {}) const;

    /// Whether an interpreter process shows the component now.
    bool bridged() const;
    BridgeStatus bridgeStatus() const;
    /// How the last process ended ("killed by signal 9"); empty before any.
    const std::string& lastEnd() const { return lastEnd_; }
    /// How often a process that ended was started again.
    int restarts() const { return restarts_; }
    /// Called (UI thread) when the status changes or a process is started
    /// again; empty: nobody is told.
    void setStatusListener(std::function<void()> changed) { statusListener_ = std::move(changed); }
    /// Starts a new process now with the store's state, whatever the status
    /// (not with VEXO_SLINT_BRIDGE=0), and gives it three restarts again.
    /// Throws BridgeStartError as the first start does.
    void restartNow();
    /// Its process id (0 when none).
    int bridgePid() const;
    /// The API the interpreter reflected (empty without a process).
    const ReflectedApi& reflectedApi() const;
    /// Returns once the process has handled everything sent so far and its
    /// events are handled; true at once without a process.
    bool sync(std::chrono::milliseconds deadline = std::chrono::seconds(10));
    /// Reads the window's current value of a property from the process.
    Json fetch(std::string_view name, std::string_view global = {},
               std::chrono::milliseconds deadline = std::chrono::seconds(10));

    /// Raises a callback inside the window, as the markup would, with
    /// these arguments; returns the interpreter's refusal ("" when it took
    /// them). For contract checks of arities and argument types.
    std::string tryInvokeInWindow(std::string_view name, const Json& arguments, std::string_view global = {},
                                  std::chrono::milliseconds deadline = std::chrono::seconds(10));

    /// Hides every shown window (their components end with their last handle).
    static void hide_all_windows();
    /// Starts the interpreter process of `definition`'s markup ahead of its
    /// first window, so that the process's start and the markup's compiling
    /// overlap the program's own start; the first component of that markup
    /// takes it. Returns its process id; 0 (logged) when none could be
    /// started, and without a process when VEXO_SLINT_BRIDGE=0: the
    /// component then starts its own as before.
    static int prestart(const ComponentDefinition& definition);

protected:
    /// Starts the interpreter process; called by the stand-in's `create`.
    void start();

private:
    friend class Window;
    struct ModelLink {
        const void* identity = nullptr;
        std::string rowType;
        std::function<Json()> rows;
        std::function<Json(std::size_t)> row;
        Subscription subscription;
    };
    static std::string key(std::string_view name, std::string_view global);
    std::string typeOf(std::string_view name, std::string_view global) const;
    void attachModel(std::string name, std::string global, ModelLink link);
    void onModelNotice(const std::string& name, const std::string& global, const ModelNotice& notice);
    void startProcess();
    static BridgeStart startRequest(const ComponentDefinition& definition, float scale);
    void replay();
    void onEvent(const BridgeEvent& event);
    void onChanged(const BridgeEvent& event);
    void onCallback(const BridgeEvent& event);
    void watchProcess();
    void sendValue(const std::string& name, const std::string& global, const Value& value);
    void sendGeometry();
    void sendVisibility();
    void sendPace(int ms);
    void sendRedraw();
    void sendRepaint();
    void restart(float scale);
    /// The process ended by itself: reaped, and started again while the
    /// restarts allow.
    void onProcessEnded();
    void tellStatus() const;

    ComponentDefinition definition_;
    PropertyStore store_;
    Window window_;
    std::map<std::string, ModelLink> models_; // by key()
    std::map<std::string, unsigned> modelRevisions_;
    std::unique_ptr<BridgeClient> bridge_;
    /// Whether the process was told to show its window.
    bool processShows_ = false;
    /// The tick the process was told to keep (0: its own pace).
    int processPaceMs_ = 0;
    Subscription watch_;
    std::map<std::int64_t, Json> fetched_;
    std::map<std::int64_t, std::string> refused_;
    std::int64_t nextFetch_ = 1;
    std::string lastEnd_;
    int restarts_ = 0;
    /// When the restarts of the last minute happened.
    std::vector<std::chrono::steady_clock::time_point> recentRestarts_;
    std::function<void()> statusListener_;
};

template <class T>
void ComponentBase::setModel(std::string_view name, std::shared_ptr<Model<T>> model, std::string_view global)
{
    ModelLink link;
    link.identity = model.get();
    link.rows = [model]() {
        Json::Array rows;
        if (model) {
            for (std::size_t i = 0; i < model->row_count(); ++i)
                rows.push_back(toJson(*model->row_data(i)));
        }
        return Json(std::move(rows));
    };
    link.row = [model](std::size_t index) {
        const auto row = model ? model->row_data(index) : std::nullopt;
        return row ? toJson(*row) : Json();
    };
    if (model) {
        std::string nameText(name), globalText(global);
        std::weak_ptr<ComponentBase> self = weak_from_this();
        ComponentBase* raw = this;
        link.subscription = model->observe([self, raw, nameText, globalText](const ModelNotice& notice) {
            if (!self.expired())
                raw->onModelNotice(nameText, globalText, notice);
        });
    }
    attachModel(std::string(name), std::string(global), std::move(link));
}

/// A strong handle of a component, as the stand-in classes' `create`
/// returns it.
template <class T>
class ComponentHandle {
public:
    ComponentHandle() = default;
    explicit ComponentHandle(std::shared_ptr<T> inner) : inner_(std::move(inner)) {}
    T* operator->() const { return inner_.get(); }
    T& operator*() const { return *inner_; }
    explicit operator bool() const { return inner_ != nullptr; }
    /// A weak reference that does not keep the component alive.
    std::weak_ptr<T> weak() const { return inner_; }

private:
    std::shared_ptr<T> inner_;
};

} // namespace slint
