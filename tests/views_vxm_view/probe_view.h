/*
 * Supplies a small root and a view on top of it, both working by property and callback name
 * through the component base. Text travels from setConnectionType to the root's caption. Events
 * travel the other way: an invoke method packs its arguments into values, the handler set in
 * wireCallbacks unpacks them, and forwardTo passes them to a method of the application given to
 * registerStarterApp. Creation can be made to fail once.
 */
#pragma once
// A view over a two-member root, to test the common view base apart from
// any window's own members: a text property and two callbacks forwarded to
// the starter application.

#include <views_contract/istarter_app.h>
#include <views_contract/ijox_starter_window.h>
#include <views_vxm_view/library_view.h>

#include <slint/component.h>
#include <slint/value_json.h>

#include <stdexcept>

namespace vexo::test {

class ProbeRoot : public slint::ComponentBase {
public:
    // The names here must match the strings used by the setters, handlers and invoke methods
    // below. The table is built on the first call and shared by all roots.
    static const std::vector<slint::ApiEntry>& apiTable()
    {
        static const std::vector<slint::ApiEntry> table{
            {"caption", slint::ApiKind::Property, "string", slint::ApiDirection::In, {}, {}},
            {"pressed", slint::ApiKind::Callback, "", slint::ApiDirection::NoDirection, {"string"}, {}},
            {"paired", slint::ApiKind::Callback, "", slint::ApiDirection::NoDirection, {"string", "string"}, {}},
        };
        return table;
    }
    /// When set, the next create throws (a root that cannot be made).
    static inline bool failNextCreate = false;

    static slint::ComponentHandle<ProbeRoot> create()
    {
        if (failNextCreate) {
            // Cleared before the throw, so one request fails one create and the next succeeds.
            failNextCreate = false;
            throw std::runtime_error("probe root refused");
        }
        auto component = std::make_shared<ProbeRoot>();
        // Starts the component once it is fully constructed and held by a shared pointer, not from
        // its constructor.
        component->start();
        return slint::ComponentHandle<ProbeRoot>(std::move(component));
    }
    ProbeRoot() : slint::ComponentBase({"", "ProbeRoot", {}, apiTable()}) {}

    void set_caption(const slint::SharedString& v) { setProperty("caption", slint::toValue(v)); }
    slint::SharedString get_caption() const { return slint::valueAs<slint::SharedString>(property("caption")); }
    void on_pressed(std::function<void(slint::SharedString)> f)
    {
        setHandler("pressed", [f](std::span<const slint::Value> a) { f(slint::argumentAs<slint::SharedString>(a, 0)); });
    }
    void invoke_pressed(const slint::SharedString& id)
    {
        const slint::Value args[] = {slint::toValue(id)};
        invoke("pressed", args);
    }
    void on_paired(std::function<void(slint::SharedString, slint::SharedString)> f)
    {
        // The handler keeps its own copy of f and takes the arguments by position, so their order
        // must match that in invoke_paired.
        setHandler("paired", [f](std::span<const slint::Value> a) {
            f(slint::argumentAs<slint::SharedString>(a, 0), slint::argumentAs<slint::SharedString>(a, 1));
        });
    }
    void invoke_paired(const slint::SharedString& a, const slint::SharedString& b)
    {
        const slint::Value args[] = {slint::toValue(a), slint::toValue(b)};
        invoke("paired", args);
    }
};

inline const JOX::views::ViewTraits probeTraits{"ProbeView", "probe", "ProbeRoot", 1200.0f, 800.0f};

class ProbeView : public JOX::views::LibraryView<JOX::IJOXStarterWindow, ProbeRoot, JOX::IStarterApp> {
public:
    ProbeView() : LibraryView(probeTraits) {}
    void registerStarterApp(JOX::IStarterApp* app) override { setApplication(app); }
    void setConnectionType(const std::string& text) override
    {
        whenAttached([&](ProbeRoot& root) { root.set_caption(text); });
    }

protected:
    void wireCallbacks() override
    {
        // forwardTo has to yield a handler that fits each callback: one text for pressed, two for
        // paired.
        whenAttached([this](ProbeRoot& root) {
            root.on_pressed(forwardTo(&JOX::IStarterApp::onCardClicked));
            root.on_paired(forwardTo(&JOX::IStarterApp::onAlertAction));
        });
    }
};

} // namespace vexo::test
