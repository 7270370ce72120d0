#pragma once
// The common base of the starter, controller and MIDI-mapping views: one
// root component attached inside a native parent, the operations the three
// windows share, the copy of program records into list models, and the
// forwarders from root callbacks to the registered application.
//
// Interface: the window interface of the contract (IJOXStarterWindow, ...).
// Root: the stand-in class of the view's exported root (StarterApp, ...).
// App: the application interface the program registers (IStarterApp, ...).
//
// UI thread only: the program's holder calls in there, and the root's
// callbacks arrive there. No locks.

#include <views_vxm_view/view_core.h>

#include <slint/component.h>
#include <slint/model.h>
#include <slint/shared_string.h>

#include <exception>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

namespace JOX::views {

/// A root's text argument as the application receives it.
inline std::string toStdString(const slint::SharedString& text)
{
    return text.str();
}
template <class T>
T toStdString(T value)
    requires(!std::is_same_v<std::decay_t<T>, slint::SharedString>)
{
    return value;
}

/// A fresh model holding one row per record, in record order; `copy` turns
/// a record into a row by meaning (the two sides order their fields
/// differently).
template <class Row, class Record, class Copy>
std::shared_ptr<slint::VectorModel<Row>> toModel(const std::vector<Record>& records, Copy copy)
{
    std::vector<Row> rows;
    rows.reserve(records.size());
    for (const Record& record : records)
        rows.push_back(copy(record));
    return std::make_shared<slint::VectorModel<Row>>(std::move(rows));
}

template <class Interface, class Root, class App>
class LibraryView : public Interface {
public:
    explicit LibraryView(const ViewTraits& traits) : core_(traits) { core_.keepSize(0.0f, 0.0f, 0.0f); }
    ~LibraryView() override
    {
        core_.log("~" + std::string(core_.traits().className));
        detach();
    }
    LibraryView(const LibraryView&) = delete;
    LibraryView& operator=(const LibraryView&) = delete;

    bool initializeWindow(NativeWindow parent, float width, float height, float scale) override
    {
        core_.beginAttach();
        if (!core_.acceptParent(parent))
            return false;
        core_.keepSize(width, height, scale);
        try {
            core_.recordAdapter(parent);
            slint::ComponentHandle<Root> created = Root::create();
            core_.takeAdapter();
            replaceComponent(std::move(created));
            core_.follow(&*component_);
            wireCallbacks();
            component_->window().show();
            core_.log("Slint " + std::string(core_.traits().rootName) + " attached");
            return true;
        } catch (const std::exception& error) {
            core_.log(error.what());
            core_.startFailed(error);
            return false;
        }
    }
    void destroyWindow() override { detach(); }
    void setGeometry(int x, int y, int width, int height) override { core_.setGeometry(x, y, width, height); }
    void resizeWindow(int width, int height) override { core_.resizeWindow(width, height); }
    void setScaleFactor(float scale) override { core_.setScaleFactor(scale); }
    void refreshGUI(bool immediate) override { core_.refreshGUI(immediate); }
    void refreshGUITimer() override {}
    unsigned int getRefreshGUITimerFreq() override { return 0; }
    bool hasRefreshWork() override { return core_.hasRefreshWork(); }
    void setRefreshWakeup(std::function<void()> wake) override { core_.setRefreshWakeup(std::move(wake)); }
    void registerLogManager(IPluginLogDelegate* delegate) override { core_.registerLogManager(delegate); }
    void runStandaloneEventLoop() override
    {
        core_.log("runStandaloneEventLoop not implemented for " + std::string(core_.traits().windowName));
    }
    void quitStandaloneEventLoop() override {}
    NativeWindow getHWND() override { return core_.nativeWindow(); }
    WindowProblem problem() const override { return core_.problem(); }
    void setProblemListener(std::function<void()> changed) override { core_.setProblemListener(std::move(changed)); }
    bool restartWindow() override { return core_.restart(); }

    /// The live root (null while detached): for the library's own tests and
    /// tools.
    Root* root() const { return component_ ? &*component_ : nullptr; }
    /// Size and scale the last attach used (defaults before any).
    float width() const { return core_.width(); }
    float height() const { return core_.height(); }
    float scale() const { return core_.scale(); }

protected:
    /// Installs one handler per root callback on the live root.
    virtual void wireCallbacks() = 0;

    void setApplication(App* app) { app_ = app; }
    App* application() const { return app_; }
    const ViewCore& core() const { return core_; }

    /// Runs `write` on the live root; a value for a detached view is dropped.
    template <class Write>
    void whenAttached(Write write)
    {
        if (component_)
            write(*component_);
    }

    /// A root callback handler that calls `method` of the application
    /// registered when the callback runs (none: the event is dropped), with
    /// the root's texts as standard strings.
    template <class... Params>
    auto forwardTo(void (App::*method)(Params...))
    {
        return [this, method](auto... arguments) {
            if (App* app = app_)
                (app->*method)(toStdString(arguments)...);
        };
    }

private:
    void replaceComponent(slint::ComponentHandle<Root> created)
    {
        // A shown window keeps its component alive: releasing the old one
        // unhidden would leave its window on screen for good.
        hideQuietly();
        component_ = std::move(created);
    }
    void hideQuietly()
    {
        if (!component_)
            return;
        try {
            component_->window().hide();
        } catch (...) {
            // Hiding is best effort while tearing down; the handle goes regardless.
        }
    }
    void detach()
    {
        if (component_) {
            core_.log("destroyWindow");
            hideQuietly();
        }
        // The adapter lives only as long as the component: let go of it first.
        core_.clearAdapter();
        core_.follow(nullptr);
        component_ = {};
    }

    ViewCore core_;
    slint::ComponentHandle<Root> component_;
    App* app_ = nullptr;
};

} // namespace JOX::views
