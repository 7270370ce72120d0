#pragma once

#include <bridge/library_window_holder.h>

#include <views_contract/window_problem.h>

#include <wx/panel.h>

#include <functional>
#include <memory>
#include <string>

class wxButton;
class wxCloseEvent;
class wxStaticText;
class wxDPIChangedEvent;
class wxIdleEvent;
class wxShowEvent;
class wxSizeEvent;

namespace JOX {

class IPluginLogDelegate;

/// The log lines that tell the host panels apart; the boot-log lines are
/// null for a host that writes none.
struct HostTexts {
    const char* noFactory;
    const char* deferred;
    const char* nullWindow;
    const char* bootFactory;
    const char* bootFactoryOk;
    const char* bootCreate;
    const char* bootOk;
    /// What the page is called in the messages it shows ("start page").
    const char* page;
};

/// What a host panel says instead of a window that shows nothing of its
/// own: the cause and what to do, in the user's words.
std::string problemMessage(const WindowProblem& problem, const std::string& page);

/// The panel a library window is embedded in. It attaches the window right
/// after the panel's first paint, or on a later size, show or idle event
/// that finds the panel with a native handle (or when the program calls
/// `attachSlint`). Not before that paint: a window's create may wait for
/// its renderer, and the frame's first picture does not wait with it. To
/// attach, it asks the factory for a window, registers the receivers and lets the holder create it with the
/// panel's size and scale. A missing factory, a missing handle and an empty
/// result leave the host unattached, so a later event tries again; once the
/// holder's create was called, the host counts as attached even when the
/// window refused. Afterwards it keeps the window's size and scale in step
/// with the panel; a close event or the host's end destroys the window part.
///
/// Threads: the UI thread only.
class LibraryWindowHost : public wxPanel {
public:
    ~LibraryWindowHost() override;

    /// The shared attach step; nothing while attached.
    void attachSlint();
    bool isAttached() const { return attached_; }
    /// The panel's native handle (its X11 window id), null until the panel
    /// is realized.
    NativeWindow nativeHandle() const;
    /// Creates the panel's native window now, before its top-level window is
    /// first shown (a dialog sending values right after attaching needs
    /// it). False when it has none afterwards.
    bool realizeNativeWindow();
    /// The panel's display scale (its DPI over 96).
    float dpiScale() const;
    /// The page this panel sits on was shown or hidden: the window's
    /// timers run only while it is shown (see LibraryWindowHolder::setPaused).
    void setPageShown(bool shown) { holderBase().setPaused(!shown); }
    /// What the window libraries could not load (shown when this panel's
    /// window has no factory).
    void setLibraryProblems(std::string problems) { libraryProblems_ = std::move(problems); }
    /// The page's way back while its window shows nothing (none by default).
    void setWayBack(const wxString& label, std::function<void()> back);
    /// The message the panel shows now ("" while the window works).
    std::string shownMessage() const;
    /// TRY AGAIN, as the panel's button does it.
    void tryAgain();

protected:
    LibraryWindowHost(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size,
                      const HostTexts& texts);

    /// When attached: the holder destroys the window part, attached clears.
    void detachWindow();

    virtual bool hasFactory() const = 0;
    /// Calls the factory; false on an empty result. Otherwise hands the
    /// window to the holder and registers the log delegate and the app.
    virtual bool takeWindowFromFactory() = 0;
    virtual LibraryWindowHolder& holderBase() = 0;

private:
    void onPaint(wxPaintEvent& event);
    void onSize(wxSizeEvent& event);
    void onShow(wxShowEvent& event);
    void onIdle(wxIdleEvent& event);
    void onClose(wxCloseEvent& event);
    void onDPIChanged(wxDPIChangedEvent& event);
    void followClientSize();
    void boot(const char* line) const;
    /// Shows (or takes away) what the window's problem asks for, logging a
    /// new one once.
    void showProblem();
    void showMessage(const std::string& text, bool canRetry);
    void makeMessageControls();

    const HostTexts& texts_;
    bool attached_ = false;
    bool painted_ = false;
    bool noFactoryLogged_ = false;
    std::string libraryProblems_;
    std::string message_;
    wxStaticText* messageText_ = nullptr;
    wxButton* retry_ = nullptr;
    wxButton* back_ = nullptr;
    std::function<void()> wayBack_;
};

/// A host of one kind of holder (`Holder::Window`, `Holder::App`).
template <class Holder>
class WindowHost : public LibraryWindowHost {
public:
    using Window = typename Holder::Window;
    using App = typename Holder::App;
    /// The library's exported factory, as a plain pointer.
    using Factory = std::shared_ptr<Window> (*)();

    ~WindowHost() override { detachWindow(); }

    void setFactory(Factory factory) { factory_ = factory; }
    /// Stored in the host and the holder; registered on a window already
    /// there.
    void setApp(App* app)
    {
        app_ = app;
        holder_.setApp(app);
        if (holder_.window() && app != nullptr)
            registerApp(*holder_.window(), app);
    }
    void setLogDelegate(IPluginLogDelegate* delegate) { logDelegate_ = delegate; }
    Holder& holder() { return holder_; }
    const Holder& holder() const { return holder_; }

protected:
    WindowHost(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, const HostTexts& texts)
        : LibraryWindowHost(parent, id, pos, size, texts)
    {
    }

    bool hasFactory() const override { return factory_ != nullptr; }

    bool takeWindowFromFactory() override
    {
        std::shared_ptr<Window> window = factory_();
        if (!window)
            return false;
        holder_.setWindow(window);
        if (logDelegate_ != nullptr) {
            holder_.setLogDelegate(logDelegate_);
            window->registerLogManager(logDelegate_);
        }
        if (app_ != nullptr) {
            holder_.setApp(app_);
            registerApp(*window, app_);
        }
        return true;
    }

    LibraryWindowHolder& holderBase() override { return holder_; }

private:
    Holder holder_;
    Factory factory_ = nullptr;
    App* app_ = nullptr;
    IPluginLogDelegate* logDelegate_ = nullptr;
};

} // namespace JOX
