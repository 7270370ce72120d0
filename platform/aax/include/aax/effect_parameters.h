#pragma once
// The base of an effect's parameters object: its parameter manager (one
// parameter per identifier; a second one with an identifier already there
// is dropped), its packet dispatcher (packets of the algorithm's data-in
// ports, posted when a parameter they follow became dirty) and the count
// of changes. The product overrides what it needs.

#include <aax/acf_object.h>
#include <aax/parameter.h>
#include <aax/plugin.h>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

/// One data-in packet being built by its handler.
class AAX_CPacket {
public:
    explicit AAX_CPacket(AAX::CFieldIndex field) : field_(field) {}
    AAX::CFieldIndex GetID() const { return field_; }
    bool IsDirty() const { return dirty_; }
    void SetDirty(bool dirty) { dirty_ = dirty; }
    /// The packet's bytes as T (resized to sizeof(T) when smaller); the
    /// bytes stay between dispatches.
    template <typename T>
    T* GetPtr()
    {
        if (data_.size() < sizeof(T))
            data_.resize(sizeof(T));
        return reinterpret_cast<T*>(data_.data());
    }
    void SetSize(std::uint32_t size) { data_.resize(size); }
    std::uint32_t GetSize() const { return static_cast<std::uint32_t>(data_.size()); }
    const void* Data() const { return data_.data(); }

private:
    AAX::CFieldIndex field_;
    bool dirty_ = false;
    std::vector<unsigned char> data_;
};

class AAX_CPacketDispatcher {
public:
    using Handler = std::function<AAX::Result(AAX_CPacket&)>;

    /// `handler` builds the packet of `field` whenever `id` became dirty;
    /// one field may follow several parameters (the first handler wins).
    AAX::Result RegisterPacket(AAX::CParamID id, AAX::CFieldIndex field, Handler handler);
    /// Marks the packets following `id` dirty. Success also when none does.
    AAX::Result SetDirty(AAX::CParamID id);
    /// Builds every dirty packet and posts it through `controller`.
    AAX::Result Dispatch(AAX_IController* controller);
    /// Whether some parameter's change posts the packet of `field`.
    bool Follows(AAX::CParamID id, AAX::CFieldIndex field) const;

private:
    struct Entry {
        Handler handler;
        AAX_CPacket packet;
    };
    mutable std::mutex lock_;
    std::map<AAX::CFieldIndex, Entry> packets_;
    std::multimap<std::string, AAX::CFieldIndex> followers_;
};

class AAX_CParameterManager {
public:
    /// Takes `parameter`; false (and deletes it) when its identifier is
    /// already there.
    bool AddParameter(AAX_IParameter* parameter);
    AAX_IParameter* GetParameterByID(AAX::CParamID id) const;
    AAX_IParameter* GetParameter(std::int32_t index) const;
    std::int32_t NumParameters() const { return static_cast<std::int32_t>(ordered_.size()); }
    void RemoveAll();

private:
    std::vector<std::unique_ptr<AAX_IParameter>> ordered_;
    std::map<std::string, AAX_IParameter*> byId_;
};

class AAX_CEffectParameters : public AAX_IEffectParameters, public AAX_CACFObject {
public:
    AAX_CEffectParameters() = default;
    ~AAX_CEffectParameters() override;

    /// Keeps the controller, then `EffectInit`.
    AAX::Result Initialize(AAX_IController* controller) override;
    AAX::Result Uninitialize() override;

    AAX::Result GetNumberOfParameters(std::int32_t* count) const override;
    AAX::Result GetParameterIDFromIndex(std::int32_t index, AAX_CString* id) const override;
    AAX::Result GetParameterNormalizedValue(AAX::CParamID id, double* normalized) const override;
    AAX::Result GetParameterValueString(AAX::CParamID id, double normalized, std::int32_t maxChars,
                                        AAX_CString* text) const override;
    AAX::Result SetParameterNormalizedValue(AAX::CParamID id, double normalized) override;
    /// Takes the value without telling the host, marks the packets that
    /// follow it dirty and counts a change when the value moved.
    AAX::Result UpdateParameterNormalizedValue(AAX::CParamID id, double normalized,
                                               AAX::UpdateSource source) override;
    AAX::Result TouchParameter(AAX::CParamID id) override;
    AAX::Result ReleaseParameter(AAX::CParamID id) override;
    AAX::Result GetMasterBypassParameter(AAX_CString* id) const override;
    AAX::Result GenerateCoefficients() override;
    AAX::Result GetNumberOfChanges(std::int32_t* changes) const override;

    /// One chunk; the chunk operations are the product's.
    AAX::Result GetNumberOfChunks(std::int32_t* count) const override;
    AAX::Result GetChunkIDFromIndex(std::int32_t index, AAX::CTypeID* chunkId) const override;
    AAX::Result GetChunkSize(AAX::CTypeID chunkId, std::uint32_t* size) override;
    AAX::Result GetChunk(AAX::CTypeID chunkId, AAX_SPlugInChunk* chunk) override;
    AAX::Result SetChunk(AAX::CTypeID chunkId, const AAX_SPlugInChunk* chunk) override;
    AAX::Result CompareActiveChunk(const AAX_SPlugInChunk* chunk, bool* equal) override;

    AAX_IController* Controller() const { return controller_; }
    /// The parameter of `id`; null for none.
    AAX_IParameter* Parameter(AAX::CParamID id) const { return mParameterManager.GetParameterByID(id); }

protected:
    /// The product's set-up once the controller is known.
    virtual AAX::Result EffectInit() { return AAX_SUCCESS; }

    AAX_CParameterManager mParameterManager;
    AAX_CPacketDispatcher mPacketDispatcher;
    std::atomic<std::int32_t> mNumPlugInChanges{0};

private:
    AAX_IController* controller_ = nullptr;
};
