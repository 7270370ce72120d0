/*
 * Keeps an effect's parameters and turns their changes into packets for the host.
 * UpdateParameterNormalizedValue stores a host value and marks the packets that follow the
 * parameter as dirty; GenerateCoefficients later has the dispatcher build and post the dirty ones.
 * The dispatcher guards its tables with a mutex, while the parameter manager takes no lock of its
 * own. Initialize supplies the controller that posting needs and runs EffectInit.
 */
#include <aax/effect_parameters.h>

#include <cmath>

// A field has one packet, but several parameters can feed it. If "gain" and then "mute" are
// registered for field 3, there is one packet with two followers, and a change of either marks it
// dirty.
AAX::Result AAX_CPacketDispatcher::RegisterPacket(AAX::CParamID id, AAX::CFieldIndex field, Handler handler)
{
    if (id == nullptr || !handler)
        return AAX_ERROR_NULL_OBJECT;
    std::lock_guard<std::mutex> guard(lock_);
    // Keeps the first handler when the field is already registered; the later one is dropped.
    packets_.try_emplace(field, Entry{std::move(handler), AAX_CPacket(field)});
    // Keeps a repeated registration from adding the same pair twice, since the table allows equal
    // keys.
    if (!Follows(id, field))
        followers_.emplace(AAX_CutIdentifier(id), field);
    return AAX_SUCCESS;
}

bool AAX_CPacketDispatcher::Follows(AAX::CParamID id, AAX::CFieldIndex field) const
{
    // The id is cut here just as it is when stored, so an overlong id still finds its entries.
    const auto [begin, end] = followers_.equal_range(AAX_CutIdentifier(id));
    for (auto it = begin; it != end; ++it)
        if (it->second == field)
            return true;
    return false;
}

// An id that no packet follows is not an error: nothing is marked and the call succeeds.
AAX::Result AAX_CPacketDispatcher::SetDirty(AAX::CParamID id)
{
    if (id == nullptr)
        return AAX_ERROR_NULL_OBJECT;
    std::lock_guard<std::mutex> guard(lock_);
    const auto [begin, end] = followers_.equal_range(AAX_CutIdentifier(id));
    // RegisterPacket adds the packet before its follower, so at() finds an entry for each field
    // listed here.
    for (auto it = begin; it != end; ++it)
        packets_.at(it->second).packet.SetDirty(true);
    return AAX_SUCCESS;
}

// Handlers run with the lock held. The mutex is not recursive, so a handler must not call
// RegisterPacket, SetDirty or Dispatch on this dispatcher.
AAX::Result AAX_CPacketDispatcher::Dispatch(AAX_IController* controller)
{
    std::lock_guard<std::mutex> guard(lock_);
    AAX::Result result = AAX_SUCCESS;
    for (auto& [field, entry] : packets_) {
        if (!entry.packet.IsDirty())
            continue;
        const AAX::Result built = entry.handler(entry.packet);
        // Cleared even when the handler failed, so that packet is not built again until it is next
        // marked dirty.
        entry.packet.SetDirty(false);
        if (built != AAX_SUCCESS) {
            // One failure does not stop the remaining packets. With several failures, the last one
            // is returned.
            result = built;
            continue;
        }
        // Without a controller the packets are still built and their dirty marks cleared, but
        // nothing is posted.
        if (controller != nullptr)
            (void)controller->PostPacket(field, entry.packet.Data(), entry.packet.GetSize());
    }
    return result;
}

// Takes ownership in every case: a parameter whose identifier is already present is deleted here,
// so the caller must not use the pointer after false.
bool AAX_CParameterManager::AddParameter(AAX_IParameter* parameter)
{
    std::unique_ptr<AAX_IParameter> owned(parameter);
    if (!owned)
        return false;
    const std::string id = owned->Identifier();
    if (byId_.count(id) != 0)
        return false;
    // This is a plain pointer to the object that ordered_ owns, so both containers must change
    // together.
    byId_[id] = owned.get();
    ordered_.push_back(std::move(owned));
    return true;
}

AAX_IParameter* AAX_CParameterManager::GetParameterByID(AAX::CParamID id) const
{
    if (id == nullptr)
        return nullptr;
    const auto found = byId_.find(AAX_CutIdentifier(id));
    return found != byId_.end() ? found->second : nullptr;
}

// Indexes follow the order in which parameters were added; one outside the range gives null.
AAX_IParameter* AAX_CParameterManager::GetParameter(std::int32_t index) const
{
    if (index < 0 || index >= NumParameters())
        return nullptr;
    return ordered_[static_cast<std::size_t>(index)].get();
}

void AAX_CParameterManager::RemoveAll()
{
    // The lookup goes first, so it never holds pointers to deleted parameters.
    byId_.clear();
    ordered_.clear();
}

AAX_CEffectParameters::~AAX_CEffectParameters() = default;

AAX::Result AAX_CEffectParameters::Initialize(AAX_IController* controller)
{
    if (controller == nullptr)
        return AAX_ERROR_NULL_OBJECT;
    // Stored before EffectInit, which can then use the controller; its result becomes that of
    // Initialize.
    controller_ = controller;
    return EffectInit();
}

AAX::Result AAX_CEffectParameters::Uninitialize()
{
    controller_ = nullptr;
    return AAX_SUCCESS;
}

AAX::Result AAX_CEffectParameters::GetNumberOfParameters(std::int32_t* count) const
{
    if (count == nullptr)
        return AAX_ERROR_NULL_OBJECT;
    *count = mParameterManager.NumParameters();
    return AAX_SUCCESS;
}

AAX::Result AAX_CEffectParameters::GetParameterIDFromIndex(std::int32_t index, AAX_CString* id) const
{
    const AAX_IParameter* parameter = mParameterManager.GetParameter(index);
    if (parameter == nullptr || id == nullptr)
        return AAX_ERROR_INVALID_PARAMETER_ID;
    id->Set(parameter->Identifier());
    return AAX_SUCCESS;
}

AAX::Result AAX_CEffectParameters::GetParameterNormalizedValue(AAX::CParamID id, double* normalized) const
{
    const AAX_IParameter* parameter = mParameterManager.GetParameterByID(id);
    if (parameter == nullptr || normalized == nullptr)
        return AAX_ERROR_INVALID_PARAMETER_ID;
    *normalized = parameter->GetNormalizedValue();
    return AAX_SUCCESS;
}

AAX::Result AAX_CEffectParameters::GetParameterValueString(AAX::CParamID id, double normalized,
                                                           std::int32_t maxChars, AAX_CString* text) const
{
    const AAX_IParameter* parameter = mParameterManager.GetParameterByID(id);
    if (parameter == nullptr || text == nullptr)
        return AAX_ERROR_INVALID_PARAMETER_ID;
    return parameter->GetValueString(normalized, maxChars, text) ? AAX_SUCCESS : AAX_ERROR_INVALID_ARGUMENT;
}

AAX::Result AAX_CEffectParameters::SetParameterNormalizedValue(AAX::CParamID id, double normalized)
{
    AAX_IParameter* parameter = mParameterManager.GetParameterByID(id);
    if (parameter == nullptr)
        return AAX_ERROR_INVALID_PARAMETER_ID;
    // Only hands the value to the parameter. Marking packets and counting the change happen in
    // UpdateParameterNormalizedValue.
    parameter->SetNormalizedValue(normalized);
    return AAX_SUCCESS;
}

AAX::Result AAX_CEffectParameters::UpdateParameterNormalizedValue(AAX::CParamID id, double normalized,
                                                                  AAX::UpdateSource)
{
    AAX_IParameter* parameter = mParameterManager.GetParameterByID(id);
    if (parameter == nullptr)
        return AAX_ERROR_INVALID_PARAMETER_ID;
    // Taken before the update so that stored values are compared, not the requested one. If a
    // parameter at 1.0 rounds a requested 0.9 back to 1.0, the change count stays the same.
    const double previous = parameter->GetNormalizedValue();
    parameter->UpdateNormalizedValue(normalized);
    // Marks the packets even when the value turns out to be unchanged.
    const AAX::Result result = mPacketDispatcher.SetDirty(id);
    if (parameter->GetNormalizedValue() != previous)
        mNumPlugInChanges.fetch_add(1);
    return result;
}

AAX::Result AAX_CEffectParameters::TouchParameter(AAX::CParamID id)
{
    AAX_IParameter* parameter = mParameterManager.GetParameterByID(id);
    if (parameter == nullptr)
        return AAX_ERROR_INVALID_PARAMETER_ID;
    parameter->Touch();
    return AAX_SUCCESS;
}

AAX::Result AAX_CEffectParameters::ReleaseParameter(AAX::CParamID id)
{
    AAX_IParameter* parameter = mParameterManager.GetParameterByID(id);
    if (parameter == nullptr)
        return AAX_ERROR_INVALID_PARAMETER_ID;
    parameter->Release();
    return AAX_SUCCESS;
}

// Names no bypass parameter: the caller's text stays as it was.
AAX::Result AAX_CEffectParameters::GetMasterBypassParameter(AAX_CString*) const
{
    return AAX_SUCCESS;
}

AAX::Result AAX_CEffectParameters::GenerateCoefficients()
{
    // After Uninitialize the controller is null, so packets are built but not posted.
    return mPacketDispatcher.Dispatch(controller_);
}

AAX::Result AAX_CEffectParameters::GetNumberOfChanges(std::int32_t* changes) const
{
    if (changes == nullptr)
        return AAX_ERROR_NULL_OBJECT;
    *changes = mNumPlugInChanges.load();
    return AAX_SUCCESS;
}

AAX::Result AAX_CEffectParameters::GetNumberOfChunks(std::int32_t* count) const
{
    if (count == nullptr)
        return AAX_ERROR_NULL_OBJECT;
    *count = 1;
    return AAX_SUCCESS;
}

AAX::Result AAX_CEffectParameters::GetChunkIDFromIndex(std::int32_t, AAX::CTypeID*) const
{
    return AAX_ERROR_UNIMPLEMENTED;
}

AAX::Result AAX_CEffectParameters::GetChunkSize(AAX::CTypeID, std::uint32_t*)
{
    return AAX_ERROR_UNIMPLEMENTED;
}

AAX::Result AAX_CEffectParameters::GetChunk(AAX::CTypeID, AAX_SPlugInChunk*)
{
    return AAX_ERROR_UNIMPLEMENTED;
}

AAX::Result AAX_CEffectParameters::SetChunk(AAX::CTypeID, const AAX_SPlugInChunk*)
{
    return AAX_ERROR_UNIMPLEMENTED;
}

AAX::Result AAX_CEffectParameters::CompareActiveChunk(const AAX_SPlugInChunk*, bool* equal)
{
    // Written despite the error result, so the caller's flag is never left unset.
    if (equal != nullptr)
        *equal = false;
    return AAX_ERROR_UNIMPLEMENTED;
}
