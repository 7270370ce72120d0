/*
 * Keeps parameter changes in fixed arrays, one queue per parameter id, each holding points of
 * sample offset and value. addParameterData finds or opens a queue, and addPoint then appends to
 * it. Full arrays refuse further entries instead of growing.
 */
#include <vst3/kit/fobject.h>
#include <vst3/kit/parameter_changes.h>

namespace Steinberg::Vst {

// --- ParameterChanges ----------------------------------------------------------------

tresult PLUGIN_API ParameterChanges::queryInterface(const TUID iid, void** obj)
{
    if (obj == nullptr)
        return kInvalidArgument;
    if (queryAs<IParameterChanges>(this, iid, obj) || queryAs<FUnknown>(this, iid, obj))
        return kResultOk;
    *obj = nullptr;
    return kNoInterface;
}

IParamValueQueue* PLUGIN_API ParameterChanges::getParameterData(int32 index)
{
    // Only the first count_ slots are in use. The pointer leads into this object's own array and
    // must not outlive it.
    return index >= 0 && index < count_ ? &queues_[index] : nullptr;
}

IParamValueQueue* PLUGIN_API ParameterChanges::addParameterData(const ParamID& id, int32& index)
{
    // An id that already has a queue gets the same one back, so no id occupies two slots.
    for (int32 i = 0; i < count_; ++i) {
        if (queues_[i].id == id) {
            index = i;
            return &queues_[i];
        }
    }
    if (count_ == kMaxParameters)
        return nullptr;
    index = count_;
    Queue& queue = queues_[count_++];
    queue.id = id;
    // Makes the slot start empty whatever points it held before.
    queue.count = 0;
    return &queue;
}

tresult PLUGIN_API ParameterChanges::Queue::queryInterface(const TUID iid, void** obj)
{
    if (obj == nullptr)
        return kInvalidArgument;
    if (queryAs<IParamValueQueue>(this, iid, obj) || queryAs<FUnknown>(this, iid, obj))
        return kResultOk;
    *obj = nullptr;
    return kNoInterface;
}

tresult PLUGIN_API ParameterChanges::Queue::getPoint(int32 index, int32& sampleOffset, ParamValue& value)
{
    if (index < 0 || index >= count)
        return kInvalidArgument;
    sampleOffset = offsets[index];
    value = values[index];
    return kResultOk;
}

tresult PLUGIN_API ParameterChanges::Queue::addPoint(int32 sampleOffset, ParamValue value, int32& index)
{
    if (count == kMaxPoints)
        return kResultFalse;
    // Points keep the order in which they are added; nothing is sorted by sampleOffset.
    index = count;
    offsets[count] = sampleOffset;
    values[count] = value;
    ++count;
    return kResultOk;
}

} // namespace Steinberg::Vst
