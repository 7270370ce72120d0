// vtCrestor's AAX build: its effect descriptions (codes, names, the mono
// and the stereo-single effect) and the module's start and end.
#include <products_crestor/plugin_init.h>

#include <products_crestor/rvelmara_widget_proxy.h>

#include <plugin_aax/describe.h>
#include <plugin_aax/gui_effect.h>

#include <aax/module.h>

#include <core/logger/log.h>

namespace {

JOX::AAXEditorParts crestorEditorParts(JOX::IPluginController* controller)
{
    // One proxy fills both parts. The two shared pointers own the same object, so it lives until
    // the last of them is gone.
    auto proxy = std::make_shared<JOX::RVelmaraWidgetProxy>(controller);
    return {proxy, proxy};
}

AAX_IEffectGUI* createCrestorGUI(std::int32_t layout)
{
    // The parts function is handed over as a pointer rather than called here, because the
    // controller it needs is only passed in when the parts are made.
    return JOX::SlintGUIEffect::Create(layout, &crestorEditorParts);
}

JOX::AAXProductRecord crestorRecord()
{
    JOX::AAXProductRecord record;
    record.manufacturerId = AAX::fourCharCode("_lvx");
    record.productId = AAX::fourCharCode("vtVe");
    record.monoIds = {AAX::fourCharCode("nVeM"), AAX::fourCharCode("VeAM"), AAX::fourCharCode("VeTI")};
    record.stereoIds = {AAX::fourCharCode("nVeS"), AAX::fourCharCode("VeAS"), AAX::fourCharCode("VeTS")};
    record.multiIds = {32, 32, 32};
    record.manufacturerName = "Lorvenix";
    record.productName = JOX::ProductName;
    record.shortName = "vtCrest";
    record.makerDomain = VEXO_AAX_MAKER_DOMAIN;
    record.category = AAX::EffectCategoryDynamics;
    record.packageVersion = 1;
    // Each entry starts with its layout number, 0 for mono and 2 for stereo single, the numbering
    // that meldra_create.cpp also uses.
    record.effects = {
        {0, false, ".aax.jox.vtcrestor.mono", "Creating MONO Plugin for Stereo Single version. "},
        {2, false, ".aax.jox.vtcrestor.stereo", "Creating STEREO Single Plugin"},
    };
    record.createGUI = &createCrestorGUI;
    return record;
}

} // namespace

AAX::Result GetEffectDescriptions(AAX_ICollection* collection)
{
    // Built on the first call and kept until the process ends, so repeated calls describe the same
    // record.
    static const JOX::AAXProductRecord record = crestorRecord();
    return JOX::describeEffects(collection, record);
}

namespace AAX::Module {

void startup()
{
    // Paired with deinitPlugin() in shutdown().
    JOX::initPlugin();
}

void shutdown()
{
    JOX::deinitPlugin();
}

} // namespace AAX::Module
