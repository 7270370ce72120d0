// The once-a-second hook of the main-thread updater: the editor's preset
// state and the pick-up of presets the manager hands over for a unit under
// calibration.

#include <plugin_controller/default_plugin_controller.h>

#include <plugin_controller/calibration_presets.h>

#include <core/file/calibration_state_files.h>
#include <core/file/file_helpers.h>
#include <core/file/path_manager.h>
#include <core/logger/log.h>
#include <os/iclock.h>
#include <plugin_link/connect_plugin_master.h>
#include <plugin_presets/presets_manager.h>

#include <chrono>
#include <exception>
#include <filesystem>
#include <system_error>

namespace JOX {

namespace {

constexpr std::int64_t ActiveCheckNs = 1'000'000'000;
constexpr std::int64_t IdleCheckNs = 5'000'000'000;

std::int64_t nanosecondsOf(vexo::os::IClock& clock)
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(clock.now().time_since_epoch()).count();
}

} // namespace

void DefaultPluginController::onSecondTick()
{
    // The handler keeps a std::exception from reaching the caller, but one thrown by the calls
    // before checkCalibrationPresets() skips that check for this tick.
    try {
        IParamContainer* container = _paramContainer.get();
        _masterEntry.sendPresetState(container, _presetsManager.get(), _notifyManager);
        if (_guiReady) {
            _masterEntry.updateUndoRedoState(container, _presetsManager.get(), _notifyManager, true);
            // The flag is cleared only after the update has returned. If updateUndoRedoState
            // throws, it stays set and the next tick tries again.
            _guiReady = false;
        }
        checkCalibrationPresets();
    } catch (const std::exception& e) {
        JOX_LOG(LogLevel::Error, "Exception: " << e.what());
    }
}

// Works in two stages: it first settles whether a calibration concerns one of this instance's
// links, then loads and deletes the matching files in the folder. While the calibration stays
// active the first stage is skipped and the id taken at the start is kept, until a check reads 0.
void DefaultPluginController::checkCalibrationPresets()
{
    try {
        const std::int64_t now = nanosecondsOf(_controllerClock);
        const std::int64_t interval = _calibrationActive ? ActiveCheckNs : IdleCheckNs;
        // The interval must be exceeded, not just reached: idle with the last check at 10 s, a
        // tick at exactly 15 s returns and one at 16 s goes on.
        if (now <= _lastCalibrationCheck + interval)
            return;
        _lastCalibrationCheck = now;

        if (readActiveCalibrationId() == 0) {
            _calibrationActive = false;
            _calibrationUnitId = 0;
            return;
        }
        if (!_calibrationActive) {
            const std::uint32_t id = readActiveCalibrationId();
            if (id == 0)
                return;
            bool ours = false;
            // Both bounds are needed, because the master count and the vector's size are separate
            // values. Empty slots are passed over.
            for (std::uint32_t index = 0; index < _numberOfMasters && index < _pluginMasters.size(); ++index)
                ours = ours || (_pluginMasters[index] && _pluginMasters[index]->getConnectionId() == id);
            if (!ours)
                return;
            _calibrationActive = true;
            _calibrationUnitId = id;
        }

        const std::filesystem::path folder = PathManager::getInstance()->getPath("calibration/presets");
        std::error_code error;
        if (!std::filesystem::is_directory(folder, error))
            return;
        // The error_code covers only the opening of the folder. A failure while advancing throws
        // and ends in the handler below.
        for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
            if (entry.path().extension() != ".preset")
                continue;
            // A file that is not a hand-over (or a folder so named) is left alone.
            std::error_code sizeError;
            const auto size = entry.file_size(sizeError);
            if (sizeError || size > MaxCalibrationPresetFileSize)
                continue;
            std::string text;
            if (!readFile(entry.path().string(), text))
                continue;
            CalibrationPreset preset;
            // Category and name come from the file's text, so both are checked before they are
            // handed on. A file for another unit stays in the folder.
            if (!parseCalibrationPreset(text, preset) || preset.unitId != _calibrationUnitId ||
                !isSafePresetPathPart(preset.category) || !isSafePresetPathPart(preset.name))
                continue;
            JOX_LOG(LogLevel::Info,
                    "Calibration preset load: category=" << preset.category << ", name=" << preset.name);
            setCurrentPreset(preset.name, preset.category);
            std::error_code removeError;
            // Deleting the file keeps the next check from loading it again. If the deletion fails,
            // the error is dropped and the file is picked up once more.
            std::filesystem::remove(entry.path(), removeError);
        }
    } catch (const std::exception& e) {
        JOX_LOG(LogLevel::Error, "checkCalibrationPresets exception: " << e.what());
    }
}

} // namespace JOX
