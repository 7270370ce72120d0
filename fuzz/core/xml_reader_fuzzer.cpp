// The XML parser wrapper against arbitrary file content: reading every leaf,
// looking keys up, writing and removing must never crash or hang. Results
// depend on the input and are not checked.
#include <fuzz_support/fuzz_file.h>

#include <core/file/parser_rapidxml.h>

#include <map>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string path = vexo::fuzz::writeScratch(data, size, "config.xml");
    JOX::ParserRapidXML parser;
    parser.load(path);
    std::map<std::string, std::string> all;
    (void)parser.readAll(all);
    std::string value;
    (void)parser.getValue("/jox-config/logs/level", value);
    for (const auto& [key, v] : all) {
        (void)parser.getValue(key, value);
        break;
    }
    (void)parser.setValueIfMissing("/jox-config/network/port", "9020");
    (void)parser.setValue("/jox-config/logs/level", "4");
    (void)parser.removeNode("/jox-config/logs");
    parser.reportProblems();
    return 0;
}
