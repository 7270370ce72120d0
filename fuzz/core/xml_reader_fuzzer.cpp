// The XML parser wrapper against arbitrary file content: reading every leaf,
// looking keys up, writing and removing must never crash or hang.
#include <fuzz_support/fuzz_file.h>

#include <core/file/parser_rapidxml.h>

#include <map>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string path = vexo::fuzz::writeScratch(data, size, "config.xml");
    JOX::ParserRapidXML parser;
    parser.load(path);
    std::map<std::string, std::string> all;
    parser.readAll(all);
    std::string value;
    parser.getValue("/jox-config/logs/level", value);
    for (const auto& [key, v] : all) {
        parser.getValue(key, value);
        break;
    }
    parser.setValueIfMissing("/jox-config/network/port", "9020");
    parser.setValue("/jox-config/logs/level", "4");
    parser.removeNode("/jox-config/logs");
    return 0;
}
