/*
 * Runs when the host wakes the effect's direct-data object, carrying data from the algorithm's
 * ports to the plug-in. A wake-up first drains the two spectrum ports, then reads the instance id,
 * then compares the host's sample rate with the last one forwarded. Spectrum and rate go to the
 * controller delegate, the id to the effect parameters. A failed id read ends the wake-up before
 * the rate check.
 */
#include <plugin_aax/direct_data.h>

#include <plugin_aax/contracts.h>
#include <plugin_aax/generic_parameters.h>

#include <cmath>
#include <memory>

namespace JOX {

AAX_IEffectDirectData* AAXDirectAlgConnection::Create()
{
    return new AAXDirectAlgConnection();
}

AAX::Result AAXDirectAlgConnection::OnPrivateDataWakeup(AAX_IPrivateDataAccess* access)
{
    auto* parameters = dynamic_cast<AAXGenericParameters*>(EffectParameters());
    IAAXControllerDelegate* delegate = parameters != nullptr ? parameters->controllerDelegate() : nullptr;
    const std::int32_t fields[2] = {AAXFields::Spectrum0, AAXFields::Spectrum1};
    // One block's room, kept between wake-ups (the host's timer thread).
    static thread_local auto block = std::make_unique<AAXSpectrumBlock>();
    for (std::uint32_t channel = 0; channel < 2; ++channel) {
        if (access->ReadPortDirect(fields[channel], 0, sizeof(AAXSpectrumBlock), block.get()) != AAX_SUCCESS)
            continue;
        if (block->count == 0)
            continue;
        // The count comes from the port, so it is capped at the size of the array it indexes.
        if (delegate != nullptr)
            delegate->setSpectrumData(channel, block->values,
                                      std::min<std::uint64_t>(block->count, AAXSpectrumBlock::Capacity));
        // Writing the block back with count 0 marks it consumed; otherwise the next wake-up would
        // deliver it again.
        block->count = 0;
        (void)access->WritePortDirect(fields[channel], 0, sizeof(AAXSpectrumBlock), block.get());
    }
    std::uint32_t instanceId = 0;
    const AAX::Result read = access->ReadPortDirect(AAXFields::InstanceId, 0, sizeof instanceId, &instanceId);
    if (read != AAX_SUCCESS)
        return read;
    // Zero means no id has been assigned yet.
    if (instanceId != 0 && instanceId != lastInstanceId_) {
        lastInstanceId_ = instanceId;
        if (parameters != nullptr)
            parameters->setInstanceId(instanceId);
    }
    forwardRate();
    return AAX_SUCCESS;
}

void AAXDirectAlgConnection::forwardRate()
{
    auto* parameters = dynamic_cast<AAXGenericParameters*>(EffectParameters());
    IAAXControllerDelegate* delegate = parameters != nullptr ? parameters->controllerDelegate() : nullptr;
    float rate = 0.0f;
    if (delegate == nullptr || Controller() == nullptr || Controller()->GetSampleRate(&rate) != AAX_SUCCESS)
        return;
    // NaN never equals the last rate, so it is forwarded as a change.
    if (rate == lastSampleRate_)
        return;
    lastSampleRate_ = rate;
    (void)delegate->setSampleRate(rate);
}

} // namespace JOX
