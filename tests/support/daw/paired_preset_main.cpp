// vexo_test_paired_preset <bundle> <unit id> <file> [vst3|vst2 [virtual channel [id=value...]]]
// Writes the state of the bundle's first audio processor class paired with
// unit <unit id> (and, when given and not 250, its virtual channel: 249 for
// every channel of a multichannel unit; then the normalized value of each
// parameter id given), as a project saved after the user picked the unit in
// the
// editor holds it: a VST3 preset file (the form VST3 hosts also keep in their
// projects) or the VST2 chunk of both halves. A DAW that loads it restores the
// pairing through the instance's own state restore, which is how a headless
// host reaches a pairing (hosts cannot write the read-only connection
// parameter, and a scripted session cannot click in the editor).
// Runs in a process of its own with no runtime mode, so that making the
// state pairs nothing. Exit code 0 when the file was written, 1 otherwise.
#include <test_support_vst3/test_host.h>

#include <vst2/kit/chunk.h>
#include <vst3/iedit_controller.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace Steinberg;

constexpr Vst::ParamID connectionIdParam = 101;
constexpr Vst::ParamID virtualChannelParam = 119;
constexpr double noVirtualChannel = 250;

void putU32(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

void putU64(std::vector<std::uint8_t>& out, std::uint64_t v)
{
    for (int i = 0; i < 8; ++i)
        out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

void putText(std::vector<std::uint8_t>& out, const std::string& text)
{
    out.insert(out.end(), text.begin(), text.end());
}

/// The class id as the 32 hex digits hosts print, in text order.
std::string classText(const std::vector<int8>& id)
{
    std::string text;
    char digits[3];
    for (int8 byte : id) {
        std::snprintf(digits, sizeof digits, "%02X", static_cast<unsigned>(static_cast<std::uint8_t>(byte)));
        text += digits;
    }
    return text;
}

/// The preset file: header ("VST3", version 1, class id, offset of the
/// chunk list), the component and controller states, then the chunk list.
std::vector<std::uint8_t> presetFile(const std::string& classId, const std::vector<std::uint8_t>& component,
                                     const std::vector<std::uint8_t>& controller)
{
    constexpr std::uint64_t headerSize = 4 + 4 + 32 + 8;
    std::vector<std::uint8_t> out;
    putText(out, "VST3");
    putU32(out, 1);
    putText(out, classId);
    putU64(out, headerSize + component.size() + controller.size());
    out.insert(out.end(), component.begin(), component.end());
    out.insert(out.end(), controller.begin(), controller.end());
    putText(out, "List");
    putU32(out, 2);
    putText(out, "Comp");
    putU64(out, headerSize);
    putU64(out, component.size());
    putText(out, "Cont");
    putU64(out, headerSize + component.size());
    putU64(out, controller.size());
    return out;
}

int fail(const std::string& why)
{
    std::fprintf(stderr, "paired preset: %s\n", why.c_str());
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 4)
        return fail("usage: <bundle> <unit id> <file> [vst3|vst2 [virtual channel [id=value...]]]");
    const bool vst2 = argc >= 5 && std::string(argv[4]) == "vst2";
    const double virtualChannel = argc >= 6 ? std::strtod(argv[5], nullptr) : noVirtualChannel;
    std::vector<std::pair<Vst::ParamID, double>> settings;
    for (int i = 6; i < argc; ++i) {
        const std::string setting = argv[i];
        const auto equals = setting.find('=');
        if (equals == std::string::npos)
            return fail("a setting is id=value: " + setting);
        settings.emplace_back(static_cast<Vst::ParamID>(std::stoul(setting.substr(0, equals))),
                              std::stod(setting.substr(equals + 1)));
    }
    ::setenv("VEXO_RUNTIME_MODE", "none", 1);
    const std::uint32_t unitId = static_cast<std::uint32_t>(std::strtoul(argv[2], nullptr, 10));

    vexo::test::vst3::Vst3Module module(argv[1]);
    if (!module.loaded())
        return fail("cannot load " + std::string(argv[1]) + ": " + module.error());
    const auto classId = module.classIdOf(Vst::kVstAudioEffectClass);
    if (!classId)
        return fail("no audio processor class");
    std::vector<std::uint8_t> component;
    std::vector<std::uint8_t> controllerState;
    {
        vexo::test::vst3::PluginInstance instance(module, *classId);
        if (!instance.ready())
            return fail(instance.error());
        Vst::IEditController& controller = *instance.controller();
        if (controller.setParamNormalized(connectionIdParam,
                                          controller.plainParamToNormalized(connectionIdParam, unitId)) != kResultOk)
            return fail("the controller refused the unit id");
        // The unit first, then its channels, as the editor's unit choice does.
        if (virtualChannel != noVirtualChannel &&
            controller.setParamNormalized(virtualChannelParam, virtualChannel / 250.0) != kResultOk)
            return fail("the controller refused the virtual channel");
        for (const auto& [id, value] : settings)
            if (controller.setParamNormalized(id, value) != kResultOk)
                return fail("the controller refused parameter " + std::to_string(id));
        const auto a = instance.componentState();
        const auto b = instance.controllerState();
        if (!a || !b)
            return fail("no state");
        component = *a;
        controllerState = *b;
    }
    std::vector<std::uint8_t> bytes;
    if (vst2) {
        bytes.resize(vst2::kChunkHeaderSize + component.size() + controllerState.size());
        vst2::buildChunk(component, controllerState, bytes.data());
    } else {
        bytes = presetFile(classText(*classId), component, controllerState);
    }
    std::ofstream file(argv[3], std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return file.good() ? 0 : fail("cannot write " + std::string(argv[3]));
}
