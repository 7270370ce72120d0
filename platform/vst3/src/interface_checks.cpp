// Every interface header compiles on its own and together with the others,
// so their layout checks run in every build.
#include <vst3/funknown.h>
#include <vst3/iattribute_list.h>
#include <vst3/iaudio_processor.h>
#include <vst3/ibstream.h>
#include <vst3/icomponent.h>
#include <vst3/icomponent_handler.h>
#include <vst3/iconnection_point.h>
#include <vst3/iedit_controller.h>
#include <vst3/ihost_application.h>
#include <vst3/imessage.h>
#include <vst3/iparameter_changes.h>
#include <vst3/iplug_view.h>
#include <vst3/iplugin_base.h>
#include <vst3/iplugin_factory.h>
#include <vst3/irun_loop.h>
#include <vst3/key_codes.h>
#include <vst3/types.h>
#include <vst3/vst_types.h>

namespace Steinberg {

// The method tables hold exactly the methods declared, in order: an
// interface adds no data and no destructor.
static_assert(sizeof(FUnknown) == sizeof(void*));
static_assert(sizeof(Vst::IComponent) == sizeof(void*));
static_assert(sizeof(Vst::IAudioProcessor) == sizeof(void*));
static_assert(sizeof(Vst::IEditController) == sizeof(void*));
static_assert(sizeof(IPlugView) == sizeof(void*));

} // namespace Steinberg
