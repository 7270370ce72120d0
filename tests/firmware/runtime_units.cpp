/*
 * Runs a scenario's simulated units for a test and supplies the firmware data that goes in and
 * comes out. A start configures the runtime, connects it and polls until the expected number of
 * units is listed; the queries for entries and versions depend on that start having succeeded.
 * Separate helpers write a HEX image and rebuild an image from captured frames. The
 * fault-injecting manager forwards to the real one, after counting the call or applying a
 * requested failure.
 */
#include "runtime_units.h"

#include <test_support/image_files.h>

#include <sim_bootloader/application_stamp.h>
#include "procedures/dfu_configurator_p.h"
#include "procedures/dfu_operation_p.h"
#include <runtime/vexo_context_ext.h>

#include <test_support/free_port.h>
#include <test_support/temp_data_folder.h>
#include <test_support/wait.h>

#include <gtest/gtest.h>

#include <fstream>
#include <stdexcept>

namespace vexo::test {

RuntimeUnits::~RuntimeUnits()
{
    // Harmless after an explicit stop, because the manager pointer is null by then and is not
    // released twice.
    stop();
}

bool RuntimeUnits::start(Road road, const std::string& scenario, std::size_t units, std::uint32_t replyTimeoutMs)
{
    // The service port of this test alone: no other local service answers.
    writeServicePort(freeTcpPort());
    JOX::RuntimeOptions options;
    if (!scenarioRuntimeOptions(road, scenario, service_, options, replyTimeoutMs))
        return false;
    // The options have to be accepted before the manager is fetched; on refusal manager_ stays
    // null and stop() has nothing to release.
    if (!JOX::VexoContextExt::configure(options)) {
        ADD_FAILURE() << "the runtime is already connected";
        return false;
    }
    manager_ = JOX::VexoContextExt::getConnectionManagerExt();
    manager_->setup(0, 0, "sa", 0);
    if (!manager_->start()) {
        ADD_FAILURE() << "the runtime did not connect";
        return false;
    }
    const bool listed = waitUntil([&] {
        std::shared_ptr<JOX::ConnectionEntry[]> list;
        std::uint16_t count = 0;
        manager_->getConnectedUnits(list, 0xFFFE, 255, 0xFFFF, count);
        // The count must match exactly, so a scenario with more units than the caller announced
        // times out just as one with fewer does.
        return count == units;
    });
    if (!listed)
        ADD_FAILURE() << "the scenario's " << units << " units were not listed";
    return listed;
}

void RuntimeUnits::stop()
{
    // The runtime lets go of its connection before the service process it may be using is stopped.
    if (manager_ != nullptr)
        manager_->release();
    manager_ = nullptr;
    service_.stop();
}

std::shared_ptr<JOX::ConnectionEntry> RuntimeUnits::entryOf(std::uint32_t id) const
{
    // Stays null when the manager supplies no entry, which callers test for.
    std::shared_ptr<JOX::ConnectionEntry> entry;
    manager_->getConnectionEntry(entry, id);
    return entry;
}

bool RuntimeUnits::waitForVersion(std::uint32_t id, const std::string& version) const
{
    return waitUntil([&] {
        const auto entry = entryOf(id);
        // The entry can be missing while the unit restarts, and status 0 means it is still in its
        // bootloader, so both count as not yet.
        return entry && entry->getSWStatus() != 0 && entry->getVersion().toString() == version;
    });
}

std::vector<std::uint8_t> writeFirmwareFile(const std::string& path, int mcuType,
                                            const std::optional<JOX::VersionInfo>& version, std::size_t size,
                                            std::uint32_t seed)
{
    std::vector<std::uint8_t> bytes = patternBytes(size, seed);
    if (version) {
        const auto stamp = JOX::sim::ApplicationStamp::encode(*version);
        if (bytes.size() < JOX::sim::ApplicationStamp::Offset + stamp.size())
            throw std::invalid_argument("image too small for a version stamp");
        // Stamping happens before the HEX text is made, so the file and the returned bytes agree.
        std::copy(stamp.begin(), stamp.end(), bytes.begin() + JOX::sim::ApplicationStamp::Offset);
    }
    JOX::DFUOperation map;
    if (!JOX::DFUConfigurator::getMemoryMap(static_cast<std::uint32_t>(mcuType), map))
        throw std::invalid_argument("no memory map for MCU type " + std::to_string(mcuType));
    std::ofstream file(path);
    // The HEX addresses are absolute: the map's address offset plus the first programmable
    // position.
    file << makeHex(bytes, map.addressOffset + map.programFirst);
    // This also catches a file that could not be opened, since writing to such a stream leaves it
    // in a failed state.
    if (!file)
        throw std::runtime_error("cannot write " + path);
    return bytes;
}

std::vector<std::uint8_t> minorImageFromFrames(const std::vector<std::vector<std::uint8_t>>& frames)
{
    std::vector<std::uint8_t> image;
    for (const auto& frame : frames) {
        // Type 52, flash markers, word 0 = 0: a data message.
        if (frame.size() < 31 || frame[1] != 52 || frame[13] != 0x32 || frame[15] != 0 || frame[16] != 0)
            continue;
        // The chunk index and the payload length are both little-endian; the payload starts at
        // byte 31, so a full 66-byte chunk makes a frame of 97 bytes.
        const std::size_t index = frame[19] | frame[20] << 8;
        const std::size_t length = frame[29] | frame[30] << 8;
        if (frame.size() != 31 + length)
            continue;
        // The image only grows, so chunks may arrive in any order and a repeated one overwrites
        // its own place. Index 2 with 10 bytes needs 2 * 66 + 10 = 142 bytes and lands at offset
        // 132; earlier chunks not yet seen read 0xFF.
        if (image.size() < index * 66 + length)
            image.resize(index * 66 + length, 0xFF);
        std::copy(frame.begin() + 31, frame.end(), image.begin() + static_cast<std::ptrdiff_t>(index * 66));
    }
    return image;
}

bool FaultyManager::setup(std::uint32_t a, std::uint32_t b, const char* name, std::uint32_t c)
{
    // Counted before forwarding, so a setup that the inner manager rejects is included.
    ++setups;
    return inner_->setup(a, b, name, c);
}

void FaultyManager::release()
{
    ++releases;
    inner_->release();
}

void FaultyManager::getConnectedUnits(std::shared_ptr<JOX::ConnectionEntry[]>& units, std::uint32_t vendorId,
                                      std::uint16_t hwType, std::uint16_t hwVersion, std::uint16_t& count)
{
    if (throwOnUnitQueries)
        throw std::runtime_error("unit query failed");
    inner_->getConnectedUnits(units, vendorId, hwType, hwVersion, count);
}

void FaultyManager::getIncompatibleUnits(std::shared_ptr<JOX::ConnectionEntry[]>& units, std::uint16_t& count,
                                         std::uint16_t vendorId)
{
    // Not subject to throwOnUnitQueries, which affects getConnectedUnits alone.
    inner_->getIncompatibleUnits(units, count, vendorId);
}

bool FaultyManager::getProxy(std::shared_ptr<JOX::IUnitProxy>& proxy, std::uint32_t elementId)
{
    // Throwing takes precedence and uses up none of the missing lookups. With missingProxies at 2
    // and no throwing, two lookups fail for whatever unit is asked and the third reaches the inner
    // manager.
    if (throwOnProxyLookups)
        throw std::runtime_error("proxy lookup failed");
    if (missingProxies > 0) {
        --missingProxies;
        // Clears what the caller passed in, so an old proxy cannot be mistaken for a found one.
        proxy.reset();
        return false;
    }
    return inner_->getProxy(proxy, elementId);
}

} // namespace vexo::test
