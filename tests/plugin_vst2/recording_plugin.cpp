/*
 * Builds an in-process plug-in whose two halves append the state and parameter calls they receive
 * to one shared Recorder. makeFactory registers both classes with the Recorder's address as
 * context; the create functions get it back as a void pointer and bind it by reference into the
 * new half. The processor also names the controller's class id, which lets a host that has created
 * the processor find its other half. States travel as plain text through readAll, so a test can
 * compare them as strings.
 */
#include "recording_plugin.h"

#include <vst3/kit/audio_effect.h>
#include <vst3/kit/edit_controller.h>
#include <vst3/kit/fuid.h>
#include <vst3/kit/parameter.h>
#include <vst3/kit/plugin_factory.h>
#include <vst3/kit/string_convert.h>

#include <cstdio>
#include <cstring>
#include <sstream>

namespace vexo::test::vst2_plugin {

namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;

const char* const kProcessorId = "5645584F5452454350524F4353535230";
const char* const kControllerId = "5645584F54524543435452454C523030";

FUID classId(const char* text)
{
    FUID id;
    id.fromString(text);
    return id;
}

/// Everything left in `stream`.
std::string readAll(IBStream* stream)
{
    std::string bytes;
    char buffer[256];
    int32 read = 0;
    // Reads up to 256 bytes at a time until a read fails or brings nothing: 600 bytes arrive as
    // 256, 256 and 88, and the next read ends the loop. A null stream gives an empty string, which
    // is then recorded as ''.
    while (stream != nullptr && stream->read(buffer, sizeof buffer, &read) == kResultOk && read > 0)
        bytes.append(buffer, static_cast<std::size_t>(read));
    return bytes;
}

class RecordingProcessor : public AudioEffect {
public:
    explicit RecordingProcessor(Recorder& recorder) : recorder_(recorder)
    {
        setControllerClass(classId(kControllerId));
    }
    tresult PLUGIN_API setState(IBStream* state) override
    {
        state_ = readAll(state);
        recorder_.calls.push_back("processor state '" + state_ + "'");
        return kResultOk;
    }
    tresult PLUGIN_API getState(IBStream* state) override
    {
        int32 written = 0;
        return state != nullptr && state->write(state_.data(), static_cast<int32>(state_.size()), &written) == kResultOk
                   ? kResultOk
                   : kResultFalse;
    }

private:
    Recorder& recorder_;
    std::string state_;
};

class RecordingController : public EditController {
public:
    explicit RecordingController(Recorder& recorder) : recorder_(recorder) {}

    tresult PLUGIN_API initialize(FUnknown* context) override
    {
        const tresult result = EditController::initialize(context);
        if (result != kResultOk)
            return result;
        // The base class must be initialised first. The order of kParamIds fixes the indices, so
        // index 1 is id 20.
        for (const unsigned id : kParamIds)
            parameters.addParameter(new RangeParameter(u"P", id));
        return kResultOk;
    }
    tresult PLUGIN_API setParamNormalized(ParamID id, ParamValue value) override
    {
        char text[64];
        std::snprintf(text, sizeof text, "param %u=%g", id, value);
        recorder_.calls.emplace_back(text);
        recorder_.params.emplace_back(id, value);
        // Raised only after both vectors hold the entry, so a thread that sees the new count also
        // finds the change in them.
        recorder_.paramCount.fetch_add(1);
        return EditController::setParamNormalized(id, value);
    }
    tresult PLUGIN_API setComponentState(IBStream* state) override
    {
        recorder_.calls.push_back("controller component state '" + readAll(state) + "'");
        return kResultOk;
    }
    tresult PLUGIN_API setState(IBStream* state) override
    {
        const std::string text = readAll(state);
        // Recorded before the items are applied, so "controller state '20=0.75'" stands ahead of
        // the "param 20=0.75" it causes.
        recorder_.calls.push_back("controller state '" + text + "'");
        std::istringstream items(text);
        std::string item;
        while (std::getline(items, item, ';')) {
            unsigned id = 0;
            double value = 0;
            // An item without both numbers is skipped, and a trailing ';' produces no extra item.
            // Going through setParamNormalized records restored values just like host changes.
            if (std::sscanf(item.c_str(), "%u=%lf", &id, &value) == 2)
                setParamNormalized(id, value);
        }
        return kResultOk;
    }
    tresult PLUGIN_API getState(IBStream* state) override
    {
        std::string text;
        // Writes the form setState reads, with six decimals: 0.25 for id 20 becomes
        // "20=0.250000;".
        for (const unsigned id : kParamIds)
            text += std::to_string(id) + "=" + std::to_string(getParamNormalized(id)) + ";";
        int32 written = 0;
        return state != nullptr && state->write(text.data(), static_cast<int32>(text.size()), &written) == kResultOk
                   ? kResultOk
                   : kResultFalse;
    }

private:
    Recorder& recorder_;
};

FUnknown* createProcessor(void* recorder)
{
    // Several bases of the processor derive from FUnknown, so the cast to one interface settles
    // which of them is returned.
    return static_cast<IAudioProcessor*>(new RecordingProcessor(*static_cast<Recorder*>(recorder)));
}

FUnknown* createController(void* recorder)
{
    return static_cast<IEditController*>(new RecordingController(*static_cast<Recorder*>(recorder)));
}

PClassInfo2 classInfo(const char* cid, const char* category)
{
    return makeClassInfo(classId(cid), category, 0, "Recording", nullptr, "1.0.0");
}

} // namespace

IPluginFactory* makeFactory(Recorder& recorder)
{
    PFactoryInfo info{};
    StringConvert::copyFixed("Lorvenix", info.vendor, sizeof(info.vendor));
    auto* factory = new CPluginFactory(info);
    factory->registerClass(classInfo(kProcessorId, kVstAudioEffectClass), createProcessor, &recorder);
    factory->registerClass(classInfo(kControllerId, kVstComponentControllerClass), createController, &recorder);
    return factory;
}

void processorClassId(TUID out)
{
    classId(kProcessorId).toTUID(out);
}

} // namespace vexo::test::vst2_plugin
