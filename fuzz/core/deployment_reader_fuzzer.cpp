// One deployment file of arbitrary content, then every query kind. Results
// depend on the input and are not checked.
#include <fuzz_support/fuzz_file.h>

#include <core/file/deployment_config.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string path = vexo::fuzz::writeScratch(data, size, "deploy.xml");
    JOX::DeploymentConfig config(vexo::fuzz::scratchFolder() + "none/");
    config.loadIfNeeded();
    (void)config.parseFile(path);
    JOX::FirmwareInfo info;
    for (std::uint16_t vendor : {1, 2}) {
        (void)config.findFirmware(vendor, 3, 0xFFFF, {19, 0, 5973}, false, info);
        (void)config.findFirmware(vendor, 3, 1, {19, 0, 5973}, true, info);
    }
    std::string text;
    (void)JOX::DeploymentConfig::lookup(config.unitNames(), 1, 3, text);
    return 0;
}
