#pragma once
// The default-settings editors of the unit properties panel: a handful of
// drop-downs and switches per model, each bound to one hardware parameter,
// read from channel 0 when a unit is shown and written to every channel of
// the unit, whole, when the user changes one. UI thread only.

#include <cstdint>
#include <functional>
#include <map>
#include <string>

class wxStaticText;
class wxWindow;

namespace JOX {

class IConnectionManager;
class JOXToggleSwitch;

class AbstractHWConfig {
public:
    static constexpr std::uint32_t NoElement = 65530;

    virtual ~AbstractHWConfig() = default;

    /// Detaches: no element, not attached, empty map (subclasses first
    /// disable their controls).
    virtual void reset();
    /// Reads the unit (subclasses), then stores the element and attaches.
    virtual void attach(IConnectionManager* manager, std::uint32_t elementId);
    /// Creates the controls on `parent` and seeds the map with 0 for each of
    /// the editor's parameters.
    virtual void createControls(wxWindow* parent) = 0;
    /// Column 0 the label, column 1 the control of `row`; null elsewhere.
    virtual wxWindow* getControl(int row, int column) = 0;
    virtual int getRowCount() { return 1; }
    /// When attached: takes the controls' state into the map and sends it.
    virtual void apply() = 0;

    void setConnectionManager(IConnectionManager* manager) { manager_ = manager; }
    /// Sends the whole map to every channel (one numbered frame each, the
    /// unit's answers awaited up to a second), then reads the unit again
    /// through `attach`. False when the unit did not take every frame
    /// (`notTaken` says why).
    bool sendConfiguration();
    /// Why the unit did not take the last `sendConfiguration`, for the user;
    /// empty when it took it (or there was no unit to send to).
    const std::string& notTaken() const { return notTaken_; }
    /// The unit answered the last `sendConfiguration` with a refusal (it
    /// keeps its old values), rather than not answering.
    bool unitRefused() const { return unitRefused_; }
    /// The names of the editor's settings, as its labels show them.
    virtual std::string settingNames() const { return {}; }
    /// Restarts the unit through its element.
    void restartUnit();

    bool isAttached() const { return attached_; }
    std::uint32_t elementId() const { return elementId_; }
    const std::map<std::uint8_t, std::int16_t>& parameters() const { return params_; }

protected:
    AbstractHWConfig(std::uint8_t channels, bool wide) : channels_(channels), wide_(wide) {}

    std::map<std::uint8_t, std::int16_t> params_;
    std::uint8_t channels_;
    bool wide_;
    std::uint32_t elementId_ = NoElement;
    IConnectionManager* manager_ = nullptr;
    bool attached_ = false;
    std::string notTaken_;
    bool unitRefused_ = false;
};

/// The "AUTO PARAMETER LINKING" row that several models share: a switch
/// (window id 6069, off) and its label, both with the same help text.
class AutoParameterLinking {
public:
    void createControls(wxWindow* parent);
    void enableControls();
    void disableControls();
    JOXToggleSwitch* linkingSwitch() const { return switch_; }
    wxStaticText* linkingLabel() const { return label_; }

    static const char* const Label;
    static const char* const Help;

protected:
    JOXToggleSwitch* switch_ = nullptr;
    wxStaticText* label_ = nullptr;
};

} // namespace JOX
