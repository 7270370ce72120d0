#pragma once
// The project's AAX test host: loads a bundle with dlopen, records what the
// plug-in describes, creates an effect instance's three objects,
// initialises them with an effect id and a rate, dispatches packets, runs
// the algorithm's init and process on its audio thread and the private-data
// copies and direct-data wake-ups on its timer thread, records the
// automation requests (echoing each set as a host update: source 2 while a
// chunk is restored, else 1), serves chunks, and drives its UI loop by
// hand. Every other call is made on the test's thread (the host's UI
// thread).

#include <aax/host.h>
#include <aax/plugin.h>

#include <os/shared_library.h>

#include <test_support_threads/job_thread.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace vexo::test::aax {

/// <bundle>/Contents/x86_64-linux/<name>.so of a ".aaxplugin" folder.
std::string bundleBinaryPath(const std::string& bundlePath);

/// What a plug-in put into a property map, in order.
using PropertyList = std::vector<std::pair<std::uint32_t, std::int32_t>>;

struct RecordedProcess {
    bool native = false;
    AAX_CProcessProc process = nullptr;
    AAX_CInstanceInitProc init = nullptr;
    std::string moduleFile; // the DSP module's name
    std::string symbol;
    PropertyList properties; // as the map held when the procedure was added
};

struct RecordedField {
    std::string kind; // "audio-in", "audio-out", "buffer-length", "meters", "data-in", "private"
    std::int32_t index = 0;
    std::int32_t size = 0;
    std::vector<std::uint32_t> meters;
};

struct RecordedComponent {
    std::vector<RecordedField> fields;
    std::vector<RecordedProcess> processes;
};

struct RecordedMeter {
    std::uint32_t id = 0;
    std::string name;
    PropertyList properties;
};

struct RecordedEffect {
    std::string id;
    std::vector<std::string> names;
    std::vector<std::uint32_t> categories;
    std::vector<RecordedComponent> components;
    std::map<std::uint32_t, void*> procs; // by procedure-pointer id
    std::vector<RecordedMeter> meters;
};

struct Registration {
    std::vector<RecordedEffect> effects;
    std::string manufacturer;
    std::vector<std::string> packageNames;
    std::uint32_t packageVersion = 0;
};

/// What the host withholds or refuses while a plug-in describes itself.
struct HostRefusals {
    /// Descriptors handed out before the host has no more (-1: no limit).
    int effectDescriptors = -1;
    bool componentDescriptors = true;
    bool componentPropertyMaps = true;
    bool meterPropertyMaps = true;
    /// Every AddProcPtr answers this (0: accepted).
    AAX::Result procPtrResult = AAX_SUCCESS;
    /// The AddEffect call with this index (0: the first) is refused with
    /// AAX_ERROR_INVALID_ARGUMENT and records nothing (-1: none).
    int refusedEffect = -1;
};

struct AssertionReport {
    std::string file;
    std::int32_t line = 0;
    std::string note;
};

/// The registration `describe` (a plug-in's GetEffectDescriptions run in
/// this process) leaves in a recording collection; `refusals` as a host's.
Registration describeInProcess(const std::function<AAX::Result(AAX_ICollection*)>& describe,
                               AAX::Result* result = nullptr, const HostRefusals& refusals = {});

/// A loaded bundle: ACFStartup on open; ACFShutdown and dlclose on
/// destruction.
class AaxModule {
public:
    explicit AaxModule(const std::string& bundleOrFile);
    ~AaxModule();
    AaxModule(const AaxModule&) = delete;
    AaxModule& operator=(const AaxModule&) = delete;

    bool loaded() const { return error_.empty(); }
    const std::string& error() const { return error_; }
    AAX::Result startupResult() const { return startup_; }
    void* symbol(const std::string& name) { return library_.symbol(name); }

    /// ACFRegisterPlugin through a recording collection; the registration
    /// stays with the module.
    AAX::Result registerPlugin(const HostRefusals& refusals = {});
    const Registration& registration() const { return registration_; }
    const RecordedEffect* effect(const std::string& id) const;
    const std::vector<AssertionReport>& assertions() const;

    std::int32_t canUnloadNow();
    /// ACFShutdown now (the destructor skips it then).
    AAX::Result shutdown();

private:
    class Host;
    os::SharedLibrary library_;
    std::unique_ptr<Host> host_;
    Registration registration_;
    std::string error_;
    AAX::Result startup_ = AAX_SUCCESS;
    bool shutDown_ = false;
};

/// One automation request a plug-in sent.
struct AutomationEvent {
    enum Kind { Touch, Set, Release, Current } kind = Touch;
    std::string id;
    double value = 0.0;
};

/// The host's view container.
class TestViewContainer : public AAX_IViewContainer {
public:
    TestViewContainer(std::int32_t type, void* native) : type_(type), native_(native) {}
    std::int32_t GetType() override { return type_; }
    void* GetPtr() override { return native_; }
    AAX::Result GetModifiers(std::uint32_t* modifiers) override;
    AAX::Result SetViewSize(AAX_Point& size) override;
    AAX::Result HandleParameterMouseDown(AAX::CParamID id, std::uint32_t modifiers) override;

    std::uint32_t modifiers = 0;
    /// What SetViewSize answers (0: accepted).
    AAX::Result sizeAnswer = AAX_SUCCESS;
    std::vector<AAX_Point> sizeRequests;
    std::vector<std::pair<std::string, std::uint32_t>> mouseDowns;

private:
    std::int32_t type_;
    void* native_;
};

using vexo::test::JobThread;

struct InstanceOptions {
    std::string effectId;
    float sampleRate = 48000.0f;
    /// The host offers automation (touch, set, release, current value).
    bool automation = true;
    /// The host offers its UI loop.
    bool uiLoop = true;
    /// Stereo channels (else mono) for the algorithm's buffers.
    bool stereo = false;
    /// Create the GUI object too.
    bool gui = true;
};

/// One effect instance: its three objects, its algorithm context and the
/// host's side of it.
class AaxInstance {
public:
    AaxInstance(AaxModule& module, const InstanceOptions& options);
    /// An instance of a registered effect whose procedures live in this
    /// process.
    AaxInstance(const RecordedEffect& effect, const InstanceOptions& options);
    /// Removes the algorithm instance, then uninitialises and deletes the
    /// three objects.
    ~AaxInstance();
    AaxInstance(const AaxInstance&) = delete;
    AaxInstance& operator=(const AaxInstance&) = delete;

    bool ready() const { return error_.empty(); }
    const std::string& error() const { return error_; }
    AAX_IEffectParameters* parameters() const { return parameters_; }
    AAX_IEffectDirectData* directData() const { return directData_; }
    AAX_IEffectGUI* gui() const { return gui_; }

    /// The host's value change of a parameter (source 1), then packets.
    AAX::Result setParameter(const std::string& id, double normalized);
    double parameter(const std::string& id) const;
    std::vector<std::string> parameterIds() const;

    /// GenerateCoefficients; the packets reach the algorithm before its
    /// next process call.
    void dispatchPackets();
    /// One process call of `input` (per channel, same length) on the audio
    /// thread; the output.
    std::vector<std::vector<float>> process(const std::vector<std::vector<float>>& input);
    /// One direct-data wake-up on the timer thread.
    AAX::Result wakeDirectData();
    /// The bytes the algorithm sees in `field` (a data-in or private field).
    std::vector<unsigned char> fieldBytes(std::int32_t field);
    /// Writes private-data bytes as the algorithm would (audio thread).
    void writeField(std::int32_t field, std::uint32_t offset, const void* data, std::uint32_t size);

    /// The chunk as the host saves it: header and data.
    std::optional<std::vector<unsigned char>> saveChunk(AAX::Result* result = nullptr);
    AAX::Result restoreChunk(const std::vector<unsigned char>& chunk);

    const std::vector<AutomationEvent>& automation() const { return events_; }
    void clearAutomation() { events_.clear(); }

    /// Runs the UI loop's due timers once; returns how many ran.
    int pumpUI();
    /// Pumps until `done` holds or `deadline` passes.
    bool pumpUIUntil(const std::function<bool()>& done, std::chrono::milliseconds deadline);

    /// Gives the GUI object a container (null removes it).
    AAX::Result setViewContainer(AAX_IViewContainer* container);
    std::thread::id audioThreadId() const { return audio_.id(); }
    std::thread::id timerThreadId() const { return timer_.id(); }

private:
    class Controller;
    struct Context;
    void createObjects(const RecordedEffect* effect, const InstanceOptions& options);
    void addAlgorithmInstance();

    std::unique_ptr<Controller> controller_;
    std::unique_ptr<Context> context_;
    AAX_IEffectParameters* parameters_ = nullptr;
    AAX_IEffectDirectData* directData_ = nullptr;
    AAX_IEffectGUI* gui_ = nullptr;
    std::vector<AutomationEvent> events_;
    JobThread audio_;
    JobThread timer_;
    std::string error_;
};

} // namespace vexo::test::aax
