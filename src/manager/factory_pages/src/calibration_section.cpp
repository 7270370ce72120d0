// The meter calibration sections: six compression levels, each an ADC count
// measured at that level and a DAC shift that corrects the analog meter.
#include "dsl_p.h"

#include <algorithm>

namespace JOX::FactoryPages::dsl {
namespace {

// Has to equal the length of both level lists: the DAC parameters start this many places after the
// first ADC one, so a longer list would make the two ranges overlap.
constexpr int Levels = 6;

const char* const grAdcHelp =
    "Defines ADC values for each compression level - 0dB / 2dB / 4dB / 8dB / 12dB / 16dB.\n\r Set compression level "
    "(check level drop) and set the ADC value so the plugin will show the same GR as row. \n\r Apply need to be hit "
    "for those values to take effect.";
const char* const adcAdcHelp =
    "Defines ADC values for each compression level - 0dB / 4dB / 8dB / 12dB / 16dB / 20dB.\n\r Read ADC Monitoring "
    "VALUE for each compression level and update value. \n\r0 & 20 don't have to be configured, but can be (default "
    "values are used for 20dB=200 / 0dB=18).\n\r Apply need to be hit for those values to take effect.";
const char* const dacHelp = "Defines DAC shift +/- 99 for each compression level which affects ANALOG METER ONLY. \n\r "
                            "Set values only if meter show different state than plug-in meter.";

// `levels` refers to its strings' array without owning it. The array lasts here because each
// Variant is a static object initialised straight from braces.
struct Variant {
    int firstAdc;
    std::initializer_list<const char*> levels;
    const char* title;
    const char* corner;
    const char* adcHelp;
    bool plixControls;
};

const Variant& variantOf(CalibrationVariant v)
{
    // The GR table takes ADC parameters 9 to 14 and DAC parameters 15 to 20; the ADC table takes
    // 10 to 15 and 16 to 21.
    static const Variant gr{9, {"0 GR", "2 GR", "4 GR", "8 GR", "12 GR", "16 GR"}, "", "METER - ", grAdcHelp, false};
    static const Variant adc{10, {"0 GR", "4 GR", "8 GR", "12 GR", "16 GR", "20 GR"}, "METER CALIBRATION (ADC): ",
                             "", adcAdcHelp, true};
    return v == CalibrationVariant::GrMeter ? gr : adc;
}

} // namespace

Node calibrationSection(PageDescription& d, CalibrationVariant v, std::uint8_t channel, Item item)
{
    const Variant& variant = variantOf(v);
    // Rows pair an ADC parameter with the DAC parameter six higher: for the ADC variant "8 GR" is
    // the third level, so it gets 12 and 18.
    MeterBlock block = meterBlock(variant.title, 10, channel, variant.levels, variant.firstAdc,
                                  variant.firstAdc + Levels);
    block.corner = variant.corner;
    block.analogHeading = "ADC VALUE";
    block.pluginHeading = "DAC SHIFT(+/-)";
    block.analogHelp = variant.adcHelp;
    block.pluginHelp = dacHelp;
    if (variant.plixControls) {
        block.titleHook = Hook::PlixAdcValue;
        block.belowHook = Hook::PlixSetDefault;
    }
    // Copies the help texts out of the block, so both must be set by now.
    applyMeterHelp(d, block);
    for (int k = 0; k < Levels; ++k) {
        const auto adc = static_cast<std::uint8_t>(variant.firstAdc + k);
        // The counts travel as one unsigned byte; the shifts are what the
        // DAC help offers.
        d.field(channel, adc).range = Range{0, 255};
        d.field(channel, static_cast<std::uint8_t>(adc + Levels)).range = Range{-99, 99};
        // unsignedParams carries no channel, so a section built for a second channel meets the
        // same parameters again; the search keeps each one listed once.
        if (std::find(d.unsignedParams.begin(), d.unsignedParams.end(), adc) == d.unsignedParams.end())
            d.unsignedParams.push_back(adc);
    }
    // The block is moved into the node, so nothing may read it after this.
    return meter(std::move(block), item);
}

void setHelp(PageDescription& d, std::uint8_t channel, std::initializer_list<int> params, const std::string& help)
{
    for (int p : params)
        d.field(channel, static_cast<std::uint8_t>(p)).help = help;
}

} // namespace JOX::FactoryPages::dsl
