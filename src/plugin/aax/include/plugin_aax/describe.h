#pragma once
// The effect descriptions of a product's AAX build: one description code,
// the product's codes, names and effects in a record.

#include <aax/host.h>
#include <aax/plugin.h>

#include <cstdint>
#include <string>
#include <vector>

namespace JOX {

/// The plug-in ids of one layout family: native, AudioSuite, DSP.
struct AAXPluginIds {
    AAX::CTypeID native = 0;
    AAX::CTypeID audioSuite = 0;
    AAX::CTypeID dsp = 0;
};

/// One effect of the build, in registration order.
struct AAXEffectRecord {
    std::int32_t layout = 0;
    bool monoVariant = false;
    /// Appended to the maker's reversed domain: ".aax.jox.<product>.<kind>".
    std::string idSuffix;
    /// Logged before describing it.
    std::string logLine;
};

/// What differs between the products' builds.
struct AAXProductRecord {
    AAX::CTypeID manufacturerId = 0;
    AAX::CTypeID productId = 0;
    AAXPluginIds monoIds;     // layout 0
    AAXPluginIds stereoIds;   // layouts 1 and 2
    AAXPluginIds multiIds;    // layouts 4 and 5
    /// Products whose layouts 4 and 5 have ids of their own, and their mono
    /// variants: all zero means `multiIds` (and, for a mono variant, the ids
    /// of its layout).
    AAXPluginIds quadIds;
    AAXPluginIds quadMonoIds;
    AAXPluginIds multiMonoIds;
    std::string manufacturerName;
    std::string productName;  // first effect name (layouts 0..2)
    /// First effect names of layouts 4 and 5 (empty when the product has
    /// none).
    std::string quadName;
    std::string multiName;
    std::string shortName;
    /// The maker's reversed internet domain, head of every effect id.
    std::string makerDomain;
    std::uint32_t category = 0;
    std::uint32_t packageVersion = 1;
    std::vector<AAXEffectRecord> effects;
    /// Builds the product's GUI object for a GUI layout (0, 1, 4, 5).
    AAX_IEffectGUI* (*createGUI)(std::int32_t guiLayout) = nullptr;
};

/// The whole description: the effects, then the package data whatever
/// happened before. The result of the last effect.
AAX::Result describeEffects(AAX_ICollection* collection, const AAXProductRecord& product);
/// One effect of `layout`.
AAX::Result describePlugIn(AAX_IEffectDescriptor* descriptor, const AAXProductRecord& product,
                           std::int32_t layout, bool monoVariant);
/// The algorithm component of one effect; failures are reported, not
/// returned.
void describeAlgorithmComponent(AAX_IComponentDescriptor* component, const AAXProductRecord& product,
                                std::int32_t layout, bool monoVariant);

/// The effect id of `effect` in `product`.
std::string aaxEffectId(const AAXProductRecord& product, const AAXEffectRecord& effect);

/// The GUI create procedures of layouts 0, 1, 4 and 5 over the product's
/// GUI factory; the description registers them.
void setAAXGUIFactory(AAX_IEffectGUI* (*createGUI)(std::int32_t guiLayout));

} // namespace JOX
