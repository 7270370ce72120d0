#pragma once
// The host side of the units' own VST3 plug-ins outside a DAW: which module
// serves which hardware type (from the main configuration), the loaded
// modules, the host application the plug-ins talk to, and the factory scan
// that makes a plug-in instance of the wanted mode.

#include <os/shared_library.h>

#include <vst3/ihost_application.h>
#include <vst3/iplugin_factory.h>
#include <vst3/irun_loop.h>
#include <vst3/kit/fobject.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace Steinberg::Vst {

class PluginProvider;

/// Plug-in modes: which class of a module stands for a unit.
namespace PluginMode {
inline constexpr int Mono = 0;
inline constexpr int Stereo = 1;
inline constexpr int Multichannel = 5;
inline constexpr int NotChosen = 255;
} // namespace PluginMode

/// The shared object inside a bundle: <bundle>/Contents/x86_64-linux/<stem>.so
/// where <stem> is the bundle folder's name without ".vst3". Any other path
/// is answered as it stands.
std::string bundleBinaryPath(const std::string& bundlePath);

/// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" of a class id read in COM GUID
/// order (the first three groups little-endian).
std::string classIdText(const TUID cid);

/// A class's mode from its name: "stereo" 1, else "mono" 0, else "_16" 5,
/// else 0 (case-sensitive substrings). `known` is false for the last case.
int classModeFromName(const char* name, bool* known = nullptr);

/// One loaded module: ModuleEntry on load, its factory, ModuleExit before
/// the unload. Reference-counted; the last release unloads it.
class VstModule : public FObject {
public:
    /// Loads the bundle (or shared object) at `path`; check isValid().
    explicit VstModule(const std::string& path);
    ~VstModule() override;

    bool isValid() const { return library_.loaded() && factory_ != nullptr; }
    bool isLoaded() const { return library_.loaded(); }
    IPluginFactory* factory() const { return factory_; }
    const std::string& path() const { return path_; }

private:
    std::string path_;
    vexo::os::SharedLibrary library_;
    IPluginFactory* factory_ = nullptr;
    bool entered_ = false;
};

/// One configured module.
struct HostEntry {
    std::uint16_t hwType = 0;
    std::uint16_t hwVersion = 0;
    std::string path;
    VstModule* module = nullptr; // one reference, the entry's
    int vst3Type = PluginMode::NotChosen;
};

/// The process's host context (the discovering host), handed to every
/// plug-in's initialize; null before discovery and after the release.
FUnknown* hostContext();

/// Finds the modules named in the main configuration, loads them once and
/// creates plug-in instances. UI thread only.
class VST3Host : public FObject, public IHostApplication {
public:
    VST3Host() = default;
    /// Frees the entries without releasing their modules (releaseModules does).
    ~VST3Host() override;

    /// The program's UI loop, offered to the plug-ins with the host context
    /// (as Linux hosts do): their controllers run their timers on it, so
    /// every call they make comes on the UI thread. Held with one reference;
    /// null takes it away. Set before plug-ins are created.
    void setRunLoop(Linux::IRunLoop* runLoop);

    /// IHostApplication, and the run loop when one was set.
    tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override;
    uint32 PLUGIN_API addRef() override { return FObject::addRef(); }
    uint32 PLUGIN_API release() override { return FObject::release(); }

    /// "VST3Host".
    tresult PLUGIN_API getName(String128 name) override;
    /// Messages and attribute lists; anything else kResultFalse and null.
    tresult PLUGIN_API createInstance(TUID cid, TUID iid, void** obj) override;

    /// Builds the entries from the main configuration once (again only after
    /// releaseModules). Throws the decimal conversion's exceptions for a
    /// hardware type or version that is no number.
    void discoverPlugins();
    /// The two passes of the discovery over configuration keys as
    /// ConfigReader::getAllKeys lists them: module keys (ending "vst3" or
    /// "vst3OSX"), then the "vst3Type" keys.
    void addEntriesFrom(const std::map<std::string, std::string>& keys);
    /// Adds an entry, loading its module unless the path already has one.
    /// False when an entry of the same path exists.
    bool createEntry(HostEntry entry);
    VstModule* findModuleByPath(const std::string& path) const;
    /// 0xFFFF as the version matches any version.
    bool findEntry(std::uint16_t hwType, std::uint16_t hwVersion, HostEntry& out) const;
    VstModule* getModule(std::uint16_t hwType, std::uint16_t hwVersion) const;
    int getVst3Type(std::uint16_t hwType, std::uint16_t hwVersion) const;
    bool hasEntry(std::uint16_t hwType, std::uint16_t hwVersion) const;
    /// A set-up provider (one reference, the caller's) or null.
    virtual PluginProvider* createPlugin(std::uint16_t hwType, std::uint16_t hwVersion, int mode);
    PluginProvider* scanFactory(VstModule* module, int mode, std::uint16_t hwType, std::uint16_t hwVersion);
    /// Releases every entry's module, clears the entries, the context and
    /// the discovered flag.
    virtual void releaseModules();

    const std::vector<HostEntry>& entries() const { return entries_; }
    bool discovered() const { return discovered_; }

    /// Only names inside `vst3Folder` are accepted: a configured value that
    /// leaves it ("..", an absolute path, a link out) would run any code.
    /// Both sides are compared with their links resolved; a configured
    /// module passes only when its bundle and the library inside it
    /// (`bundleBinaryPath`) both do.
    static bool insideFolder(const std::string& vst3Folder, const std::string& path);

private:
    void addConfiguredModule(const std::string& key, const std::string& value);
    void applyConfiguredType(const std::string& key, const std::string& value);

    std::vector<HostEntry> entries_;
    bool discovered_ = false;
    Linux::IRunLoop* runLoop_ = nullptr;
};

} // namespace Steinberg::Vst
