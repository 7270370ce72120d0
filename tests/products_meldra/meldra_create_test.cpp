// The create functions of every layout, called directly as the factory
// would: only the Multichannel pair is registered, but each layout's pair
// makes its own processor and controller.
#include "../../plugins/meldra/meldra_create.h"

#include <products_meldra/meldra_classes.h>

#include <vst3/icomponent.h>
#include <vst3/iedit_controller.h>
#include <vst3/kit/fuid.h>

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace Steinberg;

// Each row pairs a layout's two create functions with the controller class id its processor must
// report. The single test walks the rows. For each it makes a processor, asks it for that id,
// releases it, and only then makes the controller on its own and checks its interface. The two
// objects are never connected.
struct CreateCase {
    const char* name;
    FUnknown* (*processor)(void*);
    FUnknown* (*controller)(void*);
    const char* controllerClass;
};

TEST(MeldraCreateFunctions, EveryLayoutMakesItsProcessorNamingItsControllerClass)
{
    // Stereo and stereo single expect the same controller class, though each has its own create
    // functions.
    const CreateCase cases[] = {
        {"mono", JOX::MeldraFactory::createMonoProcessor, JOX::MeldraFactory::createMonoController,
         "553969D0550A4C39BEED73D17FCF2909"},
        {"stereo", JOX::MeldraFactory::createStereoProcessor, JOX::MeldraFactory::createStereoController,
         "51FCFC9F39704D7295CBB5DB56D3E0BA"},
        {"stereo single", JOX::MeldraFactory::createStereoSingleProcessor,
         JOX::MeldraFactory::createStereoSingleController, "51FCFC9F39704D7295CBB5DB56D3E0BA"},
        {"quad", JOX::MeldraFactory::createQuadChannelProcessor, JOX::MeldraFactory::createQuadChannelController,
         "00000000000000000000000000000000"},
        {"multichannel", JOX::MeldraFactory::createMultichannelProcessor,
         JOX::MeldraFactory::createMultichannelController, "FAB9EA5E887F4A41B814E403DBEC6DD8"},
    };
    for (const CreateCase& c : cases) {
        FUnknown* made = c.processor(nullptr);
        // Fatal, because the next line calls through the pointer.
        ASSERT_NE(made, nullptr) << c.name;
        ::Steinberg::Vst::IComponent* component = nullptr;
        ASSERT_EQ(made->queryInterface(::Steinberg::Vst::IComponent::iid, reinterpret_cast<void**>(&component)), kResultOk)
            << c.name;
        // The result is dropped: the text comparison below decides, and a call that writes nothing
        // leaves zeros here.
        TUID controller{};
        (void)component->getControllerClassId(controller);
        EXPECT_EQ(FUID(controller).toString(), c.controllerClass) << c.name;
        // A successful queryInterface added its own reference, so the object is released twice,
        // once for each pointer.
        component->release();
        made->release();

        FUnknown* edit = c.controller(nullptr);
        ASSERT_NE(edit, nullptr) << c.name;
        ::Steinberg::Vst::IEditController* editController = nullptr;
        // Not fatal, so that the object is still released below; the null check then guards the
        // interface pointer.
        EXPECT_EQ(edit->queryInterface(::Steinberg::Vst::IEditController::iid, reinterpret_cast<void**>(&editController)),
                  kResultOk)
            << c.name;
        if (editController != nullptr)
            editController->release();
        edit->release();
    }
}

} // namespace
