/*
 * Plays the host's side towards a plug-in under test. The application object is the context from
 * which a plug-in obtains messages, attribute lists and the run loop. A proxy sits in front of one
 * connection point and passes messages on to the other, noting their ids, while the component
 * handler logs calls and returns a preset answer. Interface pointers that are kept hold a
 * reference until released, and the logs are guarded by a mutex because calls may come from
 * several threads.
 */
#include <test_support_vst3/host_objects.h>

#include <vst3/kit/host_message.h>
#include <vst3/kit/string_convert.h>

namespace vexo::test::vst3 {

// --- TestHostApplication -------------------------------------------------------

TestHostApplication::TestHostApplication(Linux::IRunLoop* runLoop) : runLoop_(runLoop)
{
    if (runLoop_ != nullptr)
        runLoop_->addRef();
}

TestHostApplication::~TestHostApplication()
{
    if (runLoop_ != nullptr)
        runLoop_->release();
}

tresult PLUGIN_API TestHostApplication::queryInterface(const TUID iid, void** obj)
{
    if (obj == nullptr)
        return kInvalidArgument;
    if (queryAs<Vst::IHostApplication>(this, iid, obj))
        return kResultOk;
    // The run loop is a separate object, so the caller gets its pointer with a reference of its
    // own. Without a run loop the query falls through to the base class.
    if (runLoop_ != nullptr && iidEqual(iid, Linux::IRunLoop::iid)) {
        runLoop_->addRef();
        *obj = runLoop_;
        return kResultOk;
    }
    return FObject::queryInterface(iid, obj);
}

tresult PLUGIN_API TestHostApplication::getName(Vst::String128 name)
{
    Vst::StringConvert::copy(u"Vexo Test Host", name, 128);
    return kResultOk;
}

tresult PLUGIN_API TestHostApplication::createInstance(TUID cid, TUID iid, void** obj)
{
    if (obj == nullptr)
        return kInvalidArgument;
    *obj = nullptr;
    FObject* made = nullptr;
    if (iidEqual(cid, Vst::IMessage::iid))
        made = new Vst::HostMessage;
    else if (iidEqual(cid, Vst::IAttributeList::iid))
        made = new Vst::HostAttributeList;
    else
        return kResultFalse;
    // The query adds the caller's reference and the release gives up the one from creation. If
    // `iid` is not supported, that release destroys the new object and the query's error is
    // returned.
    const tresult result = made->queryInterface(iid, obj);
    made->release();
    return result;
}

// --- ConnectionProxy -------------------------------------------------------------

ConnectionProxy::ConnectionProxy(Vst::IConnectionPoint* source) : source_(source)
{
    source_->addRef();
}

ConnectionProxy::~ConnectionProxy()
{
    if (destination_ != nullptr)
        destination_->release();
    source_->release();
}

tresult PLUGIN_API ConnectionProxy::queryInterface(const TUID iid, void** obj)
{
    if (obj == nullptr)
        return kInvalidArgument;
    if (queryAs<Vst::IConnectionPoint>(this, iid, obj))
        return kResultOk;
    return FObject::queryInterface(iid, obj);
}

tresult PLUGIN_API ConnectionProxy::connect(Vst::IConnectionPoint* other)
{
    if (other == nullptr)
        return kInvalidArgument;
    // One destination at a time: a second connect is refused until disconnect has cleared the
    // first.
    if (destination_ != nullptr)
        return kResultFalse;
    other->addRef();
    // Set before the source is told, so a message it sends from inside its own connect already has
    // somewhere to go. A refusal by the source undoes this below.
    destination_ = other;
    const tresult result = source_->connect(this);
    if (result != kResultOk) {
        destination_->release();
        destination_ = nullptr;
    }
    return result;
}

tresult PLUGIN_API ConnectionProxy::disconnect(Vst::IConnectionPoint* other)
{
    if (other == nullptr || other != destination_)
        return kInvalidArgument;
    // The destination is still held here, so messages the source sends while disconnecting are
    // forwarded too. The source's own result is not passed on.
    source_->disconnect(this);
    destination_->release();
    destination_ = nullptr;
    return kResultOk;
}

tresult PLUGIN_API ConnectionProxy::notify(Vst::IMessage* message)
{
    if (message == nullptr)
        return kInvalidArgument;
    if (destination_ == nullptr)
        return kResultFalse;
    {
        const char* id = message->getMessageID();
        // The lock covers only the log and ends before forwarding. A destination that sends back
        // through this proxy, or reads the ids, while handling the message would otherwise
        // deadlock. The id is logged whatever the destination answers.
        std::lock_guard lock(mutex_);
        forwarded_.emplace_back(id != nullptr ? id : "");
    }
    return destination_->notify(message);
}

std::vector<std::string> ConnectionProxy::forwardedIds() const
{
    std::lock_guard lock(mutex_);
    return forwarded_;
}

// --- RecordingComponentHandler -----------------------------------------------------

tresult PLUGIN_API RecordingComponentHandler::queryInterface(const TUID iid, void** obj)
{
    if (obj == nullptr)
        return kInvalidArgument;
    if (queryAs<Vst::IComponentHandler>(this, iid, obj) || queryAs<Vst::IComponentHandler2>(this, iid, obj))
        return kResultOk;
    return FObject::queryInterface(iid, obj);
}

// Every handler method ends here. The call's thread id is filled in by its default initializer on
// the calling thread, and the call is logged even when the preset answer is a failure.
tresult RecordingComponentHandler::record(HandlerCall call)
{
    std::lock_guard lock(mutex_);
    calls_.push_back(call);
    return answer_;
}

tresult PLUGIN_API RecordingComponentHandler::beginEdit(Vst::ParamID id)
{
    return record({HandlerCall::BeginEdit, id});
}

tresult PLUGIN_API RecordingComponentHandler::performEdit(Vst::ParamID id, Vst::ParamValue valueNormalized)
{
    return record({HandlerCall::PerformEdit, id, valueNormalized});
}

tresult PLUGIN_API RecordingComponentHandler::endEdit(Vst::ParamID id)
{
    return record({HandlerCall::EndEdit, id});
}

tresult PLUGIN_API RecordingComponentHandler::restartComponent(int32 flags)
{
    // Flags travel in the value field: flags 4 are logged as id 0, value 4.0. A double holds every
    // int32 exactly.
    return record({HandlerCall::Restart, 0, static_cast<double>(flags)});
}

tresult PLUGIN_API RecordingComponentHandler::setDirty(TBool state)
{
    return record({HandlerCall::SetDirty, 0, static_cast<double>(state)});
}

tresult PLUGIN_API RecordingComponentHandler::requestOpenEditor(FIDString)
{
    return record({HandlerCall::RequestOpenEditor});
}

tresult PLUGIN_API RecordingComponentHandler::startGroupEdit()
{
    return record({HandlerCall::StartGroupEdit});
}

tresult PLUGIN_API RecordingComponentHandler::finishGroupEdit()
{
    return record({HandlerCall::FinishGroupEdit});
}

std::vector<HandlerCall> RecordingComponentHandler::calls() const
{
    // Returns a copy made under the lock, so a test can walk it while the plug-in keeps calling.
    std::lock_guard lock(mutex_);
    return calls_;
}

void RecordingComponentHandler::clear()
{
    // Only the log is emptied; an answer set earlier stays in force.
    std::lock_guard lock(mutex_);
    calls_.clear();
}

void RecordingComponentHandler::setAnswer(tresult answer)
{
    std::lock_guard lock(mutex_);
    answer_ = answer;
}

} // namespace vexo::test::vst3
