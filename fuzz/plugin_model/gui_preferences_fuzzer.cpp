// The saved editor preferences of a plug-in type, from anywhere: the texts of
// the GUI configuration file's keys (one per input line, in the order x, y,
// x-mono, y-mono, x-classic, y-classic, x-mono-classic, y-mono-classic,
// scaling-factor, draw-plot, draw-plot-mono, draw-eq-plot, ui-mode) read back
// as a prototype container does. Nothing may crash; a size changes only with
// its pair, to whole pixels; switches end as 0 or 1; everything stays finite.
#include <fuzz_support/fuzz_file.h>

#include <core/file/config_reader.h>
#include <core/file/path_manager.h>
#include <plugin_model/config_param_container.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

constexpr std::int32_t pluginType = 16;
constexpr std::array<const char*, 13> keys = {"x",           "y",           "x-mono",       "y-mono",
                                              "x-classic",   "y-classic",   "x-mono-classic", "y-mono-classic",
                                              "scaling-factor", "draw-plot", "draw-plot-mono", "draw-eq-plot",
                                              "ui-mode"};

/// The GUI configuration file below this process's scratch data folder.
const std::string& guiFile()
{
    static const std::string path = [] {
        ::setenv("VEXO_DATA_DIR", vexo::fuzz::scratchFolder().c_str(), 1);
        std::filesystem::create_directories(JOX::PathManager::getInstance()->getPath("config"));
        return JOX::ConfigReader::getInstance()->getSourcePath(JOX::ConfigSource::Gui);
    }();
    return path;
}

std::string escaped(const std::string& text)
{
    std::string out;
    for (const char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '\0': break;
        default: out += c;
        }
    }
    return out;
}

bool isWhole(double value)
{
    return std::isfinite(value) && value == std::floor(value);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    std::string elements;
    std::size_t at = 0;
    for (const char* key : keys) {
        if (at > input.size())
            break;
        const std::size_t end = std::min(input.find('\n', at), input.size());
        elements += std::string("<") + key + ">" + escaped(input.substr(at, end - at)) + "</" + key + ">";
        at = end + 1;
    }
    std::ofstream(guiFile(), std::ios::binary | std::ios::trunc)
        << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<jox-config><plugin-specific><plugin-type="
        << pluginType << ">" << elements << "</plugin-type=" << pluginType << "></plugin-specific></jox-config>\n";

    const JOX::GuiLayoutDefaults builtIn{1306, 740, 1000, 600, 1.0};
    std::map<int, JOX::GuiLayoutDefaults> layouts = {{JOX::ConfigParamContainer::StandardLayout, builtIn},
                                                     {JOX::ConfigParamContainer::ClassicLayout, builtIn}};
    JOX::ConfigParamContainer::Switches switches;
    JOX::ConfigParamContainer::readGuiPreferences(pluginType, layouts, switches);

    const auto pairKept = [](double width, double height, double builtInWidth, double builtInHeight) {
        if (width == builtInWidth && height == builtInHeight)
            return true;
        return isWhole(width) && isWhole(height) && width != 0 && height != 0;
    };
    for (const auto& [key, layout] : layouts) {
        if (!pairKept(layout.width, layout.height, builtIn.width, builtIn.height) ||
            !pairKept(layout.widthMono, layout.heightMono, builtIn.widthMono, builtIn.heightMono) ||
            !std::isfinite(layout.scale) || layout.scale == 0)
            std::abort();
    }
    for (const double value : {switches.drawPlot, switches.drawPlotMono, switches.drawEqPlot, switches.uiMode})
        if (value != 0 && value != 1)
            std::abort();
    return 0;
}
