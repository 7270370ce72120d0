#pragma once
// What the component and the edit controller share: the host context and
// the connection to the other half.

#include <vst3/iconnection_point.h>
#include <vst3/iplugin_base.h>
#include <vst3/kit/fobject.h>

#include <atomic>

namespace Steinberg::Vst {

class ComponentBase : public FObject, public IPluginBase, public IConnectionPoint {
public:
    ComponentBase() = default;
    ~ComponentBase() override;

    tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override;
    uint32 PLUGIN_API addRef() override { return FObject::addRef(); }
    uint32 PLUGIN_API release() override { return FObject::release(); }

    /// Stores the host context (one reference). kResultFalse when one is
    /// stored already (a second initialize without terminate).
    tresult PLUGIN_API initialize(FUnknown* context) override;
    /// Drops the host context and the connection.
    tresult PLUGIN_API terminate() override;

    /// Keeps `other` (one reference); kResultFalse when connected already.
    tresult PLUGIN_API connect(IConnectionPoint* other) override;
    tresult PLUGIN_API disconnect(IConnectionPoint* other) override;
    /// Handles nothing by default: kResultFalse.
    tresult PLUGIN_API notify(IMessage* message) override;

    FUnknown* getHostContext() const { return hostContext_; }
    IConnectionPoint* getPeer() const { return peer_.load(std::memory_order_acquire); }

    /// A new message from the host's IHostApplication (one reference, owned
    /// by the caller); null when the host offers none.
    IMessage* allocateMessage() const;
    /// Hands `message` to the connected peer; kResultFalse when there is
    /// none. May be called from any thread the peer accepts.
    tresult sendMessage(IMessage* message) const;

private:
    FUnknown* hostContext_ = nullptr;
    std::atomic<IConnectionPoint*> peer_{nullptr};
};

} // namespace Steinberg::Vst
