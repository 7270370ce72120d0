/*
 * Turns the layout number into separate plain functions, since a factory's create function gets
 * only a context pointer, which is ignored here. Each function fixes its number and leaves the
 * work to processorOf() or controllerOf(), so the two halves of a pair must use the same number.
 */
#include "meldra_create.h"

#include <products_meldra/meldra_classes.h>
#include <products_meldra/slint_initializer.h>

#include <plugin_vst3/vst3_classes.h>

using namespace Steinberg;

namespace {

FUnknown* processorOf(int layout)
{
    // The controller id comes from the same layout as the processor, so the processor names its
    // matching controller.
    return JOX::Vst::createProcessor(layout, JOX::classIdsOf(layout).controller);
}

FUnknown* controllerOf(int layout)
{
    return JOX::Vst::createController(layout, &JOX::SlintInitializer::getVSTGUI);
}

} // namespace

namespace JOX::MeldraFactory {

FUnknown* createMonoProcessor(void*) { return processorOf(0); }
FUnknown* createStereoProcessor(void*) { return processorOf(1); }
FUnknown* createStereoSingleProcessor(void*) { return processorOf(2); }
FUnknown* createQuadChannelProcessor(void*) { return processorOf(4); }
FUnknown* createMultichannelProcessor(void*) { return processorOf(5); }
FUnknown* createMonoController(void*) { return controllerOf(0); }
FUnknown* createStereoController(void*) { return controllerOf(1); }
FUnknown* createStereoSingleController(void*) { return controllerOf(2); }
FUnknown* createQuadChannelController(void*) { return controllerOf(4); }
FUnknown* createMultichannelController(void*) { return controllerOf(5); }

} // namespace JOX::MeldraFactory
