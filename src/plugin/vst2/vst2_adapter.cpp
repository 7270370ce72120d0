#include <plugin_vst2/vst2_adapter.h>

#include <vst2/kit/chunk.h>
#include <vst2/kit/vst2_wrapper.h>

#include <vst3/kit/fobject.h>
#include <vst3/kit/memory_stream.h>

#include <core/logger/log.h>
#include <timer/jox_timer.h>

#include <chrono>
#include <memory>
#include <span>

namespace JOX::Vst {

namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;

/// A host that runs the plug-in and has called no idle for this long is
/// taken to call none (no editor open, a headless session).
constexpr std::chrono::milliseconds idleSilence{100};
/// The product's own hand-over tick, the controller core's period.
constexpr std::uint32_t handOverIntervalMs = 10;

class Vst2Adapter final : public vst2::Vst2Wrapper, public JOX::IJOXTimerCallback {
public:
    static vst2::Vst2Wrapper* create(IPluginFactory* factory, const TUID componentClassId, int32_t uniqueId,
                                     vst2::HostCallback host, vst2::WrapperHooks hooks)
    {
        auto fresh = std::make_unique<Vst2Adapter>();
        Vst2Adapter* adapter = fresh.get();
        vst2::Vst2Wrapper* wrapper = setUp(std::move(fresh), factory, componentClassId, uniqueId, host, hooks);
        // Only a wrapper that is set up has a controller to hand changes to.
        if (wrapper != nullptr)
            adapter->handOverTimer_ = std::make_unique<JOX::JOXTimer>(adapter, handOverIntervalMs);
        return wrapper;
    }

    ~Vst2Adapter() override
    {
        // Before the halves go: after stop no tick reaches them.
        if (handOverTimer_)
            handOverTimer_->stop();
    }

    intptr_t setChunk(const void* data, intptr_t size, bool isPreset) override;

private:
    /// The host's values reach the controller, and so the unit, also when
    /// a host runs the plug-in but calls no idle: on the core's own tick, on
    /// the thread that runs the core's updates then.
    void onTimer() override
    {
        if (isActive() && !hostIdledWithin(idleSilence))
            handControllerChanges();
    }

    std::unique_ptr<JOX::JOXTimer> handOverTimer_;
};

intptr_t Vst2Adapter::setChunk(const void* data, intptr_t size, bool isPreset)
{
    (void)isPreset;
    IComponent* processor = component();
    if (processor == nullptr)
        return 0;
    if (data == nullptr || size < static_cast<intptr_t>(vst2::kChunkHeaderSize)) {
        JOX_LOG(LogLevel::Error, "VST2 setChunk refused: a chunk needs its two 8-byte sizes (" << size << " bytes)");
        return 0;
    }
    const auto layout =
        vst2::parseChunk(std::span<const std::uint8_t>(static_cast<const std::uint8_t*>(data), static_cast<std::size_t>(size)));
    if (!layout) {
        JOX_LOG(LogLevel::Error,
                "VST2 setChunk refused: the chunk's state sizes reach outside the chunk (" << size << " bytes)");
        return 0;
    }
    // Read-only views of the chunk: nothing is copied.
    auto componentState = IPtr<MemoryStream>::adopt(
        new MemoryStream(layout->componentState.data(), static_cast<TSize>(layout->componentState.size())));
    auto controllerState = IPtr<MemoryStream>::adopt(
        new MemoryStream(layout->controllerState.data(), static_cast<TSize>(layout->controllerState.size())));
    IEditController* edit = controller();
    if (edit != nullptr) {
        // The host's changes are older than the chunk: the controller takes
        // them first, and the chunk's values then overwrite them.
        JOX_LOG(LogLevel::Info, "Before we will set states, we need to transfer all GUI changes!");
        handControllerChanges();
        JOX_LOG(LogLevel::Info, "GUI changes transfered!");
    }
    processor->setState(componentState.get());
    componentState->seek(0, IBStream::kIBSeekSet);
    if (edit != nullptr) {
        edit->setComponentState(componentState.get());
        edit->setState(controllerState.get());
    }
    return 0;
}

} // namespace

vst2::Vst2Wrapper* createVst2Wrapper(IPluginFactory* factory, const TUID componentClassId, int32_t uniqueId,
                                     vst2::HostCallback host, vst2::WrapperHooks hooks)
{
    return Vst2Adapter::create(factory, componentClassId, uniqueId, host, hooks);
}

} // namespace JOX::Vst
