// Names of the EEPROM parameters of each hardware type, as the calibration
// report prints them: the name of parameter id k is entry k of its type's
// list. Types without a list name every parameter "<unnamed parameter>".
#include "calibration/parameter_names_p.h"

#include <array>
#include <string_view>

namespace JOX::detail {

namespace {

// Hardware type 2 (Ulvane).
constexpr std::array<std::string_view, 30> names2{
    "HF VCA Q factor 1",
    "HF VCA Q factor 2",
    "HF VCA gain boost",
    "HF VCA gain cut",
    "HF VCA gain boost at 5 dB",
    "HF VCA gain cut at 5 dB",
    "HMF VCA Q factor 1",
    "HMF VCA Q factor 2",
    "HMF VCA gain boost",
    "HMF VCA gain cut",
    "HMF VCA gain boost at 5 dB",
    "HMF VCA gain cut at 5 dB",
    "LMF VCA Q factor 1",
    "LMF VCA Q factor 2",
    "LMF VCA gain boost",
    "LMF VCA gain cut",
    "LMF VCA gain boost at 5 dB",
    "LMF VCA gain cut at 5 dB",
    "LF VCA Q factor 1",
    "LF VCA Q factor 2",
    "LF VCA gain boost",
    "LF VCA gain cut",
    "LF VCA gain boost at 5 dB",
    "LF VCA gain cut at 5 dB",
    "HPF VCA Q factor 1",
    "HPF VCA Q factor 2",
    "VCA output",
    "Digital circuit",
    "LED pattern",
    "VCA 0 output",
};

// Hardware type 3 (Tolvi).
constexpr std::array<std::string_view, 58> names3{
    "Volume mode",
    "VCA in bottom",
    "VCA in top",
    "VCA out bottom",
    "VCA out top",
    "VCA in bottom HS",
    "VCA out bottom HS",
    "Monitor",
    "Analog circuit",
    "LED pattern",
    "Stereo link ID byte 1",
    "Stereo link ID byte 2",
    "Stereo link shift, ratio 4:1",
    "Stereo link shift, ratio 8:1",
    "Stereo link shift, ratio 12:1",
    "Stereo link shift, ratio 20:1",
    "Stereo link shift, all ratios",
    "Stereo link shift, ratios 4:1 + 8:1",
    "Stereo link shift, ratios 8:1 + 12:1",
    "Stereo link shift, ratios 12:1 + 20:1",
    "Stereo link shift, ratios 4:1 + 12:1",
    "Stereo link shift, ratios 8:1 + 20:1",
    "Stereo link shift, ratios 4:1 + 20:1",
    "Stereo link shift, ratios 4:1 + 8:1 + 12:1",
    "Stereo link shift, ratios 8:1 + 12:1 + 20:1",
    "Stereo link shift, ratios 4:1 + 12:1 + 20:1",
    "Stereo link shift, ratios 4:1 + 8:1 + 20:1",
    "VCA in shift 1",
    "VCA in shift 2",
    "VCA in shift 3",
    "VCA in shift 4",
    "VCA in shift 5",
    "VCA in shift 6",
    "VCA in shift 7",
    "VCA out shift 1",
    "VCA out shift 2",
    "VCA out shift 3",
    "VCA out shift 4",
    "VCA out shift 5",
    "VCA out shift 6",
    "VCA out shift 7",
    "Stereo unlink shift, ratio 4:1",
    "Stereo unlink shift, ratio 8:1",
    "Stereo unlink shift, ratio 12:1",
    "Stereo unlink shift, ratio 20:1",
    "Stereo unlink shift, all ratios",
    "Stereo unlink shift, ratios 4:1 + 8:1",
    "Stereo unlink shift, ratios 8:1 + 12:1",
    "Stereo unlink shift, ratios 12:1 + 20:1",
    "Stereo unlink shift, ratios 4:1 + 12:1",
    "Stereo unlink shift, ratios 8:1 + 20:1",
    "Stereo unlink shift, ratios 4:1 + 20:1",
    "Stereo unlink shift, ratios 4:1 + 8:1 + 12:1",
    "Stereo unlink shift, ratios 8:1 + 12:1 + 20:1",
    "Stereo unlink shift, ratios 4:1 + 12:1 + 20:1",
    "Stereo unlink shift, ratios 4:1 + 8:1 + 20:1",
    "Oskeld flag",
    "Auto parameter linking",
};

// Hardware type 5 (Fennik).
constexpr std::array<std::string_view, 5> names5{
    "Nimbral",
    "Encoder mode",
    "Analog circuit",
    "Mix compensation",
    "LED pattern",
};

// Hardware type 8 (Jorrel).
constexpr std::array<std::string_view, 2> names8{
    "Analog version",
    "Fan management",
};

// Hardware type 9 (Quenlor).
constexpr std::array<std::string_view, 10> names9{
    "HF boost",
    "HF cut",
    "HF Q",
    "LF boost",
    "LF cut",
    "VCA output",
    "Analog circuit",
    "Digital circuit",
    "LED pattern",
    "VCA 0 output",
};

// Hardware type 11 (vtQuorrel).
constexpr std::array<std::string_view, 2> names11{
    "Level top",
    "Level bottom",
};

// Hardware type 12 (vtRandel).
constexpr std::array<std::string_view, 12> names12{
    "THD bottom",
    "THD top",
    "VU meter shift",
    "VU meter multiply",
    "Analog circuit",
    "Output negative shift",
    "Digital circuit",
    "LED pattern",
    "Mix compensation",
    "IRON pad mix compensation",
    "Auto parameter linking",
    "Red output shift",
};

// Hardware type 13 (Plix).
constexpr std::array<std::string_view, 24> names13{
    "VCA input top",
    "VCA input bottom",
    "VCA output top",
    "VCA output bottom",
    "Meter analog shift",
    "Meter digital shift",
    "Analog circuit",
    "Mix A/D pot",
    "Mix compensation",
    "LED pattern",
    "ADC value at 0 dB GR",
    "ADC value at 4 dB GR",
    "ADC value at 8 dB GR",
    "ADC value at 12 dB GR",
    "ADC value at 16 dB GR",
    "ADC value at 20 dB GR",
    "DAC meter shift at 0 dB GR",
    "DAC meter shift at 4 dB GR",
    "DAC meter shift at 8 dB GR",
    "DAC meter shift at 12 dB GR",
    "DAC meter shift at 16 dB GR",
    "DAC meter shift at 20 dB GR",
    "VCA 0 in shift",
    "VCA 0 out shift",
};

// Hardware type 14 (Ombrel).
constexpr std::array<std::string_view, 2> names14{
    "LED pattern",
    "Auto parameter linking",
};

// Hardware type 15 (vt52).
constexpr std::array<std::string_view, 38> names15{
    "LED pattern",
    "Analog meter shift at 0 dB GR",
    "Analog meter shift at 1 dB GR",
    "Analog meter shift at 2 dB GR",
    "Analog meter shift at 3 dB GR",
    "Analog meter shift at 5 dB GR",
    "Analog meter shift at 7 dB GR",
    "Analog meter shift at 10 dB GR",
    "Analog meter shift at 20 dB GR",
    "Plug-in meter shift at 0 dB GR",
    "Plug-in meter shift at 1 dB GR",
    "Plug-in meter shift at 2 dB GR",
    "Plug-in meter shift at 3 dB GR",
    "Plug-in meter shift at 5 dB GR",
    "Plug-in meter shift at 7 dB GR",
    "Plug-in meter shift at 10 dB GR",
    "Plug-in meter shift at 20 dB GR",
    "GR metering shift mode",
    "GR DAC meter 0 shift",
    "Stereo link ID byte 1",
    "Stereo link ID byte 2",
    "Saturation mode shift",
    "Stereo link shift, ratio 4:1",
    "Stereo link shift, ratio 8:1",
    "Stereo link shift, ratio 12:1",
    "Stereo link shift, ratio 20:1",
    "Stereo link shift, all ratios",
    "Stereo link shift, ratios 4:1 + 8:1",
    "Stereo link shift, ratios 8:1 + 12:1",
    "Stereo link shift, ratios 12:1 + 20:1",
    "Stereo link shift, ratios 4:1 + 12:1",
    "Stereo link shift, ratios 8:1 + 20:1",
    "Stereo link shift, ratios 4:1 + 20:1",
    "Stereo link shift, ratios 4:1 + 8:1 + 12:1",
    "Stereo link shift, ratios 8:1 + 12:1 + 20:1",
    "Stereo link shift, ratios 4:1 + 12:1 + 20:1",
    "Stereo link shift, ratios 4:1 + 8:1 + 20:1",
    "Auto parameter linking",
};

// Hardware type 16 (vtLuvern).
constexpr std::array<std::string_view, 24> names16{
    "LED pattern",
    "Analog circuit",
    "LF Q, min",
    "LF Q, medium low",
    "LF Q, medium high",
    "LF Q, max",
    "LMF Q, min",
    "LMF Q, medium low",
    "LMF Q, medium high",
    "LMF Q, max",
    "HMF Q, min",
    "HMF Q, medium low",
    "HMF Q, medium high",
    "HMF Q, max",
    "HF Q, min",
    "HF Q, medium low",
    "HF Q, medium high",
    "HF Q, max",
    "THD bottom",
    "THD top",
    "LCD version",
    "ATQ mode (touch management)",
    "SPI clock speed mode",
    "Auto parameter linking",
};

// Hardware type 17 (vt54).
constexpr std::array<std::string_view, 128> names17{
    "LED pattern",
    "Analog meter shift at 0 dB GR (CH1)",
    "Analog meter shift at 1 dB GR (CH1)",
    "Analog meter shift at 2 dB GR (CH1)",
    "Analog meter shift at 3 dB GR (CH1)",
    "Analog meter shift at 5 dB GR (CH1)",
    "Analog meter shift at 7 dB GR (CH1)",
    "Analog meter shift at 10 dB GR (CH1)",
    "Analog meter shift at 20 dB GR (CH1)",
    "Plug-in meter shift at 0 dB GR (CH1)",
    "Plug-in meter shift at 1 dB GR (CH1)",
    "Plug-in meter shift at 2 dB GR (CH1)",
    "Plug-in meter shift at 3 dB GR (CH1)",
    "Plug-in meter shift at 5 dB GR (CH1)",
    "Plug-in meter shift at 7 dB GR (CH1)",
    "Plug-in meter shift at 10 dB GR (CH1)",
    "Plug-in meter shift at 20 dB GR (CH1)",
    "Analog meter shift at 0 dB GR (CH2)",
    "Analog meter shift at 1 dB GR (CH2)",
    "Analog meter shift at 2 dB GR (CH2)",
    "Analog meter shift at 3 dB GR (CH2)",
    "Analog meter shift at 5 dB GR (CH2)",
    "Analog meter shift at 7 dB GR (CH2)",
    "Analog meter shift at 10 dB GR (CH2)",
    "Analog meter shift at 20 dB GR (CH2)",
    "Plug-in meter shift at 0 dB GR (CH2)",
    "Plug-in meter shift at 1 dB GR (CH2)",
    "Plug-in meter shift at 2 dB GR (CH2)",
    "Plug-in meter shift at 3 dB GR (CH2)",
    "Plug-in meter shift at 5 dB GR (CH2)",
    "Plug-in meter shift at 7 dB GR (CH2)",
    "Plug-in meter shift at 10 dB GR (CH2)",
    "Plug-in meter shift at 20 dB GR (CH2)",
    "GR metering shift mode",
    "GR DAC meter 0 shift (CH1)",
    "GR DAC meter 0 shift (CH2)",
    "Stereo link shift, ratio 2:1",
    "Stereo link shift, ratio 4:1",
    "Stereo link shift, ratio 8:1",
    "Stereo link shift, ratio 12:1",
    "Stereo link shift, ratio 20:1",
    "Stereo link shift, all ratios",
    "Stereo link shift, ratios 2:1 + 4:1",
    "Stereo link shift, ratios 2:1 + 8:1",
    "Stereo link shift, ratios 2:1 + 12:1",
    "Stereo link shift, ratios 2:1 + 20:1",
    "Stereo link shift, ratios 4:1 + 8:1",
    "Stereo link shift, ratios 4:1 + 12:1",
    "Stereo link shift, ratios 4:1 + 20:1",
    "Stereo link shift, ratios 8:1 + 12:1",
    "Stereo link shift, ratios 8:1 + 20:1",
    "Stereo link shift, ratios 12:1 + 20:1",
    "Stereo link shift, ratios 2:1 + 4:1 + 8:1",
    "Stereo link shift, ratios 2:1 + 4:1 + 12:1",
    "Stereo link shift, ratios 2:1 + 4:1 + 20:1",
    "Stereo link shift, ratios 2:1 + 8:1 + 12:1",
    "Stereo link shift, ratios 2:1 + 8:1 + 20:1",
    "Stereo link shift, ratios 2:1 + 12:1 + 20:1",
    "Stereo link shift, ratios 4:1 + 8:1 + 12:1",
    "Stereo link shift, ratios 4:1 + 8:1 + 20:1",
    "Stereo link shift, ratios 4:1 + 12:1 + 20:1",
    "Stereo link shift, ratios 8:1 + 12:1 + 20:1",
    "Stereo link shift, ratios 2:1 + 4:1 + 8:1 + 12:1",
    "Stereo link shift, ratios 2:1 + 4:1 + 8:1 + 20:1",
    "Stereo link shift, ratios 2:1 + 4:1 + 12:1 + 20:1",
    "Stereo link shift, ratios 2:1 + 8:1 + 12:1 + 20:1",
    "Stereo link shift, ratios 4:1 + 8:1 + 12:1 + 20:1",
    "VCA in shift 1 (CH1)",
    "VCA in shift 2 (CH1)",
    "VCA in shift 3 (CH1)",
    "VCA in shift 4 (CH1)",
    "VCA in shift 5 (CH1)",
    "VCA in shift 6 (CH1)",
    "VCA in shift 7 (CH1)",
    "VCA in shift 1 (CH2)",
    "VCA in shift 2 (CH2)",
    "VCA in shift 3 (CH2)",
    "VCA in shift 4 (CH2)",
    "VCA in shift 5 (CH2)",
    "VCA in shift 6 (CH2)",
    "VCA in shift 7 (CH2)",
    "VCA out shift 1 (CH1)",
    "VCA out shift 2 (CH1)",
    "VCA out shift 3 (CH1)",
    "VCA out shift 4 (CH1)",
    "VCA out shift 5 (CH1)",
    "VCA out shift 6 (CH1)",
    "VCA out shift 7 (CH1)",
    "VCA out shift 1 (CH2)",
    "VCA out shift 2 (CH2)",
    "VCA out shift 3 (CH2)",
    "VCA out shift 4 (CH2)",
    "VCA out shift 5 (CH2)",
    "VCA out shift 6 (CH2)",
    "VCA out shift 7 (CH2)",
    "Stereo unlink shift, ratio 2:1",
    "Stereo unlink shift, ratio 4:1",
    "Stereo unlink shift, ratio 8:1",
    "Stereo unlink shift, ratio 12:1",
    "Stereo unlink shift, ratio 20:1",
    "Stereo unlink shift, all ratios",
    "Stereo unlink shift, ratios 2:1 + 4:1",
    "Stereo unlink shift, ratios 2:1 + 8:1",
    "Stereo unlink shift, ratios 2:1 + 12:1",
    "Stereo unlink shift, ratios 2:1 + 20:1",
    "Stereo unlink shift, ratios 4:1 + 8:1",
    "Stereo unlink shift, ratios 4:1 + 12:1",
    "Stereo unlink shift, ratios 4:1 + 20:1",
    "Stereo unlink shift, ratios 8:1 + 12:1",
    "Stereo unlink shift, ratios 8:1 + 20:1",
    "Stereo unlink shift, ratios 12:1 + 20:1",
    "Stereo unlink shift, ratios 2:1 + 4:1 + 8:1",
    "Stereo unlink shift, ratios 2:1 + 4:1 + 12:1",
    "Stereo unlink shift, ratios 2:1 + 4:1 + 20:1",
    "Stereo unlink shift, ratios 2:1 + 8:1 + 12:1",
    "Stereo unlink shift, ratios 2:1 + 8:1 + 20:1",
    "Stereo unlink shift, ratios 2:1 + 12:1 + 20:1",
    "Stereo unlink shift, ratios 4:1 + 8:1 + 12:1",
    "Stereo unlink shift, ratios 4:1 + 8:1 + 20:1",
    "Stereo unlink shift, ratios 4:1 + 12:1 + 20:1",
    "Stereo unlink shift, ratios 8:1 + 12:1 + 20:1",
    "Stereo unlink shift, ratios 2:1 + 4:1 + 8:1 + 12:1",
    "Stereo unlink shift, ratios 2:1 + 4:1 + 8:1 + 20:1",
    "Stereo unlink shift, ratios 2:1 + 4:1 + 12:1 + 20:1",
    "Stereo unlink shift, ratios 2:1 + 8:1 + 12:1 + 20:1",
    "Stereo unlink shift, ratios 4:1 + 8:1 + 12:1 + 20:1",
    "Digital signature",
    "Auto parameter linking",
};

// Hardware type 18 (Zarnet).
constexpr std::array<std::string_view, 7> names18{
    "LED pattern",
    "VCA bottom shift (CH1)",
    "VCA top shift (CH1)",
    "VCA bottom shift (CH2)",
    "VCA top shift (CH2)",
    "LEDs power mode",
    "Auto parameter linking",
};

// Hardware type 19 (vtPoskal).
constexpr std::array<std::string_view, 30> names19{
    "LED pattern",
    "Meter light mode",
    "LCD version",
    "THD bottom",
    "THD top",
    "VCA input bottom",
    "VCA input top",
    "VCA output bottom",
    "VCA output top",
    "ADC value at 0 dB GR",
    "ADC value at 2 dB GR",
    "ADC value at 4 dB GR",
    "ADC value at 8 dB GR",
    "ADC value at 12 dB GR",
    "ADC value at 16 dB GR",
    "DAC meter shift at 0 dB GR",
    "DAC meter shift at 2 dB GR",
    "DAC meter shift at 4 dB GR",
    "DAC meter shift at 8 dB GR",
    "DAC meter shift at 12 dB GR",
    "DAC meter shift at 16 dB GR",
    "CV shift, stereo feed-forward",
    "CV shift, stereo feedback",
    "CV shift, dual feed-forward",
    "CV shift, dual feedback",
    "VCA 0 in shift",
    "VCA 0 out shift",
    "IRON pad mix compensation",
    "SPI clock speed mode",
    "Auto parameter linking",
};

// Hardware type 20 (vtMeldra).
constexpr std::array<std::string_view, 33> names20{
    "Level top",
    "Level bottom",
    "Analog meter shift at +3 VU",
    "Analog meter shift at +2 VU",
    "Analog meter shift at +1 VU",
    "Analog meter shift at 0 VU",
    "Analog meter shift at -1 VU",
    "Analog meter shift at -2 VU",
    "Analog meter shift at -3 VU",
    "Analog meter shift at -5 VU",
    "Analog meter shift at -7 VU",
    "Analog meter shift at -10 VU",
    "Analog meter shift at -20 VU",
    "Plug-in meter shift at +3 VU",
    "Plug-in meter shift at +2 VU",
    "Plug-in meter shift at +1 VU",
    "Plug-in meter shift at 0 VU",
    "Plug-in meter shift at -1 VU",
    "Plug-in meter shift at -2 VU",
    "Plug-in meter shift at -3 VU",
    "Plug-in meter shift at -5 VU",
    "Plug-in meter shift at -7 VU",
    "Plug-in meter shift at -10 VU",
    "Plug-in meter shift at -20 VU",
    "Auto parameter linking",
    "LED pattern",
    "Left top",
    "Left bottom",
    "Right top",
    "Right bottom",
    "Left 0",
    "Right 0",
    "VU reference level",
};

// Hardware type 24 (vtCrestor).
constexpr std::array<std::string_view, 2> names24{
    "Reserved",
    "Width side level offset",
};

// Turns arrays of different lengths into one return type: N is deduced from the argument and lives
// on as the span's run-time size. Nothing is copied, so the array must outlive the span. The
// arrays above do, as constexpr objects at namespace scope have static storage; a local or
// temporary array would leave the span dangling.
template <std::size_t N>
std::span<const std::string_view> list(const std::array<std::string_view, N>& names)
{
    // The size is the declared N, not the number of strings written. Too many strings fail to
    // compile, but too few compile and leave empty string_views at the end, which the span still
    // counts. When a name is added or removed, the number in the array type must change with it.
    return {names.data(), names.size()};
}

} // namespace

// The returned span views static constant data, so a caller may keep it for the life of the
// program. The lists differ in length and std::span's operator[] is not required to check its
// index, so an id must be compared with size() first: for hwType 5 the ids 0 to 4 are valid and 5
// is past the end.
std::span<const std::string_view> parameterNames(std::uint16_t hwType)
{
    // Position alone ties an id to its name, so a name inserted in the middle of a list renames
    // each later id. The case number must match the number in the array's name: list accepts an
    // array of any length, so a wrong pair would compile and label one type's values with
    // another's names.
    switch (hwType) {
    // Ids 0 to 23 are four bands, HF, HMF, LMF and LF, with six entries each in the same order.
    // LMF gain cut is band 2, entry 3, so 2 * 6 + 3 = 15. HPF breaks the pattern with just two Q
    // factors, at 24 and 25.
    case 2: return list(names2);
    // The link shifts at 12 to 26 and the unlink shifts at 41 to 55 list the ratios in the same
    // order, so an unlink id is its link id plus 29: ratios 4:1 + 8:1 are 17 and 46.
    case 3: return list(names3);
    // LED pattern is the last entry here, id 4, but id 0 in types 14 to 19, so an id means
    // something only together with its hardware type.
    case 5: return list(names5);
    // An id of 2 is already out of range. Unlike types 5 and 9, this list has no LED pattern
    // entry, so its presence can't be assumed.
    case 8: return list(names8);
    // HF has boost, cut and Q at 0 to 2, but LF has just boost and cut at 3 and 4. A fixed stride
    // per band, as in type 2, would fail: id 5 is the VCA output, not an LF Q.
    case 9: return list(names9);
    // Top comes before bottom, as in the first two entries of type 20. Type 12 has the opposite
    // order for its THD pair.
    case 11: return list(names11);
    // Auto parameter linking is id 10 and Red output shift follows it. In types 14 to 19 the
    // linking entry ends the list, so taking the last id for it would pick the wrong parameter
    // here.
    case 12: return list(names12);
    // ADC values at 10 to 15 and DAC meter shifts at 16 to 21 share the steps 0 to 20 dB, 4 dB
    // apart. A step of g dB is at 10 + g / 4, and its DAC shift six later: 12 dB gives 13 and 19.
    case 13: return list(names13);
    case 14: return list(names14);
    // Analog meter shifts at 1 to 8 and plug-in shifts at 9 to 16 use the uneven steps 0, 1, 2, 3,
    // 5, 7, 10 and 20 dB, so the id follows the position in that row, not the dB value: 7 dB is
    // the sixth step, ids 6 and 14. The link shifts at 22 to 36 keep the ratio order of type 3,
    // ten ids higher.
    case 15: return list(names15);
    // Ids 2 to 17 hold four Q values per band, min to max, with the bands running from LF up to
    // HF, the reverse of type 2. HMF Q, medium high is band 2, value 2, so 2 + 2 * 4 + 2 = 12.
    case 16: return list(names16);
    // The CH2 meter shifts repeat the CH1 block 16 ids later: the analog shift at 3 dB is 4 for
    // CH1 and 20 for CH2. Link shifts at 36 to 66 and unlink shifts at 95 to 125 are 59 apart.
    // Their ratio combinations are ordered differently from types 3 and 15, so ids can't be
    // carried over: 8:1 + 12:1 is 49 here but 18 in type 3.
    case 17: return list(names17);
    // Bottom precedes top within a channel, and CH1 precedes CH2, so the top shift of CH2 is id 4.
    // LED pattern, id 0, and LEDs power mode, id 5, are separate parameters.
    case 18: return list(names18);
    // The steps are 0, 2, 4, 8, 12 and 16 dB, so the g / 4 rule of type 13 does not hold. ADC
    // values start at 9 and DAC shifts at 15: 8 dB is the fourth step, ids 12 and 18. Bottom comes
    // before top, also unlike type 13.
    case 19: return list(names19);
    // Meter shifts run down from +3 to -20 VU, eleven per meter: analog at 2 to 12, plug-in at 13
    // to 23. 0 VU is the fourth step, ids 5 and 16. Auto parameter linking and LED pattern lie
    // inside the list, at 24 and 25.
    case 20: return list(names20);
    // The Reserved entry holds id 0 so that Width side level offset stays at id 1; dropping it
    // would shift that name.
    case 24: return list(names24);
    // Types 0, 1, 4, 6, 7, 10, 21 to 23 and those above 24 end here. The default span has size 0
    // and a null data pointer, so a size test rejects even id 0 and a loop over it does nothing.
    // An unknown type is not treated as an error.
    default: return {};
    }
}

} // namespace JOX::detail
