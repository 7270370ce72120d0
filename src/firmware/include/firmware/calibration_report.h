#pragma once

#include <unit/config_ext_texts.h>

#include <cstdint>
#include <string>

namespace JOX {

class IConnectionManager;

/// The plain-text calibration report of one unit: who it is (product,
/// versions, slot, channels), its network configuration as the unit reports
/// it, and every hardware parameter stored in its EEPROM, per channel, in
/// standard and high resolution, each with its name.
///
/// Made on the caller's stack for one report: construct, `build`,
/// `writeToFile`. `build` asks the unit through the connection manager and
/// blocks for as long as the manager waits for the unit's answers. Not
/// shared; no lock. Lines end with a line feed.
class CalibrationReport {
public:
    /// `manager` is not owned and may be null.
    explicit CalibrationReport(IConnectionManager* manager);

    /// Rebuilds the whole text for the unit. False, with an empty text and a
    /// message on the progress monitor (when published) and in the program
    /// log, when there is no connection manager or the unit is not
    /// connected. What the unit does not answer is written into the report.
    bool build(std::uint32_t elementId);

    /// Writes the text to `path`, creating missing folders; the file is
    /// replaced atomically, and false is answered when anything failed (the
    /// old file is kept then).
    [[nodiscard]] bool writeToFile(const std::string& path) const;

    const std::string& text() const { return text_; }
    /// The unit's SERVICE ID, or the calibration session's; 0 when none.
    std::uint32_t serviceId() const { return serviceId_; }
    std::uint16_t hwType() const { return hwType_; }

    /// Width of the name column of a field line.
    static constexpr std::size_t FieldWidth = 42;

private:
    void appendLine(const std::string& text);
    void appendField(const std::string& name, const std::string& value);
    void appendSection(const std::string& title);
    void appendHead(std::uint32_t elementId);
    void appendUnit(std::uint32_t elementId);
    void appendConfiguration(std::uint32_t elementId);
    void appendParameters(std::uint32_t elementId, std::uint8_t channel, bool wide);

    IConnectionManager* manager_;
    std::uint32_t serviceId_ = 0;
    std::uint16_t hwType_ = 0;
    std::string text_;
};

/// The report file name of a SERVICE ID: the digits and "_hw_params.txt";
/// empty for 0 and 0xFFFFFFFF.
std::string calibrationReportFileName(std::uint32_t id);

/// The reports folder: $GDRIVE_LOCAL followed by Lorvenix, _UPLOAD, _BIN,
/// _SETUP and reports, each joined with '/' unless the path so far is empty
/// or already ends in '/'. Empty when GDRIVE_LOCAL is not set or empty.
/// Neither created nor checked.
std::string calibrationReportsFolder();

/// `text` followed by blanks up to `width`; one blank when it is as long or
/// longer.
std::string padRight(const std::string& text, std::size_t width);

} // namespace JOX
