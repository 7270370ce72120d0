#pragma once
// The host's objects a plug-in talks to: the application context, the
// connection proxies between the two halves, the component handler, and
// the parameter changes of a processing block.

#include <vst3/icomponent_handler.h>
#include <vst3/iconnection_point.h>
#include <vst3/ihost_application.h>
#include <vst3/iparameter_changes.h>
#include <vst3/irun_loop.h>
#include <vst3/kit/fobject.h>
#include <vst3/kit/parameter_changes.h>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vexo::test::vst3 {

using namespace Steinberg;

/// The host context given to initialize: answers IHostApplication, creates
/// messages and attribute lists, and answers Linux::IRunLoop with the run
/// loop it was given, as Linux hosts offer theirs.
class TestHostApplication : public FObject, public Vst::IHostApplication {
public:
    /// Holds `runLoop` (one reference) when given.
    explicit TestHostApplication(Linux::IRunLoop* runLoop = nullptr);
    ~TestHostApplication() override;

    tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override;
    uint32 PLUGIN_API addRef() override { return FObject::addRef(); }
    uint32 PLUGIN_API release() override { return FObject::release(); }

    /// "Vexo Test Host".
    tresult PLUGIN_API getName(Vst::String128 name) override;
    tresult PLUGIN_API createInstance(TUID cid, TUID iid, void** obj) override;

private:
    Linux::IRunLoop* runLoop_;
};

/// Stands between one half and the other, as hosts do: the half connects to
/// the proxy, the proxy forwards its messages. Records each forwarded
/// message's id (any thread).
class ConnectionProxy : public FObject, public Vst::IConnectionPoint {
public:
    /// Holds `source` (one reference).
    explicit ConnectionProxy(Vst::IConnectionPoint* source);
    ~ConnectionProxy() override;

    tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override;
    uint32 PLUGIN_API addRef() override { return FObject::addRef(); }
    uint32 PLUGIN_API release() override { return FObject::release(); }

    /// Keeps `other` as the destination, then connects the source to this
    /// proxy.
    tresult PLUGIN_API connect(Vst::IConnectionPoint* other) override;
    /// Disconnects the source from this proxy and forgets the destination.
    tresult PLUGIN_API disconnect(Vst::IConnectionPoint* other) override;
    /// Forwards to the destination; kResultFalse when there is none.
    tresult PLUGIN_API notify(Vst::IMessage* message) override;

    std::vector<std::string> forwardedIds() const;

private:
    Vst::IConnectionPoint* source_;
    Vst::IConnectionPoint* destination_ = nullptr;
    mutable std::mutex mutex_;
    std::vector<std::string> forwarded_;
};

/// One call a plug-in made on the component handler.
struct HandlerCall {
    enum Kind { BeginEdit, PerformEdit, EndEdit, Restart, SetDirty, RequestOpenEditor, StartGroupEdit, FinishGroupEdit };
    Kind kind;
    Vst::ParamID id = 0;
    double value = 0; // performEdit's value; restart's flags; setDirty's state
    std::thread::id thread = std::this_thread::get_id(); // the caller's
};

/// Records every call; answers kResultOk (or `answer()` when set).
class RecordingComponentHandler : public FObject,
                                  public Vst::IComponentHandler,
                                  public Vst::IComponentHandler2 {
public:
    tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override;
    uint32 PLUGIN_API addRef() override { return FObject::addRef(); }
    uint32 PLUGIN_API release() override { return FObject::release(); }

    tresult PLUGIN_API beginEdit(Vst::ParamID id) override;
    tresult PLUGIN_API performEdit(Vst::ParamID id, Vst::ParamValue valueNormalized) override;
    tresult PLUGIN_API endEdit(Vst::ParamID id) override;
    tresult PLUGIN_API restartComponent(int32 flags) override;
    tresult PLUGIN_API setDirty(TBool state) override;
    tresult PLUGIN_API requestOpenEditor(FIDString name) override;
    tresult PLUGIN_API startGroupEdit() override;
    tresult PLUGIN_API finishGroupEdit() override;

    std::vector<HandlerCall> calls() const;
    void clear();
    /// What every call answers from now on.
    void setAnswer(tresult answer);

private:
    tresult record(HandlerCall call);

    mutable std::mutex mutex_;
    std::vector<HandlerCall> calls_;
    tresult answer_ = kResultOk;
};

/// Parameter changes of one block, allocation-free (the kit's).
using Steinberg::Vst::ParameterChanges;

} // namespace vexo::test::vst3
