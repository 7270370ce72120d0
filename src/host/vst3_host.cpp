/*
 * Keeps a table of VST3 modules named by the configuration, looked up by hardware type and
 * version. discoverPlugins reads the main configuration, turns its module keys into entries that
 * load or share a VstModule, and then applies the configured channel modes to those entries. Each
 * entry with a module owns one reference to it, which releaseModules gives back. The same object
 * is the host application that plug-ins see, handing out its name, messages, attribute lists and
 * the run loop.
 */
#include <host/vst3_host.h>

#include <host/plugin_provider.h>

#include <core/file/config_reader.h>
#include <core/file/file_helpers.h>
#include <core/file/path_manager.h>
#include <core/logger/log.h>

#include <vst3/kit/host_attribute_list.h>
#include <vst3/kit/host_message.h>
#include <vst3/kit/string_convert.h>

#include <cstdio>
#include <cstring>
#include <algorithm>
#include <filesystem>
#include <optional>

namespace Steinberg::Vst {

namespace LogLevel = JOX::LogLevel;

namespace {

// Borrowed, with no reference taken: discoverPlugins sets it and releaseModules sets it back to
// null, so hostContext callers must expect null outside that span.
FUnknown* gHostContext = nullptr;

bool endsWith(const std::string& text, const std::string& suffix)
{
    // The size test comes first because the subtraction would wrap around for a text shorter than
    // the suffix.
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

/// The first item holding `name` and '=' gives the number after its '='
/// (std::stoi: blanks and a sign allowed, trailing text ignored; throws).
std::optional<int> itemValue(const std::vector<std::string>& items, const std::string& name)
{
    for (const std::string& item : items) {
        // The name may stand anywhere in the item, and an item that has it but no '=' is passed
        // over rather than ending the search.
        if (item.find(name) == std::string::npos)
            continue;
        const auto eq = item.find('=');
        if (eq == std::string::npos)
            continue;
        return std::stoi(item.substr(eq + 1));
    }
    return std::nullopt;
}

// A key such as "HWType=14/HWVersion=2/vst3" gives 14 and 2. A missing type becomes 0, which
// addConfiguredModule takes as no entry, while a missing version becomes 1.
void typeAndVersion(const std::string& key, std::uint16_t& hwType, std::uint16_t& hwVersion)
{
    const auto items = JOX::splitString(key, '/');
    hwType = static_cast<std::uint16_t>(itemValue(items, "HWType").value_or(0));
    hwVersion = static_cast<std::uint16_t>(itemValue(items, "HWVersion").value_or(1));
}

std::string normalised(std::string path)
{
    // Each pass drops one character and searches again from the front, so "a///b" becomes "a//b"
    // and then "a/b". The result serves for comparing; entries keep the path as it was given.
    for (const char* pair : {"//", "\\\\"}) {
        std::size_t at = 0;
        while ((at = path.find(pair)) != std::string::npos)
            path.erase(at, 1);
    }
    return path;
}

} // namespace

FUnknown* hostContext()
{
    return gHostContext;
}

// "/p/Foo.vst3/" gives "/p/Foo.vst3/Contents/x86_64-linux/Foo.so". A path whose last part lacks
// the suffix, or consists of nothing else, comes back unchanged and is opened as the library
// itself.
std::string bundleBinaryPath(const std::string& bundlePath)
{
    std::string folder = bundlePath;
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    // Without a slash find_last_of returns npos, and adding 1 wraps to 0, so the whole string is
    // the leaf.
    const std::string leaf = folder.substr(folder.find_last_of('/') + 1);
    const std::string suffix = ".vst3";
    if (leaf.size() <= suffix.size() || !endsWith(leaf, suffix))
        return bundlePath;
    return folder + "/Contents/x86_64-linux/" + leaf.substr(0, leaf.size() - suffix.size()) + ".so";
}

std::string classIdText(const TUID cid)
{
    // Read as unsigned so that bytes from 0x80 up are not sign-extended in the shifts and the hex
    // output.
    const auto* b = reinterpret_cast<const unsigned char*>(cid);
    char text[48];
    // The first three fields are put together low byte first: bytes 01 02 03 04 print as 04030201.
    // The other eight bytes keep their order. The text takes 38 characters and a terminator, which
    // fits the buffer.
    std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                  static_cast<unsigned>(b[0] | b[1] << 8 | b[2] << 16 | static_cast<unsigned>(b[3]) << 24),
                  static_cast<unsigned>(b[4] | b[5] << 8), static_cast<unsigned>(b[6] | b[7] << 8), b[8], b[9],
                  b[10], b[11], b[12], b[13], b[14], b[15]);
    return text;
}

// The tests are case-sensitive and their order decides: a name with both "stereo" and "_16" counts
// as Stereo. A name that matches nothing still yields Mono, so a caller must look at `known` to
// tell that from a real match.
int classModeFromName(const char* name, bool* known)
{
    // The length is bounded because a name that fills the whole field has no terminator.
    const std::string text(name, strnlen(name, PClassInfo::kNameSize));
    if (known != nullptr)
        *known = true;
    if (text.find("stereo") != std::string::npos)
        return PluginMode::Stereo;
    if (text.find("mono") != std::string::npos)
        return PluginMode::Mono;
    if (text.find("_16") != std::string::npos)
        return PluginMode::Multichannel;
    if (known != nullptr)
        *known = false;
    return PluginMode::Mono;
}

// --- VstModule ---------------------------------------------------------------------

VstModule::VstModule(const std::string& path)
    : path_(path), library_(vexo::os::SharedLibrary::open(bundleBinaryPath(path)))
{
    if (!library_.loaded()) {
        JOX_LOG(LogLevel::Error, "Can't load module " << path << ": " << library_.error());
        return;
    }
    // ModuleEntry has to succeed before the factory is asked for. A library that doesn't export it
    // goes straight on to GetPluginFactory, and entered_ stays unset so that the destructor won't
    // call ModuleExit.
    if (auto entry = library_.function<bool(void*)>("ModuleEntry")) {
        if (!entry(library_.nativeHandle())) {
            (void)library_.close();
            return;
        }
        entered_ = true;
    }
    if (auto getFactory = library_.function<IPluginFactory*()>("GetPluginFactory"))
        factory_ = getFactory();
}

VstModule::~VstModule()
{
    // The factory's code lives in the library, so it is released before ModuleExit runs; library_
    // itself is destroyed only after this body.
    if (factory_ != nullptr)
        factory_->release();
    if (library_.loaded() && entered_)
        if (auto exitProc = library_.function<bool()>("ModuleExit"))
            exitProc();
}

// --- VST3Host ----------------------------------------------------------------------

VST3Host::~VST3Host()
{
    setRunLoop(nullptr);
}

void VST3Host::setRunLoop(Linux::IRunLoop* runLoop)
{
    // The new loop gains its reference before the old one loses its own, so passing the loop
    // already held can't destroy it in between.
    if (runLoop != nullptr)
        runLoop->addRef();
    if (runLoop_ != nullptr)
        runLoop_->release();
    runLoop_ = runLoop;
}

tresult PLUGIN_API VST3Host::queryInterface(const TUID iid, void** obj)
{
    if (queryAs<IHostApplication>(this, iid, obj))
        return kResultOk;
    // The run loop is a separate object, so the reference is counted on it and not on the host.
    // With none set, the request falls through to the base class.
    if (runLoop_ != nullptr && iidEqual(iid, Linux::IRunLoop::iid)) {
        runLoop_->addRef();
        *obj = runLoop_;
        return kResultOk;
    }
    return FObject::queryInterface(iid, obj);
}

tresult PLUGIN_API VST3Host::getName(String128 name)
{
    StringConvert::copy(u"VST3Host", name, 128);
    return kResultOk;
}

// Both ids must name the same interface, either IMessage or IAttributeList; other pairs leave *obj
// null and return kResultFalse.
tresult PLUGIN_API VST3Host::createInstance(TUID cid, TUID iid, void** obj)
{
    if (obj == nullptr)
        return kInvalidArgument;
    *obj = nullptr;
    FObject* made = nullptr;
    if (iidEqual(cid, IMessage::iid) && iidEqual(iid, IMessage::iid))
        made = new HostMessage;
    else if (iidEqual(cid, IAttributeList::iid) && iidEqual(iid, IAttributeList::iid))
        made = new HostAttributeList;
    if (made == nullptr)
        return kResultFalse;
    const tresult result = made->queryInterface(iid, obj);
    // Gives up the creation reference: on success the caller's own from queryInterface keeps the
    // object alive, on failure the object ends here.
    made->release();
    return result == kResultOk ? kResultOk : kResultFalse;
}

bool VST3Host::insideFolder(const std::string& vst3Folder, const std::string& path)
{
    namespace fs = std::filesystem;
    std::error_code error;
    // weakly_canonical resolves links in the part of the path that exists and accepts a missing
    // rest. An error counts as outside.
    const fs::path folder = fs::weakly_canonical(vst3Folder, error);
    if (error)
        return false;
    const fs::path target = fs::weakly_canonical(path, error);
    if (error)
        return false;
    // The comparison goes by path component, not by character, so "/a/vst3x/P" is not inside
    // "/a/vst3". The target must also go on past the folder, which rules out the folder itself.
    const auto mismatch = std::mismatch(folder.begin(), folder.end(), target.begin(), target.end());
    return mismatch.first == folder.end() && mismatch.second != target.end();
}

void VST3Host::discoverPlugins()
{
    if (discovered_)
        return;
    discovered_ = true;
    // Set before any module is loaded, so hostContext already answers while they load.
    gHostContext = static_cast<IHostApplication*>(this);
    addEntriesFrom(JOX::ConfigReader::getInstance()->getAllKeys(JOX::ConfigSource::Main));
}

void VST3Host::addEntriesFrom(const std::map<std::string, std::string>& keys)
{
    // Modes can only be written to entries that exist, hence two passes over the keys. A
    // "vst3Type" key does not end in "vst3", so the first pass leaves it alone.
    for (const auto& [key, value] : keys)
        if (endsWith(key, "vst3") || endsWith(key, "vst3OSX"))
            addConfiguredModule(key, value);
    for (const auto& [key, value] : keys)
        if (endsWith(key, "vst3Type"))
            applyConfiguredType(key, value);
}

void VST3Host::addConfiguredModule(const std::string& key, const std::string& value)
{
    std::uint16_t hwType = 0;
    std::uint16_t hwVersion = 0;
    typeAndVersion(key, hwType, hwVersion);
    if (hwType == 0)
        return;
    JOX_LOG(LogLevel::Info, "Found entry, HWType: " << hwType << ", HWVersion: " << hwVersion
                                                    << ", vst3 path: " << value);
    const auto* paths = JOX::PathManager::getInstance();
    const std::string path = paths->getPath("vst3/" + value);
    const std::string folder = paths->getPath("vst3");
    // The library the module opens, with every link on its way resolved, is
    // what must lie inside: a link inside a bundle (its Contents, its
    // library) can lead out as well as the bundle's own name can.
    if (!insideFolder(folder, path) || !insideFolder(folder, bundleBinaryPath(path))) {
        JOX_LOG(LogLevel::Warning, "Module path " << value << " leaves the vst3 folder; it is not loaded.");
        return;
    }
    // A path that doesn't exist makes no entry. The null module tells createEntry to share or load
    // one, and the mode stays NotChosen unless a type key sets it.
    if (JOX::fileExists(path))
        createEntry({hwType, hwVersion, path, nullptr, PluginMode::NotChosen});
}

void VST3Host::applyConfiguredType(const std::string& key, const std::string& value)
{
    std::uint16_t hwType = 0;
    std::uint16_t hwVersion = 0;
    typeAndVersion(key, hwType, hwVersion);
    int mode = -1;
    if (value == "mono")
        mode = PluginMode::Mono;
    else if (value == "stereo")
        mode = PluginMode::Stereo;
    else if (value == "multi")
        mode = PluginMode::Multichannel;
    // An unknown word leaves the entries as they were.
    if (mode < 0)
        return;
    // Both numbers must match exactly; a type key without a version therefore reaches version 1
    // entries only.
    for (HostEntry& entry : entries_)
        if (entry.hwType == hwType && entry.hwVersion == hwVersion)
            entry.vst3Type = mode;
}

// A module passed in comes with a reference that the entry takes over; if the entry is refused,
// that reference stays with the caller.
bool VST3Host::createEntry(HostEntry entry)
{
    // Duplicates are judged by exact spelling. A path that differs only in doubled slashes gets
    // past this test and then shares the module through findModuleByPath.
    for (const HostEntry& existing : entries_)
        if (existing.path == entry.path) {
            JOX_LOG(LogLevel::Info, "Entry already exist: " << entry.path);
            return false;
        }
    if (entry.module == nullptr) {
        if (VstModule* shared = findModuleByPath(entry.path)) {
            // One file, one load: the entries share the module, each with a
            // reference of its own.
            shared->addRef();
            entry.module = shared;
        } else {
            JOX_LOG(LogLevel::Info, "Module is not given, creating... path=" << entry.path);
            // The creation reference becomes the entry's own. The entry is stored even if loading
            // failed, so hasEntry can be true for a module that is not valid.
            entry.module = new VstModule(entry.path);
            JOX_LOG(LogLevel::Info, "createEntry: new VstModule for " << entry.path << " isValid="
                                                                       << (entry.module->isValid() ? 1 : 0)
                                                                       << " factory=" << entry.module->factory());
        }
    }
    entries_.push_back(std::move(entry));
    return true;
}

VstModule* VST3Host::findModuleByPath(const std::string& path) const
{
    const std::string wanted = normalised(path);
    for (const HostEntry& entry : entries_)
        if (normalised(entry.path) == wanted) {
            JOX_LOG(LogLevel::Debug, "Entry for : " << path << " found.");
            return entry.module;
        }
    JOX_LOG(LogLevel::Debug, "Entry not found for: " << path);
    return nullptr;
}

// Version 0xFFFF matches any version, and the earliest added entry wins. `out` is left untouched
// when nothing matches.
bool VST3Host::findEntry(std::uint16_t hwType, std::uint16_t hwVersion, HostEntry& out) const
{
    for (const HostEntry& entry : entries_)
        if (entry.hwType == hwType && (hwVersion == 0xFFFF || entry.hwVersion == hwVersion)) {
            out = entry;
            return true;
        }
    return false;
}

VstModule* VST3Host::getModule(std::uint16_t hwType, std::uint16_t hwVersion) const
{
    HostEntry entry;
    if (!findEntry(hwType, hwVersion, entry)) {
        JOX_LOG(LogLevel::Warning, "Entry not found for hwType: " << hwType << ", version: " << hwVersion);
        return nullptr;
    }
    // No reference is added, so a caller that keeps the module beyond releaseModules needs one of
    // its own.
    return entry.module;
}

int VST3Host::getVst3Type(std::uint16_t hwType, std::uint16_t hwVersion) const
{
    HostEntry entry;
    if (!findEntry(hwType, hwVersion, entry)) {
        JOX_LOG(LogLevel::Warning, "Entry not found for hwType: " << hwType << ", version: " << hwVersion);
        return PluginMode::NotChosen;
    }
    // This too can be NotChosen, when no type key applied to the entry; only the warning above
    // tells the two cases apart.
    return entry.vst3Type;
}

bool VST3Host::hasEntry(std::uint16_t hwType, std::uint16_t hwVersion) const
{
    HostEntry entry;
    return findEntry(hwType, hwVersion, entry);
}

void VST3Host::releaseModules()
{
    // One release per entry matches the one reference each holds, so a shared module goes only
    // with its last holder. Clearing discovered_ lets discoverPlugins read the configuration
    // again.
    for (HostEntry& entry : entries_)
        if (entry.module != nullptr)
            entry.module->release();
    entries_.clear();
    gHostContext = nullptr;
    discovered_ = false;
}

} // namespace Steinberg::Vst
