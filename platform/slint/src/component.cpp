/*
 * Keeps a component's properties, models and window state on this side and mirrors them to an
 * interpreter process. Changes made by the program go into the store first and then out as
 * commands; changes and callbacks from the process come in through onEvent() and end in the store.
 * As the store and the model links outlive a process, replay() can bring a new one up to date
 * after an end or a change of scale. Each process start resets what is remembered about it, and
 * the watch on its output must go before the bridge that owns the descriptor. Without a running
 * process the store still works and commands are not sent.
 */
#include <slint/bridge_client.h>
#include <slint/component.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace slint {
namespace {

// The process's tick while its window is not shown ("pace" command); 0 hands
// the tick back to the process (8 ms, 16 ms once quiet).
constexpr int restPaceMs = 250;
constexpr int ownPaceMs = 0;
// A process that ends by itself is started again this often within this
// time at most: one that dies at once every time is not started for ever.
constexpr std::size_t maxRestarts = 3;
constexpr auto restartSpan = std::chrono::minutes(1);

// Windows shown and not yet hidden, each keeping its component alive.
std::vector<std::shared_ptr<ComponentBase>>& shownComponents()
{
    static std::vector<std::shared_ptr<ComponentBase>> list;
    return list;
}

bool bridgeDisabled()
{
    // Only the exact text "0" switches the bridge off; an unset or empty variable, or "00", leaves
    // it on. It is read at each call, so a change during the run takes effect.
    const char* value = std::getenv("VEXO_SLINT_BRIDGE");
    return value != nullptr && std::strcmp(value, "0") == 0;
}

Json memberCommand(std::string_view op, const std::string& name, const std::string& global)
{
    Json command = Json::object({{"op", Json(op)}, {"name", Json(name)}});
    // The field is left out for members of the root, whose global is empty.
    if (!global.empty())
        command.set("global", Json(global));
    return command;
}

} // namespace

// ---- Window ---------------------------------------------------------------

void Window::bind(std::shared_ptr<platform::WindowAdapter> adapter)
{
    adapter_ = std::move(adapter);
    if (adapter_)
        adapter_->window_ = this;
}

void Window::show()
{
    if (visible_)
        return;
    visible_ = true;
    // The component must already be owned by a shared_ptr, or shared_from_this() throws.
    shownComponents().push_back(owner_.shared_from_this());
    // The adapter places the window (or holds it) first: the process then
    // maps its window where it belongs, never at a default place on top of
    // everything for a moment.
    if (adapter_)
        adapter_->set_visible(true);
    owner_.sendVisibility();
}

void Window::hide()
{
    if (!visible_)
        return;
    visible_ = false;
    if (adapter_)
        adapter_->set_visible(false);
    owner_.sendVisibility();
    // The component may end with this reference: nothing of it is touched
    // after the erase.
    auto& list = shownComponents();
    const auto it = std::find_if(list.begin(), list.end(), [this](const auto& c) { return c.get() == &owner_; });
    if (it != list.end()) {
        // Moved out before the erase, so that the component, if this is the last reference, is
        // destroyed at the end of this block and not while the list is shifting its items.
        const std::shared_ptr<ComponentBase> last = std::move(*it);
        list.erase(it);
    }
}

void Window::dispatch_scale_factor_change_event(float scale)
{
    // Written this way to turn away NaN as well as zero and negative scales.
    if (!(scale > 0.0f) || scale == scale_)
        return;
    scale_ = scale;
    // The new scale has to be stored before this call, as startProcess() takes it from scale_.
    owner_.restart(scale);
}

void Window::dispatch_resize_event(LogicalSize size)
{
    if (size == size_)
        return;
    size_ = size;
    // The process is told physical pixels. At scale 1.25 a width of 101 is 126.25 and becomes 126,
    // while 102 is 127.5 and becomes 128. The position stays as it was.
    geometry_.width = static_cast<int>(std::lround(size.width * scale_));
    geometry_.height = static_cast<int>(std::lround(size.height * scale_));
    owner_.sendGeometry();
}

void Window::set_screen_geometry(PhysicalRect rect)
{
    if (rect == geometry_)
        return;
    geometry_ = rect;
    owner_.sendGeometry();
}

void Window::request_redraw()
{
    // A window that is hidden or held has nothing to draw, so no command goes out for it.
    if (visible_ && !held_)
        owner_.sendRedraw();
}

void Window::repaint_whole()
{
    if (visible_ && !held_)
        owner_.sendRepaint();
}

void Window::set_held(bool held)
{
    if (held == held_)
        return;
    // visible_ is left alone: a held window still counts as shown here while its process hides it,
    // and it comes back when the hold ends.
    held_ = held;
    owner_.sendVisibility();
}

// ---- ComponentBase ---------------------------------------------------------

ComponentBase::ComponentBase(ComponentDefinition definition)
    : definition_(std::move(definition)), window_(*this)
{
}

ComponentBase::~ComponentBase()
{
    // The watch goes first, since it calls into this object and its descriptor is closed together
    // with the bridge. The adapter is told last that there is no process, and it loses its pointer
    // to the window before that pointer goes stale.
    watch_.reset();
    models_.clear();
    bridge_.reset();
    if (window_.adapter_) {
        window_.adapter_->renderer_started(0);
        window_.adapter_->window_ = nullptr;
    }
}

void ComponentBase::hide_all_windows()
{
    // Works on a copy, because hide() removes entries from the list. The copy also keeps each
    // component alive until its turn is over.
    const auto shown = shownComponents();
    for (const auto& component : shown)
        component->window().hide();
}

// Builds the name used in the store and for the models: "accent" of the global "Palette" becomes
// "Palette.accent", and a member of the root stays plain. replay() splits at the first dot to undo
// it.
std::string ComponentBase::key(std::string_view name, std::string_view global)
{
    return global.empty() ? std::string(name) : std::string(global) + "." + std::string(name);
}

std::string ComponentBase::typeOf(std::string_view name, std::string_view global) const
{
    const ApiEntry* entry = findApiEntry(definition_.api, name, global);
    return entry != nullptr ? std::string(entry->type) : std::string();
}

void ComponentBase::start()
{
    window_.bind(platform::current().create_window_adapter());
    // The scale must be known before the process starts, because it goes along with the load
    // command. An adapter without a positive scale leaves the window's own value.
    if (window_.adapter_ && window_.adapter_->scale_factor() > 0.0f)
        window_.scale_ = window_.adapter_->scale_factor();
    if (!bridgeDisabled())
        startProcess();
}

BridgeStart ComponentBase::startRequest(const ComponentDefinition& definition, float scale)
{
    BridgeStart request;
    request.share = findShareFolder();
    request.file = definition.file;
    // A relative markup file is looked for in the share folder; an absolute one is taken as it is.
    if (!request.file.empty() && request.file.front() != '/')
        request.file = (request.share / request.file).string();
    request.root = definition.root;
    request.includes = definition.includes;
    request.scale = scale;
    return request;
}

int ComponentBase::prestart(const ComponentDefinition& definition)
{
    if (bridgeDisabled())
        return 0;
    try {
        // The scale of 1 is only a placeholder: it is not part of what a waiting process is
        // matched by, and the load command brings the window's real scale.
        return BridgeClient::prestart(startRequest(definition, 1.0f));
    } catch (const std::exception& error) {
        // A start ahead of time is only a help, so its failure is logged and start() can still try
        // later.
        platform::current().log(std::string("slint bridge: no process started ahead: ") + error.what());
        return 0;
    }
}

void ComponentBase::startProcess()
{
    const BridgeStart request = startRequest(definition_, window_.scale_);
    // The sink holds a plain `this`, which is valid because the component owns the bridge. Events
    // that come while this call waits for the ready answer reach onEvent() before bridge_ is set
    // to the new client.
    bridge_ = BridgeClient::start(request, definition_.api, [this](const BridgeEvent& e) { onEvent(e); });
    // A new process is hidden and ticks at its own pace, so both memories go back to that.
    // Otherwise sendVisibility() and sendPace() would compare with the previous process and leave
    // out commands the new one needs.
    processShows_ = false;
    processPaceMs_ = ownPaceMs;
    // Not shown yet: nobody sees what its ticks would draw.
    sendPace(restPaceMs);
    watchProcess();
    if (window_.adapter_)
        window_.adapter_->renderer_started(bridge_->pid());
}

void ComponentBase::watchProcess()
{
    watch_ = platform::current().watch_descriptor(bridge_->outputDescriptor(), [this] {
        // A handler may drop the last reference of this component.
        const auto keep = weak_from_this().lock();
        // A failed send only marks the process as ended. When the watch fires after that,
        // readAvailable() returns false at once, and the restart happens here.
        if (bridge_ && !bridge_->readAvailable())
            onProcessEnded();
    });
}

void ComponentBase::onProcessEnded()
{
    // Taken off before the bridge goes, which closes the watched descriptor. The way it ended has
    // to be copied before that as well.
    watch_.reset();
    lastEnd_ = bridge_->endedHow();
    // Reaped here, not when the component goes: no process stays behind
    // as a zombie meanwhile.
    bridge_.reset();
    if (window_.adapter_)
        window_.adapter_->renderer_started(0);
    const auto now = std::chrono::steady_clock::now();
    // Restarts are counted over a sliding minute. After restarts at 0, 10 and 20 s, an end at 30 s
    // finds three and stays stopped; an end at 65 s would find two, because the first is forgotten
    // by then.
    std::erase_if(recentRestarts_, [&](auto at) { return now - at > restartSpan; });
    if (recentRestarts_.size() < maxRestarts) {
        recentRestarts_.push_back(now);
        ++restarts_;
        try {
            startProcess();
            replay();
        } catch (const std::exception& error) {
            // A failed restart must not throw into the event loop that called the watch. The
            // component goes on with its store but without a process.
            platform::current().log(std::string("slint bridge: not started again: ") + error.what());
            bridge_.reset();
        }
    } else {
        platform::current().log("slint bridge: the interpreter of " + definition_.root + " ended " +
                                std::to_string(maxRestarts) + " times within a minute; not started again");
    }
    // Told in every case, so a listener hears of a successful restart as well as of a stop.
    tellStatus();
}

void ComponentBase::restartNow()
{
    if (bridgeDisabled())
        return;
    watch_.reset();
    bridge_.reset();
    // A restart asked for by hand begins a new count, so it works after the automatic ones were
    // used up. A start that fails throws to the caller here.
    recentRestarts_.clear();
    startProcess();
    replay();
    tellStatus();
}

void ComponentBase::tellStatus() const
{
    if (statusListener_)
        statusListener_();
}

ComponentBase::BridgeStatus ComponentBase::bridgeStatus() const
{
    if (bridgeDisabled())
        return BridgeStatus::Off;
    return bridged() ? BridgeStatus::Running : BridgeStatus::Stopped;
}

void ComponentBase::restart(float)
{
    // Without a process there is nothing to replace; a later start takes the new scale by itself.
    if (!bridge_)
        return;
    watch_.reset();
    bridge_.reset();
    startProcess();
    replay();
}

void ComponentBase::replay()
{
    for (const std::string& stored : store_.names()) {
        // Splits at the first dot: "Palette.accent" gives the global "Palette" and the name
        // "accent", while a key without a dot belongs to the root.
        const auto dot = stored.find('.');
        const std::string global = dot == std::string::npos ? std::string() : stored.substr(0, dot);
        const std::string name = dot == std::string::npos ? stored : stored.substr(dot + 1);
        const ApiEntry* entry = findApiEntry(definition_.api, name, global);
        // Out properties are set by the window itself, so only those the program may set are sent.
        // Names the API does not list are passed over.
        if (entry != nullptr && entry->kind == ApiKind::Property && entry->direction != ApiDirection::Out)
            sendValue(name, global, store_.get(stored));
    }
    for (const auto& [stored, link] : models_) {
        const auto dot = stored.find('.');
        const std::string global = dot == std::string::npos ? std::string() : stored.substr(0, dot);
        const std::string name = dot == std::string::npos ? stored : stored.substr(dot + 1);
        Json command = memberCommand("model", name, global);
        // The rows are read from the model now, so changes made while no process ran are included.
        command.set("rows", link.rows());
        if (isStructType(link.rowType))
            command.set("struct", Json(link.rowType));
        bridge_->send(command);
    }
    // Geometry and visibility come last, so that a shown window appears with its values and at its
    // place.
    sendGeometry();
    sendVisibility();
}

void ComponentBase::setProperty(std::string_view name, Value value, std::string_view global)
{
    // An unchanged value is not sent. `value` is copied into the store, because it is needed again
    // for the command.
    if (!store_.set(key(name, global), value))
        return;
    sendValue(std::string(name), std::string(global), value);
}

Value ComponentBase::property(std::string_view name, std::string_view global) const
{
    return store_.get(key(name, global));
}

void ComponentBase::sendValue(const std::string& name, const std::string& global, const Value& value)
{
    // A value that cannot be sent now is not lost: it stays in the store, and replay() sends it to
    // the next process. An unset value has nothing to send.
    if (!bridge_ || !bridge_->running() || std::holds_alternative<std::monostate>(value))
        return;
    Json command = memberCommand(global.empty() ? "set" : "set-global", name, global);
    command.set("value", toJson(value));
    const std::string type = typeOf(name, global);
    // Struct values carry the name of their type beside them; plain types go without it.
    if (isStructType(type))
        command.set("struct", Json(type));
    bridge_->send(command);
}

void ComponentBase::attachModel(std::string name, std::string global, ModelLink link)
{
    const std::string stored = key(name, global);
    const auto it = models_.find(stored);
    if (it != models_.end() && it->second.identity == link.identity)
        return; // the same model object: no change
    // Set before the link is stored, since replay() and onModelNotice() read it from there.
    link.rowType = std::string(modelRowType(typeOf(name, global)));
    Json command = memberCommand("model", name, global);
    // The command is built while `link` still holds the model; after the move below it could not
    // be asked for rows.
    command.set("rows", link.rows());
    if (isStructType(link.rowType))
        command.set("struct", Json(link.rowType));
    models_[stored] = std::move(link);
    // Counted even without a process, so a change of model can be seen from modelRevision() in any
    // case.
    ++modelRevisions_[stored];
    if (bridge_ && bridge_->running())
        bridge_->send(command);
}

void ComponentBase::onModelNotice(const std::string& name, const std::string& global, const ModelNotice& notice)
{
    const auto it = models_.find(key(name, global));
    // A notice without a process needs no memory: replay() sends the full rows of the model later.
    if (it == models_.end() || !bridge_ || !bridge_->running())
        return;
    const ModelLink& link = it->second;
    Json command;
    switch (notice.kind) {
    case ModelNotice::Kind::RowChanged:
        command = memberCommand("row-set", name, global);
        command.set("index", Json(static_cast<double>(notice.index)));
        command.set("value", link.row(notice.index));
        break;
    case ModelNotice::Kind::RowsAdded: {
        command = memberCommand("row-insert", name, global);
        command.set("index", Json(static_cast<double>(notice.index)));
        Json::Array rows;
        // The rows are read from the model, which has to hold the new ones already. A notice with
        // index 2 and count 3 sends rows 2, 3 and 4.
        for (std::size_t i = 0; i < notice.count; ++i)
            rows.push_back(link.row(notice.index + i));
        command.set("rows", Json(std::move(rows)));
        break;
    }
    case ModelNotice::Kind::RowsRemoved:
        command = memberCommand("row-remove", name, global);
        command.set("index", Json(static_cast<double>(notice.index)));
        command.set("count", Json(static_cast<double>(notice.count)));
        break;
    case ModelNotice::Kind::Reset:
        command = memberCommand("model", name, global);
        // After a reset single rows can no longer be matched up, so the whole list is sent, just
        // as when a model is attached.
        command.set("rows", link.rows());
        if (isStructType(link.rowType))
            command.set("struct", Json(link.rowType));
        break;
    }
    bridge_->send(command);
}

void ComponentBase::setHandler(std::string_view name, std::function<void(std::span<const Value>)> handler,
                               std::string_view global)
{
    // An empty handler has to be caught here. Wrapped in the lambda below it would look like a
    // real one, and calling it would throw.
    if (!handler) {
        store_.setCallback(key(name, global), nullptr);
        return;
    }
    store_.setCallback(key(name, global), [handler = std::move(handler)](std::span<const Value> args) {
        handler(args);
        return Value{};
    });
}

void ComponentBase::invoke(std::string_view name, std::span<const Value> arguments, std::string_view global)
{
    store_.invoke(key(name, global), arguments);
}

void ComponentBase::onEvent(const BridgeEvent& event)
{
    // Ready and synced events are dealt with in the client, so they fall through to the default
    // here.
    switch (event.kind) {
    case BridgeEvent::Kind::Changed:
        onChanged(event);
        break;
    case BridgeEvent::Kind::Callback:
        onCallback(event);
        break;
    case BridgeEvent::Kind::Value:
        // Kept under the id of the request, where fetch() picks it up once its sync has been
        // answered.
        fetched_[event.id] = event.value;
        break;
    case BridgeEvent::Kind::Error:
        // Id 0 stands for no id: such a refusal belongs to no waiting call and is not kept here.
        if (event.id != 0)
            refused_[event.id] = event.message;
        break;
    default:
        break;
    }
}

void ComponentBase::onChanged(const BridgeEvent& event)
{
    // Straight into the store: the window has the value already.
    const Value value = fromJson(event.value, typeOf(event.name, event.global));
    // A value that does not fit the declared type comes back unset and is dropped, so the store
    // keeps what it had.
    if (!std::holds_alternative<std::monostate>(value))
        store_.set(key(event.name, event.global), value);
}

void ComponentBase::onCallback(const BridgeEvent& event)
{
    const ApiEntry* entry = findApiEntry(definition_.api, event.name, event.global);
    std::vector<Value> arguments;
    for (std::size_t i = 0; i < event.arguments.size(); ++i) {
        // Without a declared type the argument is converted with an empty type name, which keeps
        // the positions of the others right.
        const std::string_view type = entry != nullptr && i < entry->arguments.size() ? entry->arguments[i] : "";
        arguments.push_back(fromJson(event.arguments[i], type));
    }
    invoke(event.name, arguments, event.global);
}

void ComponentBase::sendGeometry()
{
    const Window::PhysicalRect& g = window_.geometry_;
    // Without a positive width and height there is no usable place yet, so nothing is sent until
    // both are known.
    if (!bridge_ || !bridge_->running() || g.width <= 0 || g.height <= 0)
        return;
    bridge_->send(Json::object({{"op", "geometry"}, {"x", g.x}, {"y", g.y}, {"width", g.width}, {"height", g.height}}));
}

void ComponentBase::sendVisibility()
{
    if (!bridge_ || !bridge_->running())
        return;
    // The process knows only shown or hidden, so a hold looks like hiding to it. Comparing with
    // what it was last told keeps repeated commands away, for example when a hidden window is
    // held.
    const bool shows = window_.visible_ && !window_.held_;
    if (shows == processShows_)
        return;
    processShows_ = shows;
    bridge_->send(Json::object({{"op", shows ? "show" : "hide"}}));
    sendPace(shows ? ownPaceMs : restPaceMs);
}

void ComponentBase::sendPace(int ms)
{
    if (!bridge_ || !bridge_->running() || ms == processPaceMs_)
        return;
    processPaceMs_ = ms;
    bridge_->send(Json::object({{"op", "pace"}, {"ms", ms}}));
}

void ComponentBase::sendRedraw()
{
    if (bridge_ && bridge_->running())
        bridge_->send(Json::object({{"op", "redraw"}}));
}

void ComponentBase::sendRepaint()
{
    if (bridge_ && bridge_->running())
        bridge_->send(Json::object({{"op", "repaint"}}));
}

unsigned ComponentBase::modelRevision(std::string_view name, std::string_view global) const
{
    const auto it = modelRevisions_.find(key(name, global));
    return it == modelRevisions_.end() ? 0 : it->second;
}

bool ComponentBase::bridged() const
{
    return bridge_ && bridge_->running();
}

int ComponentBase::bridgePid() const
{
    return bridge_ ? bridge_->pid() : 0;
}

const ReflectedApi& ComponentBase::reflectedApi() const
{
    // A static object, so that the returned reference stays valid when there is no bridge.
    static const ReflectedApi none;
    return bridge_ ? bridge_->api() : none;
}

bool ComponentBase::sync(std::chrono::milliseconds deadline)
{
    // Without a process nothing is outstanding, so this counts as done.
    return !bridged() || bridge_->sync(deadline);
}

Json ComponentBase::fetch(std::string_view name, std::string_view global, std::chrono::milliseconds deadline)
{
    if (!bridged())
        return {};
    // fetch() and tryInvokeInWindow() draw from the same counter, so their answers in fetched_ and
    // refused_ cannot be mixed up.
    const std::int64_t id = nextFetch_++;
    Json command = memberCommand("get", std::string(name), std::string(global));
    command.set("id", Json(id));
    bridge_->send(command);
    // The sync is sent after the request, so once it is answered the value is expected to be in
    // fetched_. A default Json stands for no process, no answer in time and a refused request
    // alike.
    if (!bridge_->sync(deadline))
        return {};
    const auto it = fetched_.find(id);
    if (it == fetched_.end())
        return {};
    Json value = it->second;
    // Taken out once read, or the map would grow with every fetch.
    fetched_.erase(it);
    return value;
}

} // namespace slint

namespace slint {

// Runs a callback in the window and returns why it failed, with an empty text for success. Unlike
// invoke(), which runs the program's handler, this goes to the process.
std::string ComponentBase::tryInvokeInWindow(std::string_view name, const Json& arguments, std::string_view global,
                                             std::chrono::milliseconds deadline)
{
    if (!bridged())
        return "no interpreter process";
    const std::int64_t id = nextFetch_++;
    Json command = memberCommand("invoke", std::string(name), std::string(global));
    command.set("id", Json(id));
    command.set("args", arguments);
    bridge_->send(command);
    if (!bridge_->sync(deadline))
        return "no answer";
    // The call may have returned a value, which nobody asked for here, so it is removed.
    fetched_.erase(id);
    const auto it = refused_.find(id);
    // A refusal is read before the sync is answered, so finding none under this id means that the
    // call was accepted.
    if (it == refused_.end())
        return {};
    std::string message = it->second;
    refused_.erase(it);
    return message;
}

} // namespace slint
