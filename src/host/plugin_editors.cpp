// One hosted editor at a time: shown in the page's host window or in a
// detached window, resized, scaled and refreshed.
#include <host/vst3_plugin_manager.h>

#include <host/plugin_provider.h>

#include <cmath>

namespace JOX {

bool VST3PluginManager::showEditor(const EditorRequest& request, double& width, double& height)
{
    // Without a parent the caller's width and height stay untouched; past this point a failure
    // leaves both at 0.
    if (request.parent == nullptr)
        return false;
    width = height = 0;
    Provider* provider = findProvider(request.id, request.channel);
    // A plug-in is created only when none is held for this unit and channel.
    if (provider == nullptr)
        provider = createPluginForDevice(
            {request.id, request.hwType, request.channel, request.vendorId, request.slot, request.hwVersion}, false);
    if (provider == nullptr)
        return false;
    // Asking again for the editor already current only reads its size, so a new parent takes
    // effect only after closeEditor or forgetEditor.
    if (provider != currentEditor_) {
        if (currentEditor_ != nullptr)
            currentEditor_->stopGUI();
        currentEditor_ = provider;
        provider->stopGUI();
        provider->startGUI(request.parent, request.frame);
    }
    // The rectangle holds edges, not a size: left 10 and right 810 give a width of 800.
    width = provider->viewRect().right - provider->viewRect().left;
    height = provider->viewRect().bottom - provider->viewRect().top;
    return true;
}

void VST3PluginManager::closeEditor()
{
    if (currentEditor_ == nullptr)
        return;
    currentEditor_->stopGUI();
    currentEditor_ = nullptr;
}

void VST3PluginManager::forgetEditor()
{
    // Unlike closeEditor, this makes no call on the provider; it just drops the pointer.
    currentEditor_ = nullptr;
}

void VST3PluginManager::stopDeviceEditors(std::uint32_t id)
{
    auto found = providers_.find(id);
    if (found == providers_.end())
        return;
    // currentEditor_ is left as it is, even when it points to one of these providers.
    for (auto& [channel, provider] : found->second)
        if (provider != nullptr)
            provider->stopGUI();
}

bool VST3PluginManager::editorCanResize()
{
    return currentEditor_ != nullptr && currentEditor_->view() != nullptr &&
           currentEditor_->view()->canResize() == Steinberg::kResultTrue;
}

bool VST3PluginManager::resizeEditor(std::int32_t width, std::int32_t height)
{
    if (!editorCanResize())
        return false;
    Steinberg::ViewRect rect{0, 0, width, height};
    // The view may adjust the rectangle to a size it accepts, so this comes before onSize, which
    // then gets the adjusted one.
    currentEditor_->view()->checkSizeConstraint(&rect);
    currentEditor_->view()->onSize(&rect);
    return true;
}

void VST3PluginManager::setEditorHooks(std::function<void(Steinberg::IPlugView*, float)> scale,
                                       std::function<void(Steinberg::IPlugView*)> refresh)
{
    editorScaleHook_ = std::move(scale);
    editorRefreshHook_ = std::move(refresh);
}

void VST3PluginManager::setEditorScale(float scale)
{
    // Written as a negation so that NaN falls back to 1 as well, along with zero and negative
    // values.
    if (!(scale > 0))
        scale = 1.0f;
    // Kept even while no editor is open, so editorScale still reports it.
    editorScale_ = scale;
    if (currentEditor_ != nullptr && editorScaleHook_)
        editorScaleHook_(currentEditor_->view(), scale);
}

void VST3PluginManager::refreshEditor()
{
    if (currentEditor_ == nullptr || !editorRefreshHook_)
        return;
    // The view is passed on unchecked, so the hook has to cope with null.
    editorRefreshHook_(currentEditor_->view());
    if (currentEditor_->view() != nullptr)
        currentEditor_->refreshSize();
}

bool VST3PluginManager::getEditorSize(double& width, double& height) const
{
    if (currentEditor_ == nullptr)
        return false;
    width = currentEditor_->viewRect().right - currentEditor_->viewRect().left;
    height = currentEditor_->viewRect().bottom - currentEditor_->viewRect().top;
    // An empty rectangle gives false, though width and height have been written by then.
    return width > 0 && height > 0;
}

} // namespace JOX
