#pragma once
// Session files (".joxp"): the units of a workspace with the state of the
// plug-in that stands for each, the window geometry and the session's
// switches. The manage page opens, creates, saves and closes them; the
// plug-in manager reads and writes the device chunks' states.

#include <host/plugin_stream.h>

#include <array>
#include <cstdint>
#include <span>
#include <map>
#include <string>
#include <vector>

namespace JOX {

class SessionFile;

/// The identity and window of one device in a session (48 bytes on file).
struct SessionElement {
    std::uint32_t elementId = 0;
    /// 249 the whole unit; 250 and above: not set.
    std::uint8_t channel = 249;
    std::uint16_t vendorId = 0;
    std::uint8_t slot = 0;
    /// The plug-in type in use (0 mono, 1 stereo, 5 multichannel); 255 not set.
    std::uint32_t pluginMode = 255;
    std::uint16_t hardwareType = 0;
    std::uint16_t hardwareVersion = 0;
    std::uint32_t pairFirstId = 65530;
    std::uint32_t pairSecondId = 65530;
    /// 1 when the plug-in window was detached when saved.
    std::uint32_t detached = 0;
    std::int32_t x = -1;
    std::int32_t y = -1;
    std::int32_t width = -1;
    std::int32_t height = -1;

    static constexpr std::size_t encodedSize = 48;
    std::array<std::uint8_t, encodedSize> encode() const;
    static SessionElement decode(const std::uint8_t* bytes);
    bool operator==(const SessionElement&) const = default;
};

/// One session file held in memory: the header fields, the chunk list
/// (each chunk's stream owned by the list) and the path. The file is read
/// whole when opened and written whole (a temporary file renamed over it)
/// on every save, so a failed save leaves the previous file as it was.
/// UI thread only; no lock.
class SessionManager {
public:
    static constexpr std::size_t headerSize = 200;
    static constexpr std::size_t chunkHeaderSize = 200;
    static constexpr std::uint32_t currentVersion = 2;
    static constexpr std::uint32_t noElement = 65530;
    /// Larger files are not read (a session of 64 units with 100 KB states
    /// is about 6.4 MB).
    static constexpr std::uint64_t maxFileSize = 1ull << 30;

    // Header fields: the manage page writes the four switches directly.
    std::uint32_t ifVer = currentVersion;
    std::int32_t posX = -1;
    std::int32_t posY = -1;
    std::int32_t sizeX = -1;
    std::int32_t sizeY = -1;
    std::uint32_t selectedId = noElement;
    std::uint8_t autoAdd = 1;
    std::uint8_t autoConnect = 1;
    std::uint8_t downloadMode = 1;
    std::uint8_t autoShow = 1;

    SessionManager() = default;
    virtual ~SessionManager();
    SessionManager(const SessionManager&) = delete;
    SessionManager& operator=(const SessionManager&) = delete;

    /// False when the file is missing or fails the check; otherwise opens it.
    virtual bool loadSession(const std::string& path);
    /// The stream of a device's chunk, made (empty, with a new record) when
    /// the session does not hold it. Null when no session is open. The list
    /// keeps its reference: callers do not release it.
    virtual PluginStream* getChunkStream(std::int32_t elementId, std::uint8_t channel, std::uint16_t vendorId,
                                         std::uint8_t slot, std::uint16_t hardwareType, std::uint16_t hardwareVersion,
                                         std::int32_t* found, std::string* message, SessionElement* record,
                                         bool forSaving);
    /// A new session file holding the header alone (the switches as they are).
    virtual bool createSession(const std::string& path, bool overwrite);
    /// Rewrites the open file whole; true (nothing written) when none is
    /// open, false when the file could not be written (the old one stays).
    virtual bool saveSession();
    /// Writes the session to `path` and keeps it as the open file. On
    /// failure the previous path stays open and false is returned.
    virtual bool saveSessionAs(const std::string& path);
    virtual bool closeSession();
    virtual bool hasChunk(const SessionElement& record) const;
    virtual bool setHeaderGeometry(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                                   std::uint32_t selected);
    /// False when any of the four values is -1.
    virtual bool getHeaderGeometry(std::int32_t* x, std::int32_t* y, std::int32_t* width, std::int32_t* height,
                                   std::uint32_t* selected) const;
    /// 0 equal, -1 when a stream is missing or the lengths differ, else the
    /// sign of the first differing byte (current against saved).
    virtual std::int32_t compareStreams(const PluginStream* saved, const PluginStream* current) const;
    virtual std::int32_t compareChunkState(std::int32_t elementId, std::uint8_t channel, std::uint16_t vendorId,
                                           std::uint8_t slot, const PluginStream* current) const;
    /// `compareChunkState` with the values of `ignored` left out of both
    /// states' parameter tables (`withoutStateValues`).
    std::int32_t compareChunkStateWithout(std::int32_t elementId, std::uint8_t channel, std::uint16_t vendorId,
                                          std::uint8_t slot, const PluginStream* current,
                                          std::span<const std::uint32_t> ignored) const;
    virtual bool setPluginMode(std::int32_t elementId, std::uint8_t channel, std::uint16_t vendorId,
                               std::uint32_t mode);
    virtual bool setStereoPair(std::int32_t elementId, std::uint8_t channel, std::uint16_t vendorId,
                               std::uint32_t firstId, std::uint32_t secondId);
    virtual bool setChunkGeometry(std::int32_t elementId, std::uint8_t channel, std::uint16_t vendorId, std::int32_t x,
                                  std::int32_t y, std::int32_t width, std::int32_t height);
    virtual void clearChunkGeometry(std::int32_t elementId, std::uint8_t channel, std::uint16_t vendorId);
    virtual bool getChunkGeometry(std::int32_t elementId, std::uint8_t channel, std::uint16_t vendorId,
                                  std::int32_t* x, std::int32_t* y, std::int32_t* width, std::int32_t* height,
                                  bool* complete) const;
    virtual std::string getSessionPath() const { return path_; }
    /// Element id to unit name, one entry per id; with `onePerPair` only the
    /// first-listed member of a stereo pair.
    virtual std::map<std::int32_t, std::string> getDevices(bool onePerPair) const;
    virtual bool getDeviceInfo(std::int32_t elementId, std::uint8_t* channel, std::uint16_t* vendorId,
                               std::uint8_t* slot, std::uint16_t* hardwareType,
                               std::uint16_t* hardwareVersion) const;
    virtual bool openSession(const std::string& path);

    /// Whether `path` names a readable file of at least a header's size.
    bool checkSession(const std::string& path) const;
    bool hasChunk(std::int32_t elementId, std::uint8_t channel, std::uint16_t vendorId) const;
    bool findChunk(std::int32_t elementId, std::uint8_t channel, std::uint16_t vendorId, std::uint8_t slot,
                   std::string* message, SessionElement* out) const;
    /// Drops every chunk of the element (with its state).
    void removeChunks(std::int32_t elementId);
    /// The other member of the element's stereo pair; 65530 when none.
    std::uint32_t partnerOf(std::int32_t elementId) const;
    bool isOpen() const { return open_; }
    /// Why the last load was refused ("the file is too small for a
    /// session ..."); empty after one that worked.
    const std::string& lastLoadError() const { return loadError_; }
    /// The devices whose chunk the last open read in part and dropped (their
    /// state ran past the end of the file).
    const std::vector<SessionElement>& droppedChunks() const { return droppedChunks_; }
    /// Why the last save failed, in the system's words ("Is a directory");
    /// empty after a save that worked.
    const std::string& lastSaveError() const { return lastSaveError_; }
    /// A chunk was added or removed since the file was read or written:
    /// the file no longer lists the session's devices.
    bool devicesChangedSinceFile() const { return devicesChanged_; }
    /// The records in list order.
    std::vector<SessionElement> elements() const;
    /// The whole file as a save writes it.
    std::string encode() const;

private:
    struct Chunk {
        SessionElement record;
        PluginStream* stream = nullptr; // one reference, the list's
    };

    /// Why `path` is no session file to read; empty when it is one.
    std::string checkFailure(const std::string& path) const;
    std::string encodeHeader() const;
    void decodeHeader(const std::uint8_t* bytes);
    /// Reads the chunks after the header; false when a chunk header is cut.
    bool readChunks(const SessionFile& file);
    /// Drops the chunks of the record's identity (a later one wins).
    void dropChunks(const SessionElement& record);
    void releaseChunks();
    Chunk* firstChunk(std::int32_t elementId, std::uint8_t channel, std::uint16_t vendorId);
    const Chunk* firstChunk(std::int32_t elementId, std::uint8_t channel, std::uint16_t vendorId) const;

    std::vector<Chunk> chunks_;
    std::string path_;
    bool open_ = false;
    bool devicesChanged_ = false;
    std::string lastSaveError_;
    std::string loadError_;
    std::vector<SessionElement> droppedChunks_;
};

} // namespace JOX
