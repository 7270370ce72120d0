#pragma once
// The create functions of the product's VST3 classes, one pair per plug-in
// layout the plug-in core supports. The factory registers only the
// Multichannel pair; the others are there for the layouts' classes.

namespace Steinberg {
class FUnknown;
}

namespace JOX::MeldraFactory {

// Processors: the layout's processor naming its layout's controller class.
Steinberg::FUnknown* createMonoProcessor(void* context);
Steinberg::FUnknown* createStereoProcessor(void* context);
Steinberg::FUnknown* createStereoSingleProcessor(void* context);
Steinberg::FUnknown* createQuadChannelProcessor(void* context);
Steinberg::FUnknown* createMultichannelProcessor(void* context);
// Controllers: the core's edit controller of the layout with the product's
// editor.
Steinberg::FUnknown* createMonoController(void* context);
Steinberg::FUnknown* createStereoController(void* context);
Steinberg::FUnknown* createStereoSingleController(void* context);
Steinberg::FUnknown* createQuadChannelController(void* context);
Steinberg::FUnknown* createMultichannelController(void* context);

} // namespace JOX::MeldraFactory
