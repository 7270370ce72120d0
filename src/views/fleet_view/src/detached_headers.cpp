// The header strips of detached plug-in windows: one DetachedPluginApp
// root each, laid over the top of the plug-in window the program names.
#include <views_fleet_view/manage_view.h>

#include <exception>
#include <stdexcept>

using JOX::views::DetachedPluginApp;

namespace {

// Swallows whatever hide() throws, so both callers, the replacing path in createDetachedHeaderView
// and destroyDetachedHeaderView, go on to erase the entry.
void hideHeader(slint::ComponentHandle<DetachedPluginApp>& component)
{
    try {
        component->window().hide();
    } catch (...) {
        // Best effort: the header goes with its handle regardless.
    }
}

} // namespace

// Builds a header but does not register it; createDetachedHeaderView puts the result in headers_.
// The parent and size reach the new window through the port, so recordAdapter has to come before
// create(), and the adapter is fetched straight after it.
ManageView::HeaderEntry ManageView::makeHeader(void* parent, int width, int height, const std::string& title,
                                                const std::string& status, bool darkPlugin)
{
    // The log is handed over only when a delegate is set at this moment; otherwise the adapter
    // gets a null log.
    JOX::views::windowPort().recordAdapter({parent, static_cast<float>(width), static_cast<float>(height), scale_,
                                            headerLog_.delegate() != nullptr ? &headerLog_ : nullptr});
    HeaderEntry entry;
    entry.component = DetachedPluginApp::create();
    entry.adapter = JOX::views::windowPort().preparedAdapter();
    // Thrown before show(), so a header without an adapter never gets on screen. The caller turns
    // the exception into an empty handle.
    if (!entry.adapter)
        throw std::runtime_error("no window adapter for the header");
    entry.component->set_dark_plugin(darkPlugin);
    entry.component->set_title(title);
    entry.component->set_status_text(status);
    entry.component->window().show();
    entry.adapter->setWindowPos(0, 0, width, height);
    entry.adapter->requestRedraw(true);
    return entry;
}

// Failure does not leave this method as a std::exception: it is logged and the caller gets a
// default handle instead.
JOX::IJOXManageWindow::DetachedHeaderHandle ManageView::createDetachedHeaderView(void* parent, int width, int height,
                                                                                 const std::string& title,
                                                                                 const std::string& status,
                                                                                 bool darkPlugin)
{
    log("createDetachedHeaderView");
    try {
        HeaderEntry entry = makeHeader(parent, width, height, title, status, darkPlugin);
        // The adapter's address serves as map key and as the handle given out. It is read before
        // entry is moved into the map.
        void* key = entry.adapter.get();
        // emplace keeps the present element when the key is taken, so an older header under the
        // same address has to be removed first or the new one would be dropped.
        if (auto old = headers_.find(key); old != headers_.end()) {
            hideHeader(old->second.component); // a shown window outlives its handle
            headers_.erase(old);
        }
        headers_.emplace(key, std::move(entry));
        return DetachedHeaderHandle{key};
    } catch (const std::exception& error) {
        log(error.what());
        return {};
    }
}

// Gives null for an unknown handle, which the callers take as nothing to do. The pointer is good
// only until that entry is erased.
ManageView::HeaderEntry* ManageView::findHeader(DetachedHeaderHandle handle)
{
    const auto found = headers_.find(handle.adapter);
    return found != headers_.end() ? &found->second : nullptr;
}

DetachedPluginApp* ManageView::header(DetachedHeaderHandle handle) const
{
    const auto found = headers_.find(handle.adapter);
    return found != headers_.end() ? &*found->second.component : nullptr;
}

// The pointers do not own the roots; destroying a header ends the map's hold on its component, so
// use the list at once.
std::vector<DetachedPluginApp*> ManageView::headerRoots() const
{
    std::vector<DetachedPluginApp*> roots;
    for (const auto& [key, entry] : headers_)
        roots.push_back(&*entry.component);
    return roots;
}

void ManageView::destroyDetachedHeaderView(DetachedHeaderHandle handle)
{
    const auto found = headers_.find(handle.adapter);
    // A handle that was already destroyed is no longer in the map, so a second call returns here
    // without logging.
    if (found == headers_.end())
        return;
    log("destroyDetachedHeaderView");
    hideHeader(found->second.component);
    headers_.erase(found);
}

void ManageView::refreshDetachedHeaderView(DetachedHeaderHandle handle)
{
    if (HeaderEntry* entry = findHeader(handle))
        entry->adapter->requestRedraw(false);
}

void ManageView::updateDetachedHeaderStatus(DetachedHeaderHandle handle, const std::string& status)
{
    if (HeaderEntry* entry = findHeader(handle)) {
        entry->component->set_status_text(status);
        entry->adapter->requestRedraw(false);
    }
}

void ManageView::resizeDetachedHeaderView(DetachedHeaderHandle handle, int width, int height)
{
    HeaderEntry* entry = findHeader(handle);
    if (entry == nullptr)
        return;
    entry->adapter->setWindowPos(0, 0, width, height);
    // The size is unsigned, so negative values are raised to 0 first: a width of -5 gives 0, where
    // a bare cast would give 4294967291.
    entry->adapter->resize(static_cast<std::uint32_t>(width > 0 ? width : 0),
                           static_cast<std::uint32_t>(height > 0 ? height : 0));
    entry->adapter->requestRedraw(true);
}
