#pragma once

#include <string>

namespace JOX {

/// What the external-controller window asks of its program. Called on the
/// UI thread while the window handles input: implementations copy the
/// arguments and defer the work.
class IControllerApp {
public:
    virtual ~IControllerApp();
    virtual void onModeSelected(int mode) = 0;
    virtual void onLearnDawToggleKey() = 0;
    virtual void onLearnTrimToggleKey() = 0;
    virtual void onClearDawToggleKey() = 0;
    virtual void onClearTrimToggleKey() = 0;
    virtual void onCancelMidiLearn() = 0;
    virtual void onAddMapping() = 0;
    virtual void onRemoveMapping(int row) = 0;
    /// `field` is one of "midiIn", "midiOut", "fromDaw", "toDaw", "protocol".
    virtual void onMappingFieldChanged(int row, const std::string& field, const std::string& value) = 0;
    virtual void onToggleMappingEnabled(int row) = 0;
    virtual void onBack() = 0;
};

} // namespace JOX
