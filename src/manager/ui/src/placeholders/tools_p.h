#pragma once
// Stand-ins of the tools the frame's commands open: the plug-in selector,
// the plug-in installer, the external-controller configuration and the UI
// toolkit's platform layer. Each records its calls; the dialogs are real
// modal dialogs that say what they stand for.

#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <wx/dialog.h>

namespace JOX {

struct MappingEntry;

/// A modal dialog that names the tool it stands for, with one OK button.
class PlaceholderDialog : public wxDialog {
public:
    PlaceholderDialog(wxWindow* parent, const std::string& name);
};

/// The external-controller configuration (stand-in): keeps its mode and
/// its mapping rows; a learn runs on a thread of its own until it is
/// stopped or `finishLearning` reports a key.
class HUIConfigController {
public:
    using LearnFinished = std::function<void(const std::string&, const std::string&)>;
    HUIConfigController();
    ~HUIConfigController();
    void load();
    void save();
    void setMode(int mode);
    int mode = 0;
    std::string getDawToggleKeyText() const { return dawKey_; }
    std::string getTrimToggleKeyText() const { return trimKey_; }
    std::vector<MappingEntry> getMappingEntries() const;
    std::vector<std::string> getMidiInPorts() const { return {"Vexo MIDI In"}; }
    std::vector<std::string> getMidiOutPorts() const { return {"Vexo MIDI Out"}; }
    std::vector<std::string> getProtocols() const { return {"HUI", "MC"}; }
    void learnDawToggleKey(LearnFinished finished);
    void learnTrimToggleKey(LearnFinished finished);
    void stopMidiLearn();
    /// Ends a running learn as if a key had been pressed.
    void finishLearning(const std::string& key);
    void clearDawToggleKey();
    void clearTrimToggleKey();
    void addMapping();
    void removeMapping(int row);
    void setMappingField(int row, const std::string& key, const std::string& value);
    void toggleMappingEnabled(int row);
    int saveCount = 0;

private:
    void learn(bool daw, LearnFinished finished);
    std::string dawKey_;
    std::string trimKey_;
    std::vector<std::pair<std::string, bool>> rows_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool learning_ = false;
    std::string learned_;
    std::thread learner_;
};

/// The UI toolkit's platform layer of the outside window library
/// (stand-in). `initializeSlint` fails, as the real layer does, when the
/// rendering back end named in SLINT_BACKEND is not one it has.
class AppView {
public:
    static void initializeSlint();
    static void unregisterSlintPlatform();
};

} // namespace JOX
