#pragma once
// Parameter changes of one processing block with a fixed capacity, so that
// a host (or a wrapper) fills and hands them over without allocating. Live
// in their owner; reference counting is a no-op. One thread at a time.

#include <vst3/iparameter_changes.h>

namespace Steinberg::Vst {

class ParameterChanges : public IParameterChanges {
public:
    static constexpr int32 kMaxParameters = 64;
    static constexpr int32 kMaxPoints = 64;

    tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override;
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }

    int32 PLUGIN_API getParameterCount() override { return count_; }
    IParamValueQueue* PLUGIN_API getParameterData(int32 index) override;
    /// The queue of `id` (made when missing); null when all are taken.
    IParamValueQueue* PLUGIN_API addParameterData(const ParamID& id, int32& index) override;

    void clear() { count_ = 0; }

private:
    class Queue : public IParamValueQueue {
    public:
        tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override;
        uint32 PLUGIN_API addRef() override { return 1; }
        uint32 PLUGIN_API release() override { return 1; }
        ParamID PLUGIN_API getParameterId() override { return id; }
        int32 PLUGIN_API getPointCount() override { return count; }
        tresult PLUGIN_API getPoint(int32 index, int32& sampleOffset, ParamValue& value) override;
        /// kResultFalse when the queue is full.
        tresult PLUGIN_API addPoint(int32 sampleOffset, ParamValue value, int32& index) override;

        ParamID id = 0;
        int32 count = 0;
        int32 offsets[kMaxPoints] = {};
        ParamValue values[kMaxPoints] = {};
    };

    Queue queues_[kMaxParameters];
    int32 count_ = 0;
};

} // namespace Steinberg::Vst
