// One AAX plug-in chunk of arbitrary content (header and data) handed by a
// host to SetChunk of a vtCrestor instance (the product's real container,
// no unit). The host's contract holds: the chunk has the bytes its header
// declares, so a declared size beyond the input is cut to it. Checked: the
// answer is success or a malformed chunk; a refused chunk leaves the
// instance's saved state exactly as it was; a loaded one keeps every value
// within 0..1.
#include <plugin_aax/contracts.h>
#include <plugin_aax/generic_parameters.h>

#include <products_crestor/plugin_init.h>

#include <fuzz_support/fuzz_file.h>

#include <plugin_model/default_parameter_config.h>
#include <plugin_model/iparam_container.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

/// A host without automation and without a UI loop.
class QuietHost : public AAX_IController {
public:
    AAX::Result GetEffectID(AAX_CString* id) const override
    {
        id->Set("example.lorvenix.aax.jox.vtcrestor.mono");
        return AAX_SUCCESS;
    }
    AAX::Result GetSampleRate(float* rate) const override
    {
        *rate = 48000.0f;
        return AAX_SUCCESS;
    }
    AAX::Result PostPacket(AAX::CFieldIndex, const void*, std::uint32_t) override { return AAX_SUCCESS; }
    AAX_IAutomationHost* AutomationHost() override { return nullptr; }
    AAX_IHostRunLoop* HostRunLoop() override { return nullptr; }
};

JOX::AAXGenericParameters& instance()
{
    static QuietHost host;
    static JOX::AAXGenericParameters* parameters = [] {
        ::setenv("VEXO_DATA_DIR", vexo::fuzz::scratchFolder().c_str(), 1);
        ::setenv("VEXO_RUNTIME_MODE", "none", 1);
        JOX::initPlugin();
        auto* made = new JOX::AAXGenericParameters(0);
        (void)made->Initialize(&host);
        return made;
    }();
    return *parameters;
}

std::vector<unsigned char> savedState(JOX::AAXGenericParameters& parameters)
{
    std::uint32_t size = 0;
    if (parameters.GetChunkSize(JOX::AAXChunkId, &size) != AAX_SUCCESS)
        std::abort();
    std::vector<unsigned char> chunk(AAX_CHUNK_HEADER_SIZE + size + sizeof(AAX_SPlugInChunk));
    if (parameters.GetChunk(JOX::AAXChunkId, reinterpret_cast<AAX_SPlugInChunk*>(chunk.data())) != AAX_SUCCESS)
        std::abort();
    std::int32_t written = 0;
    std::memcpy(&written, chunk.data(), sizeof written);
    chunk.resize(AAX_CHUNK_HEADER_SIZE + static_cast<std::size_t>(written));
    std::fill(chunk.begin() + 24, chunk.begin() + 56, 0); // the name tells the first save from later ones
    return chunk;
}

void checkValues(JOX::IParamContainer& container)
{
    for (const auto& description : container.getParameterConfigs()) {
        const double value = container.getParameterValue(static_cast<std::uint32_t>(description.getId()));
        if (!(value >= 0.0 && value <= 1.0))
            std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    JOX::AAXGenericParameters& parameters = instance();
    JOX::IParamContainer* container = parameters.controllerDelegate()->getParamContainer();
    if (container == nullptr)
        std::abort();
    // The header from the input (zeros where it is short), the data after it.
    std::vector<unsigned char> chunk(std::max<std::size_t>(size, sizeof(AAX_SPlugInChunk)), 0);
    std::memcpy(chunk.data(), data, size);
    const std::size_t dataBytes = size > AAX_CHUNK_HEADER_SIZE ? size - AAX_CHUNK_HEADER_SIZE : 0;
    std::int32_t declared = 0;
    std::memcpy(&declared, chunk.data(), sizeof declared);
    if (declared > 0 && static_cast<std::size_t>(declared) > dataBytes) {
        declared = static_cast<std::int32_t>(dataBytes);
        std::memcpy(chunk.data(), &declared, sizeof declared);
    }
    const auto before = savedState(parameters);
    const AAX::Result result =
        parameters.SetChunk(JOX::AAXChunkId, reinterpret_cast<const AAX_SPlugInChunk*>(chunk.data()));
    if (result != AAX_SUCCESS && result != AAX_ERROR_MALFORMED_CHUNK)
        std::abort();
    if (result == AAX_ERROR_MALFORMED_CHUNK && savedState(parameters) != before)
        std::abort();
    checkValues(*container);
    return 0;
}
