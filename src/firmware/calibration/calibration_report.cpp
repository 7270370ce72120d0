/*
 * Builds a plain-text report about one connected unit in memory and writes it to disk as a
 * separate step. Building starts by clearing the earlier result, then adds the head, the unit's
 * description, its configuration values and its hardware parameters per channel to one shared
 * text. The hardware type and service ID found on the way are kept beside the text. The sections
 * fetch the unit anew from the connection manager, so a unit that disappears midway leaves a note
 * or a missing section instead of ending the report.
 */
#include <firmware/calibration_report.h>
#include <firmware/calibration_state_files.h>

#include "calibration/parameter_names_p.h"
#include "log_p.h"
#include "progress/progress_p.h"

#include <core/connection/connection_entry.h>
#include <core/file/file_helpers.h>
#include <core/jox_config_manager.h>
#include <core/logger/log_line.h>
#include <core/version_keeper.h>
#include <unit/hw_config_reply.h>
#include <unit_config/unsigned_params.h>
#include <runtime/iconnection_manager.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>

namespace JOX {

namespace {

constexpr std::size_t ruleWidth = 80;
constexpr std::size_t nameColumn = 54;
constexpr std::size_t indexColumn = 8;
constexpr std::uint32_t unassigned = 0xFFFFFFFF;
constexpr const char* notReported = "<not reported by unit>";
constexpr const char* unnamed = "<unnamed parameter>";
constexpr const char* unknownType = "UNKNOWN_NOT_FOUND";

/// Texts for the user about a report that cannot be made or written.
void report(const std::string& text)
{
    detail::withMonitor([&](IProgressMonitor& monitor) { monitor.log(text); });
    JOX_LOG(LogLevel::Info, text);
}

// The calendar fields need correcting: months count from 0 and years from 1900, so tm_mon 0 and
// tm_year 125 print as month 01 of 2025. The day comes first.
std::string timestamp()
{
    const LogTime time = LogTime::now();
    char text[96];
    std::snprintf(text, sizeof text, "%02d/%02d/%04d %02d:%02d:%02d.%06d", time.local.tm_mday, time.local.tm_mon + 1,
                  time.local.tm_year + 1900, time.local.tm_hour, time.local.tm_min, time.local.tm_sec,
                  time.millisecond);
    return text;
}

std::uint32_t littleEndian(const std::uint8_t* bytes, std::size_t count)
{
    std::uint32_t value = 0;
    // Runs from the last byte to the first, so bytes 39 30 (hex) give 0x3039 = 12345. The
    // decrement inside the condition lets the unsigned index stop at 0, and a count of 0 returns
    // 0. The result holds 4 bytes, so longer values need their own formatter, as the 6-byte
    // address has.
    for (std::size_t i = count; i-- > 0;)
        value = (value << 8) | bytes[i];
    return value;
}

std::string macText(const std::uint8_t* bytes)
{
    // Six pairs of digits, five colons and the terminating zero make 18.
    char text[18];
    std::snprintf(text, sizeof text, "%02X:%02X:%02X:%02X:%02X:%02X", bytes[0], bytes[1], bytes[2], bytes[3],
                  bytes[4], bytes[5]);
    return text;
}

/// The configuration-extension parameters of the report, in report order.
struct ConfigField {
    const char* name;
    std::uint8_t id;
    // Number of bytes asked from the unit. It must not exceed the 8-byte buffer in
    // appendConfiguration, and has to be 4 for the ServiceId, Ipv4 and Uptime forms and 6 for Mac,
    // whose formatters read fixed widths.
    std::uint8_t bytes;
    enum class Form { Decimal, ServiceId, Ipv4, Mac, Uptime } form;
};

constexpr std::array<ConfigField, 10> configFields{{
    {"VEXO_CONFIG_EXT_ELEMENT_ID", 0, 4, ConfigField::Form::Decimal},
    {"VEXO_CONFIG_EXT_SERVICE_ID", 9, 4, ConfigField::Form::ServiceId},
    {"VEXO_CONFIG_EXT_IP", 1, 4, ConfigField::Form::Ipv4},
    {"VEXO_CONFIG_EXT_IP_MASK", 8, 4, ConfigField::Form::Ipv4},
    {"VEXO_CONFIG_EXT_IP_DHCP", 5, 4, ConfigField::Form::Ipv4},
    {"VEXO_CONFIG_EXT_DHCP_STATE", 4, 1, ConfigField::Form::Decimal},
    {"VEXO_CONFIG_EXT_MAC", 2, 6, ConfigField::Form::Mac},
    {"VEXO_CONFIG_EXT_UDP_PORT", 3, 2, ConfigField::Form::Decimal},
    {"VEXO_CONFIG_EXT_UPTIME", 6, 4, ConfigField::Form::Uptime},
    {"VEXO_CONFIG_EXT_MODULES_COMMUNICATION_MODE", 7, 1, ConfigField::Form::Decimal},
}};

std::string format(const ConfigField& field, const std::uint8_t* bytes)
{
    switch (field.form) {
    case ConfigField::Form::ServiceId: {
        const std::uint32_t id = littleEndian(bytes, 4);
        // Both 0 and 0xFFFFFFFF stand for no service ID and give the same text.
        return id == 0 || id == unassigned ? "0 (not assigned)" : std::to_string(id);
    }
    case ConfigField::Form::Ipv4: return ipv4ToString(bytes);
    case ConfigField::Form::Mac: return macText(bytes);
    case ConfigField::Form::Uptime: return minutesToHoursText(littleEndian(bytes, 4));
    case ConfigField::Form::Decimal: break;
    }
    // Decimal values take their width from the table: a 2-byte field combines two bytes, a 1-byte
    // field uses just the first.
    return std::to_string(littleEndian(bytes, field.bytes));
}

std::string parameterName(std::uint16_t hwType, std::uint8_t id)
{
    const auto names = detail::parameterNames(hwType);
    // The ID is used as an index into the names of this hardware type; one beyond the end gets a
    // placeholder instead of reading past the table.
    return id < names.size() ? std::string(names[id]) : unnamed;
}

} // namespace

std::string padRight(const std::string& text, std::size_t width)
{
    // At least one space follows the text, so columns never run together. With width 8, "12" gets
    // six spaces, while a text of 8 characters gets one and pushes the rest of its line to the
    // right.
    return text.size() >= width ? text + " " : text + std::string(width - text.size(), ' ');
}

std::string calibrationReportFileName(std::uint32_t id)
{
    // An empty name tells the caller that the ID cannot name a report. ID 4711 gives
    // "4711_hw_params.txt".
    if (id == 0 || id == unassigned)
        return {};
    return std::to_string(id) + "_hw_params.txt";
}

std::string calibrationReportsFolder()
{
    // An unset variable and an empty one are treated alike: the result is an empty path, not a
    // folder relative to the current directory.
    const char* root = std::getenv("GDRIVE_LOCAL");
    if (root == nullptr || *root == '\0')
        return {};
    std::string folder = root;
    for (const char* element : {"Lorvenix", "_UPLOAD", "_BIN", "_SETUP", "reports"}) {
        // Adds a separator only where none is present, so the roots "/data" and "/data/" lead to
        // the same folder.
        if (!folder.empty() && folder.back() != '/')
            folder += '/';
        folder += element;
    }
    return folder;
}

CalibrationReport::CalibrationReport(IConnectionManager* manager) : manager_(manager) {}

void CalibrationReport::appendLine(const std::string& text)
{
    text_ += text;
    text_ += '\n';
}

void CalibrationReport::appendField(const std::string& name, const std::string& value)
{
    appendLine(padRight(name + ":", FieldWidth) + value);
}

void CalibrationReport::appendSection(const std::string& title)
{
    appendLine("");
    appendLine(std::string(ruleWidth, '-'));
    appendLine(" " + title);
    appendLine(std::string(ruleWidth, '-'));
}

bool CalibrationReport::build(std::uint32_t elementId)
{
    // Clearing the earlier results first lets the object be used again, and a failed build leaves
    // no text of the previous unit behind. False is returned only without a manager or a connected
    // unit; requests that go unanswered later are noted in the report and still count as a
    // successful build.
    text_.clear();
    serviceId_ = 0;
    hwType_ = 0;
    if (manager_ == nullptr) {
        report("Cannot build calibration report - no connection manager.");
        return false;
    }
    std::shared_ptr<ConnectionEntry> entry;
    if (!manager_->getConnectionEntry(entry, elementId) || !entry) {
        report("Cannot build calibration report - element " + std::to_string(elementId) + " is not connected.");
        return false;
    }
    // Must be set before the parameter sections, which use it to look up names and to choose
    // between signed and unsigned values.
    hwType_ = entry->getHWType();
    appendHead(elementId);
    appendUnit(elementId);
    appendConfiguration(elementId);

    std::shared_ptr<ConnectionEntry> again;
    (void)manager_->getConnectionEntry(again, elementId); // a unit gone since: one channel
    const unsigned channels = again && again->getChannelCount() > 0 ? again->getChannelCount() : 1;
    // A reported count of 0 is also raised to one, so channel 0 is asked in any case. With two
    // channels the order is channel 0 standard, channel 0 high resolution, then the same pair for
    // channel 1.
    for (unsigned channel = 0; channel < channels; ++channel) {
        appendParameters(elementId, static_cast<std::uint8_t>(channel), false);
        appendParameters(elementId, static_cast<std::uint8_t>(channel), true);
    }
    appendLine("");
    appendLine(std::string(ruleWidth, '='));
    appendLine(" END OF REPORT");
    appendLine(std::string(ruleWidth, '='));
    return true;
}

void CalibrationReport::appendHead(std::uint32_t elementId)
{
    appendLine(std::string(ruleWidth, '='));
    appendLine(" Lorvenix calibration report");
    appendLine(std::string(ruleWidth, '='));
    appendField("GENERATED", timestamp());
    appendField("JOX VERSION", VersionKeeper::getVersionText());
    // 0 means that no calibration session is active.
    const std::uint32_t session = readActiveCalibrationId();
    appendField("CALIBRATION SESSION", session != 0 ? "ACTIVE for Vexo ID " + std::to_string(session) : "NOT ACTIVE");
    appendField("REPORTED ELEMENT ID", std::to_string(elementId));
}

void CalibrationReport::appendUnit(std::uint32_t elementId)
{
    appendSection("UNIT");
    std::shared_ptr<ConnectionEntry> entry;
    if (!manager_->getConnectionEntry(entry, elementId) || !entry) {
        appendLine(notReported);
        return;
    }
    const std::uint16_t type = entry->getHWType();
    // The name and description lookups are made only for types up to the highest known one; others
    // get the unknown text, while their number still appears under HW TYPE.
    const bool known = type <= JOXConfigManager::highestHwType;
    appendField("PRODUCT", known ? JOXConfigManager::getUnitName(JOXConfigManager::ownVendorId, type, false, false)
                                 : unknownType);
    appendField("DESCRIPTION",
                known ? JOXConfigManager::getUnitDescription(JOXConfigManager::ownVendorId, type) : unknownType);
    appendField("VENDOR ID", std::to_string(entry->getVendorId()));
    appendField("HW TYPE", std::to_string(type));
    appendField("HW VERSION", std::to_string(entry->getHWVersion()));
    appendField("FIRMWARE VERSION", entry->getVersion().toString());
    appendField("BOOTLOADER STATE", entry->getSWStatus() == 0 ? "YES" : "NO");
    appendField("VEXO IF VERSION", std::to_string(entry->getInterface()));
    appendField("SLOT NUMBER", std::to_string(entry->getSlot()));
    appendField("CONTROLLER ID", std::to_string(entry->getParentId()));
    appendField("VIRTUAL CHANNELS", std::to_string(entry->getChannelCount()));
}

void CalibrationReport::appendConfiguration(std::uint32_t elementId)
{
    appendSection("CONFIGURATION PARAMETERS (VEXO CONFIG EXT)");
    std::shared_ptr<IUnitElement> element;
    std::shared_ptr<IUnitExecutor> executor;
    if (manager_->getElement(element, elementId) && element)
        executor = element->getExecutor();
    // The values are asked one by one; a unit that supplies none of them did
    // not answer the configuration request at all.
    std::array<std::optional<std::string>, configFields.size()> values;
    bool anyValue = false;
    // Without an executor the loop does not run at all, which leads to the same "did not reply"
    // line as a unit that supplies no value.
    for (std::size_t i = 0; executor && i < configFields.size(); ++i) {
        const ConfigField& field = configFields[i];
        // Zeroed afresh for each field, so bytes of the previous value cannot show up in this one.
        std::uint8_t bytes[8] = {};
        if (!executor->getConfigExt(field.id, bytes, field.bytes))
            continue;
        values[i] = format(field, bytes);
        anyValue = true;
        if (field.form == ConfigField::Form::ServiceId) {
            const std::uint32_t id = littleEndian(bytes, 4);
            // Only an assigned ID is kept; otherwise the member stays 0, which opens the way to
            // the session's ID below.
            if (id != 0 && id != unassigned)
                serviceId_ = id;
        }
    }
    if (!anyValue) {
        appendLine("Unit did not reply to the configuration request.");
        return;
    }
    // Once one value has arrived, all fields are listed, with a placeholder for those the unit did
    // not supply.
    for (std::size_t i = 0; i < configFields.size(); ++i)
        appendField(configFields[i].name, values[i] ? *values[i] : notReported);
    // The session's service ID stands in only if the unit reported none and is itself the one
    // being calibrated; otherwise another unit's ID would end up in this report. The line names
    // its source, to set it apart from a value the unit reported.
    if (serviceId_ == 0 && elementId == readActiveCalibrationId()) {
        const std::uint32_t session = readActiveServiceId();
        if (session != 0 && session != unassigned) {
            serviceId_ = session;
            appendField("SERVICE ID (from calibration session)", std::to_string(session));
        }
    }
}

void CalibrationReport::appendParameters(std::uint32_t elementId, std::uint8_t channel, bool wide)
{
    std::shared_ptr<IUnitElement> element;
    std::shared_ptr<HWConfigReply> reply;
    if (manager_->getElement(element, elementId) && element)
        reply = element->readHWConfig(channel, wide);
    std::uint8_t count = 0;
    std::uint8_t signedCount = 0;
    const HWConfigParam* params = reply ? reply->getParams(count) : nullptr;
    const HWConfigParam* signedParams = reply ? reply->getSignedParams(signedCount) : nullptr;
    // Both lists are read below with the same index, so they must exist and be equally long. A
    // reply with no parameters counts as no answer.
    const bool answered = params != nullptr && signedParams != nullptr && count > 0 && signedCount == count;
    // A missing high-resolution answer leaves out the whole section, heading included, whereas a
    // missing standard answer is reported in the text.
    if (wide && !answered)
        return;
    appendSection("HW CONFIG PARAMETERS (EEPROM) - CHANNEL " + std::to_string(channel) +
                  (wide ? " - HIGH RESOLUTION" : " - STANDARD RESOLUTION"));
    if (!answered) {
        appendLine("Unit did not reply to the HW config request.");
        return;
    }
    appendLine(padRight("PARAMETER", nameColumn) + padRight("INDEX", indexColumn) + "VALUE");
    for (std::uint8_t i = 0; i < count; ++i) {
        const std::uint8_t id = params[i].id;
        int value = params[i].value;
        // The signed reading replaces the unsigned one only at standard resolution, and only for
        // parameters not listed as unsigned for this hardware type. High-resolution values are
        // printed as they come from the first list.
        if (!wide && !isUnsignedParam(hwType_, id))
            value = signedParams[i].value;
        appendLine(padRight(parameterName(hwType_, id), nameColumn) + padRight(std::to_string(id), indexColumn) +
                   std::to_string(value));
    }
}

bool CalibrationReport::writeToFile(const std::string& path) const
{
    try {
        const std::filesystem::path parent = std::filesystem::path(path).parent_path();
        // A bare file name has no parent, so there is no folder to create. File system errors
        // thrown in this block are reported and turned into false, so that a failed write does not
        // reach the caller as an exception.
        if (!parent.empty())
            std::filesystem::create_directories(parent);
        return writeFileAtomically(path, text_);
    } catch (const std::exception& e) {
        report(std::string("Cannot write calibration report: ") + e.what());
        return false;
    }
}

} // namespace JOX
