// vtMeldra's AAX build: its effect descriptions (the 16-channel effect and
// its mono variant, both on the Multichannel procedures), its codes and
// names, the editor's widget proxy, and the module's start and end.
#include <products_meldra/plugin_init.h>
#include <products_meldra/rmeldra_widget_proxy.h>

#include <plugin_aax/describe.h>
#include <plugin_aax/gui_effect.h>

#include <aax/module.h>

namespace {

JOX::AAXEditorParts meldraEditorParts(JOX::IPluginController*)
{
    // Made without a controller: the editor base attaches it when the host
    // opens the view.
    auto proxy = std::make_shared<JOX::RMeldraWidgetProxy>(nullptr);
    return {proxy, proxy};
}

AAX_IEffectGUI* createMeldraGUI(std::int32_t layout)
{
    return JOX::SlintGUIEffect::Create(layout, &meldraEditorParts);
}

JOX::AAXPluginIds ids(const char (&native)[5], const char (&audioSuite)[5], const char (&dsp)[5])
{
    return {AAX::fourCharCode(native), AAX::fourCharCode(audioSuite), AAX::fourCharCode(dsp)};
}

JOX::AAXProductRecord meldraAaxRecord()
{
    using namespace JOX;
    AAXProductRecord record;
    record.manufacturerId = AAX::fourCharCode("_lvx");
    record.productId = AAX::fourCharCode("_mdx");
    record.monoIds = ids("_mlu", "_mam", "_mTI");
    record.stereoIds = ids("_mds", "_mqs", "_mTS");
    record.multiIds = ids("_mdm", "_mau", "_mdM");
    record.multiMonoIds = ids("mdmM", "mauM", "mdMM");
    record.quadIds = ids("_mdq", "_maq", "_mTQ");
    record.quadMonoIds = ids("mdqM", "maqM", "mTQM");
    record.manufacturerName = "Lorvenix";
    record.productName = ProductName;
    record.quadName = std::string(ProductName) + "_4";
    record.multiName = std::string(ProductName) + "_16";
    record.shortName = "Meldra";
    record.makerDomain = VEXO_AAX_MAKER_DOMAIN;
    record.category = 0x77;
    record.packageVersion = 1;
    record.effects = {
        {5, false, ".aax.jox.vtmeldra.multichannel_16", "Creating Multichannel Plugin"},
        {5, true, ".aax.jox.vtmeldra.multichannel_16M", "Creating MONO Plugin for Multichannel version. "},
    };
    record.createGUI = &createMeldraGUI;
    return record;
}

} // namespace

AAX::Result GetEffectDescriptions(AAX_ICollection* collection)
{
    static const JOX::AAXProductRecord record = meldraAaxRecord();
    return JOX::describeEffects(collection, record);
}

namespace AAX::Module {

void startup()
{
    JOX::initPlugin();
}

void shutdown()
{
    JOX::deinitPlugin();
}

} // namespace AAX::Module
