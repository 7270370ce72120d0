#pragma once

#include <cstdint>
#include <string>

namespace JOX {

/// One MIDI mapping: a control change driving one plug-in parameter of one
/// unit (configType 1) or a program change opening a saved session
/// (configType 2). A mapping is keyed by its status byte (message type << 4
/// | channel) and its data byte (controller or program number). Plain
/// copyable value; no thread rules of its own.
class JOXMidiConfig {
public:
    static constexpr std::uint32_t noElement = 65530;
    static constexpr std::uint8_t noParameter = 255;
    static constexpr std::uint16_t noGuiIndex = 65535;
    static constexpr std::uint8_t noData = 255;

    static constexpr std::uint32_t typeNone = 0;
    static constexpr std::uint32_t typeParameter = 1;
    static constexpr std::uint32_t typeWorkspace = 2;

    /// Every field at its none value: never valid.
    JOXMidiConfig() = default;
    /// A workspace mapping (configType 2); element and parameter stay none.
    JOXMidiConfig(std::string presetPath, std::uint8_t status, std::uint8_t data, std::uint16_t guiIndex);
    /// Every field given, in declaration order.
    JOXMidiConfig(std::uint32_t elementId, std::uint8_t parameterId, std::string presetPath, int mapping,
                  std::uint32_t configType, std::uint16_t guiIndex, std::uint8_t status, std::uint8_t data);
    /// A parameter mapping (configType 1, mapping 0, no path).
    static JOXMidiConfig parameter(std::uint32_t elementId, std::uint8_t parameterId, std::uint16_t guiIndex,
                                   std::uint8_t status, std::uint8_t data);

    virtual ~JOXMidiConfig() = default;
    JOXMidiConfig(const JOXMidiConfig&) = default;
    JOXMidiConfig& operator=(const JOXMidiConfig&) = default;
    JOXMidiConfig(JOXMidiConfig&&) = default;
    JOXMidiConfig& operator=(JOXMidiConfig&&) = default;

    /// Status 1..254, a row position, a data byte other than 255, and a
    /// complete type: an element and a parameter (type 1) or a non-empty
    /// session path (type 2). Type 0 is never valid.
    virtual bool isValid() const;
    /// The status byte's channel bits (0..15).
    virtual std::uint8_t getChannel() const { return static_cast<std::uint8_t>(status_ & 0x0F); }
    virtual std::uint16_t getGuiIndex() const { return guiIndex_; }
    virtual std::uint8_t getMidiData() const { return data_; }

    std::uint32_t getElementId() const { return elementId_; }
    std::uint8_t getParameterId() const { return parameterId_; }
    std::string getPresetPath() const { return presetPath_; }
    int getMapping() const { return mapping_; }
    std::uint32_t getConfigType() const { return configType_; }
    std::uint8_t getStatus() const { return status_; }
    /// The status byte's message-type bits (status >> 4).
    std::uint8_t getMsgType() const { return static_cast<std::uint8_t>(status_ >> 4); }

    void setElementId(std::uint32_t id) { elementId_ = id; }
    void setGuiIndex(std::uint16_t index) { guiIndex_ = index; }

    /// The one-line description the log uses for a mapping that is dropped:
    /// "MIDI key: <status>, dataType: <data>eventType: <type>, parameterId:
    /// <id>, elementId: <id>, presetPath: <path>, mapping: <n>".
    std::string describe() const;

    bool operator==(const JOXMidiConfig& other) const;

private:
    std::uint32_t elementId_ = noElement;
    std::uint8_t parameterId_ = noParameter;
    std::string presetPath_;
    int mapping_ = 0;
    std::uint32_t configType_ = typeNone;
    std::uint16_t guiIndex_ = noGuiIndex;
    std::uint8_t status_ = 0;
    std::uint8_t data_ = noData;
};

/// A message that hit a mapping: a copy of the mapping plus the message's
/// third byte (meaningful in parameter events only; 255 otherwise).
class JOXMidiEvent : public JOXMidiConfig {
public:
    JOXMidiEvent() = default;
    JOXMidiEvent(const JOXMidiConfig& mapping, std::uint8_t value) : JOXMidiConfig(mapping), value_(value) {}
    ~JOXMidiEvent() override = default;
    JOXMidiEvent(const JOXMidiEvent&) = default;
    JOXMidiEvent& operator=(const JOXMidiEvent&) = default;

    std::uint8_t getValue() const { return value_; }

private:
    std::uint8_t value_ = 255;
};

} // namespace JOX
