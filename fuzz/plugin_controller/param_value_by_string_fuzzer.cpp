// A typed text for a parameter, as a host or the editor hands it to the
// controller's getParamValueByString: the first byte picks the kind of
// parameter, the rest is the text. Nothing may crash; an accepted text gives
// a finite normalized value in 0..1; a list's display text reads back as
// the value that displays it.
#include <plugin_controller/param_texts.h>

#include <plugin_model/default_parameter_config.h>
#include <plugin_model/simple_log_param_mapper.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

JOX::DefaultParameterConfig make(std::int32_t kind, const char* units, double min, double max, int precision)
{
    return JOX::DefaultParameterConfig(kind, "P", units, true, 0, min, max, min, 1, precision, 0, 100, 0, 1, true);
}

const std::vector<JOX::DefaultParameterConfig>& descriptions()
{
    static const std::vector<JOX::DefaultParameterConfig> all = [] {
        std::vector<JOX::DefaultParameterConfig> d;
        d.push_back(make(0, "dB", -12, 12, 1));
        d.push_back(make(1, "dB", 0, 20, 1));
        auto names = make(1, "", 0, 2, 0);
        names.setValueNames({"A", "B"});
        d.push_back(names);
        auto numbers = make(1, "x", 0, 2, 0);
        numbers.setValueNames({"1", "2", "3"});
        d.push_back(numbers);
        auto log = make(0, "Hz", 20, 20000, 0);
        log.setParamMapper(std::make_shared<JOX::SimpleLogParamMapper>(log));
        d.push_back(log);
        d.push_back(make(0, "", 10, -10, 3)); // an inverted range
        d.push_back(make(0, "", 5, 5, 0));    // an empty range
        d.push_back(make(2, "", 0, 1, 0));    // neither number nor list
        return d;
    }();
    return all;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const auto& all = descriptions();
    const JOX::DefaultParameterConfig& description = all[data[0] % all.size()];
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);

    double normalized = -1;
    if (!JOX::parseParamText(description, text, normalized)) {
        if (normalized != -1)
            __builtin_trap(); // a refused text leaves the value alone
        return 0;
    }
    if (!std::isfinite(normalized) || normalized < 0.0 || normalized > 1.0)
        __builtin_trap();

    std::string shown;
    if (description.getKind() == 1 && JOX::formatParamText(description, normalized, shown)) {
        double again = -1;
        std::string shownAgain;
        if (!JOX::parseParamText(description, shown, again) ||
            !JOX::formatParamText(description, again, shownAgain) || shownAgain != shown)
            __builtin_trap();
    }
    return 0;
}
