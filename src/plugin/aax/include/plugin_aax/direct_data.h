#pragma once
// The direct-data object of an AAX instance: on the host's timer it takes
// the spectra the algorithm left in private data to the controller, the
// instance id to the parameters object, and the host's rate to the unit.

#include <aax/effect_direct_data.h>

#include <cstdint>

namespace JOX {

class AAXDirectAlgConnection : public AAX_CEffectDirectData {
public:
    static AAX_IEffectDirectData* Create();

protected:
    /// Both spectrum blocks (a full one handed on once and emptied), then
    /// the instance id of field 7 and the host controller's sample rate,
    /// each forwarded when it changed.
    AAX::Result OnPrivateDataWakeup(AAX_IPrivateDataAccess* access) override;

private:
    void forwardRate();

    float lastSampleRate_ = 0.0f;
    std::uint32_t lastInstanceId_ = 0;
};

} // namespace JOX
