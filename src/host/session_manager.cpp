/*
 * Reads a session file into chunks held in memory, lends their streams to callers, and writes
 * header and chunks back as one file. loadSession() checks the file first; opening then closes an
 * earlier session, decodes the header and reads chunk after chunk until the end or the first
 * damaged one. getChunkStream() needs an open session and adds a chunk where it finds none. Each
 * chunk owns one reference to its stream, so code that removes chunks has to release it. Saving
 * encodes the whole session in memory before the file is touched.
 */
#include <host/session_manager.h>

#include <core/file/file_helpers.h>
#include <core/jox_config_manager.h>
#include <core/logger/log.h>
#include <core/logger/scope_logger.h>

#include <algorithm>
#include <cstring>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <set>
#include <unistd.h>

namespace JOX {

namespace {

constexpr std::uint16_t chunkTag = 2;

// Works by shifts, so the bytes come out alike on any machine: the 16-bit value 0x0102 is written
// as 02 01. A negative number is widened with its sign first, so a 32-bit -1 becomes four ff
// bytes.
template <typename T>
void putLittleEndian(std::uint8_t* at, T value)
{
    for (std::size_t i = 0; i < sizeof(T); ++i)
        at[i] = static_cast<std::uint8_t>(static_cast<std::uint64_t>(value) >> (8 * i));
}

// The reverse of putLittleEndian(). The final cast restores the sign: four ff bytes read as a
// 32-bit signed value give -1.
template <typename T>
T get(const std::uint8_t* at)
{
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i)
        value |= static_cast<std::uint64_t>(at[i]) << (8 * i);
    return static_cast<T>(value);
}

} // namespace

/// A session file read in place: headers and states go straight from the
/// file into their buffers, so a session of many large states is copied
/// once and never held twice.
class SessionFile {
public:
    // The size stays 0 when the path is not a regular file or can't be examined, and readChunks()
    // then finds nothing to walk through.
    explicit SessionFile(const std::string& path) : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC))
    {
        struct stat status {};
        if (fd_ >= 0 && ::fstat(fd_, &status) == 0 && S_ISREG(status.st_mode))
            size_ = static_cast<std::uint64_t>(status.st_size);
    }
    ~SessionFile()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    // A copy would close the same descriptor a second time.
    SessionFile(const SessionFile&) = delete;
    SessionFile& operator=(const SessionFile&) = delete;

    bool usable() const { return fd_ >= 0; }
    std::uint64_t size() const { return size_; }
    /// Exactly `n` bytes at `at`; false when fewer are there.
    bool read(std::uint64_t at, void* into, std::size_t n) const
    {
        auto* out = static_cast<char*>(into);
        while (n > 0) {
            // pread() takes its own offset and leaves the descriptor's position alone, so reads
            // don't depend on one another. It may deliver fewer bytes than asked for, hence the
            // loop.
            const ssize_t got = ::pread(fd_, out, n, static_cast<off_t>(at));
            // An interrupted call has read nothing and is repeated with the same offset.
            if (got < 0 && errno == EINTR)
                continue;
            // Zero means that the file ended before `n` bytes were there. Part of the target may
            // already have been overwritten by then.
            if (got <= 0)
                return false;
            out += got;
            at += static_cast<std::uint64_t>(got);
            n -= static_cast<std::size_t>(got);
        }
        return true;
    }

private:
    int fd_;
    std::uint64_t size_ = 0;
};

// Writes the record at fixed offsets that decode() has to mirror; a field moved in one must move
// in the other, and existing files would no longer fit.
std::array<std::uint8_t, SessionElement::encodedSize> SessionElement::encode() const
{
    // Starts as zeros, so bytes that no field covers have a fixed value and equal records give
    // equal bytes.
    std::array<std::uint8_t, encodedSize> out{};
    putLittleEndian(&out[0], elementId);
    putLittleEndian(&out[4], channel);
    putLittleEndian(&out[6], vendorId);
    putLittleEndian(&out[8], slot);
    putLittleEndian(&out[12], pluginMode);
    putLittleEndian(&out[16], hardwareType);
    putLittleEndian(&out[18], hardwareVersion);
    putLittleEndian(&out[20], pairFirstId);
    putLittleEndian(&out[24], pairSecondId);
    putLittleEndian(&out[28], detached);
    putLittleEndian(&out[32], x);
    putLittleEndian(&out[36], y);
    putLittleEndian(&out[40], width);
    putLittleEndian(&out[44], height);
    return out;
}

// Does no length check: the caller must supply at least encodedSize bytes.
SessionElement SessionElement::decode(const std::uint8_t* bytes)
{
    SessionElement e;
    e.elementId = get<std::uint32_t>(bytes);
    e.channel = bytes[4];
    e.vendorId = get<std::uint16_t>(bytes + 6);
    e.slot = bytes[8];
    e.pluginMode = get<std::uint32_t>(bytes + 12);
    e.hardwareType = get<std::uint16_t>(bytes + 16);
    e.hardwareVersion = get<std::uint16_t>(bytes + 18);
    e.pairFirstId = get<std::uint32_t>(bytes + 20);
    e.pairSecondId = get<std::uint32_t>(bytes + 24);
    e.detached = get<std::uint32_t>(bytes + 28);
    e.x = get<std::int32_t>(bytes + 32);
    e.y = get<std::int32_t>(bytes + 36);
    e.width = get<std::int32_t>(bytes + 40);
    e.height = get<std::int32_t>(bytes + 44);
    return e;
}

SessionManager::~SessionManager()
{
    releaseChunks();
}

void SessionManager::releaseChunks()
{
    for (Chunk& chunk : chunks_)
        chunk.stream->release();
    // The list is emptied right after the releases, so a second call, from the destructor for
    // example, finds nothing to release again.
    chunks_.clear();
}

// On false, loadError_ holds the reason in words. The file is checked before openSession() closes
// anything, so a path that fails this check leaves the present session open.
bool SessionManager::loadSession(const std::string& path)
{
    loadError_.clear();
    if (!fileExists(path)) {
        JOX_LOG(LogLevel::Info, "File: " << path << " doesn't exist.");
        loadError_ = "the file does not exist";
        return false;
    }
    loadError_ = checkFailure(path);
    if (!loadError_.empty()) {
        JOX_LOG(LogLevel::Error, "Session: " << path << " can't be loaded!");
        return false;
    }
    return openSession(path);
}

bool SessionManager::checkSession(const std::string& path) const
{
    return checkFailure(path).empty();
}

// Returns the reason for a failure, or an empty string if the file passes. It tests that the file
// exists, opens, and has a readable header's worth of bytes; neither the header's values nor the
// chunks are looked at.
std::string SessionManager::checkFailure(const std::string& path) const
{
    if (!fileExists(path)) {
        JOX_LOG(LogLevel::Info, "File: " << path << " doesn't exist.");
        return "the file does not exist";
    }
    // Opened at its end, so that tellg() gives the size. If that fails it gives -1, which the size
    // check below turns away.
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    if (!file) {
        JOX_LOG(LogLevel::Info, "checkSession: can't open file for reading: " << path);
        return "the file cannot be opened for reading";
    }
    const auto size = static_cast<long long>(file.tellg());
    if (size < static_cast<long long>(headerSize)) {
        JOX_LOG(LogLevel::Info, "checkSession: file too small (" << size << " bytes): " << path);
        return "the file is too small for a session (" + std::to_string(size) + " bytes, a session has at least " +
               std::to_string(headerSize) + ")";
    }
    char header[headerSize];
    file.seekg(0);
    if (!file.read(header, headerSize)) {
        JOX_LOG(LogLevel::Error, "checkSession: couldn't read session header: " << path);
        return "the session header cannot be read";
    }
    return {};
}

// Closes the earlier session without saving it, then reads the new one. path_ and open_ are set
// once the access and size checks have passed; after a failure in those checks no session is open.
bool SessionManager::openSession(const std::string& path)
{
    if (open_ || !chunks_.empty()) {
        JOX_LOG(LogLevel::Info, "New session load is requested, we have to close previous: " << path_);
        closeSession();
    }
    path_.clear();
    // The list describes the latest load, so entries from an earlier file have to go.
    droppedChunks_.clear();
    SessionFile file(path);
    // The session is rewritten in place on every save: it must be writable.
    if (!file.usable() || ::access(path.c_str(), W_OK) != 0) {
        JOX_LOG(LogLevel::Error,
                "Can't open file for writing: " << path << ". Check application file access permissions.");
        loadError_ = "the file cannot be opened for reading and writing";
        return false;
    }
    if (file.size() > maxFileSize) {
        JOX_LOG(LogLevel::Error, "Session: " << path << " is larger than " << maxFileSize << " bytes.");
        loadError_ = "the file is larger than " + std::to_string(maxFileSize) + " bytes";
        return false;
    }
    JOX_LOG(LogLevel::Info, "File: " << path << " openned.");
    path_ = path;
    open_ = true;
    devicesChanged_ = false;
    JOX_LOG(LogLevel::Info, "Reading Session header...");
    std::uint8_t header[headerSize];
    if (!file.read(0, header, headerSize)) {
        JOX_LOG(LogLevel::Error, "Couldn't read header!");
        return true;
    }
    decodeHeader(header);
    JOX_LOG(LogLevel::Info, "Reading chunks...");
    return readChunks(file);
}

// The offsets mirror encodeHeader(), and the caller must supply headerSize bytes.
void SessionManager::decodeHeader(const std::uint8_t* bytes)
{
    JOX_TRACE_SCOPE("JOX::SessionManager::readSessionHeader", 5);
    ifVer = get<std::uint32_t>(bytes);
    posX = get<std::int32_t>(bytes + 4);
    posY = get<std::int32_t>(bytes + 8);
    sizeX = get<std::int32_t>(bytes + 12);
    sizeY = get<std::int32_t>(bytes + 16);
    selectedId = get<std::uint32_t>(bytes + 20);
    autoAdd = bytes[24];
    autoConnect = bytes[25];
    downloadMode = bytes[26];
    autoShow = bytes[27];
    // Below version 2 the four option bytes are not taken from the file: whatever stands in bytes
    // 24 to 27, all four options are switched on.
    if (ifVer < 2)
        autoAdd = autoConnect = downloadMode = autoShow = 1;
}

// Chunks lie back to back, each a fixed header followed by as many state bytes as the header
// names. A header that is cut short fails the load. A state that is cut short or can't be read
// costs that one chunk, noted in droppedChunks_, and ends the walk with the chunks read so far
// kept.
bool SessionManager::readChunks(const SessionFile& file)
{
    const std::uint64_t size = file.size();
    std::uint64_t pos = headerSize;
    // pos doesn't pass size inside the loop: each step forward is first compared with the bytes
    // left. The unsigned `size - pos` therefore can't wrap round to a huge number.
    while (pos < size) {
        std::uint8_t header[chunkHeaderSize];
        if (size - pos < chunkHeaderSize || !file.read(pos, header, chunkHeaderSize)) {
            JOX_LOG(LogLevel::Error, "Couldn't read header!");
            JOX_LOG(LogLevel::Error, "Error during header read! Terminating...");
            loadError_ = "the device record at byte " + std::to_string(pos) + " is cut short";
            return false;
        }
        // Bytes 0 and 1 hold the tag that encode() writes, the state's size follows in bytes 2 to
        // 5 and the record starts at 6.
        const std::uint32_t stateSize = get<std::uint32_t>(header + 2);
        const SessionElement record = SessionElement::decode(header + 6);
        JOX_LOG(LogLevel::Info, "Reading chunk: ID: " << record.elementId << ", vendor: " << record.vendorId);
        pos += chunkHeaderSize;
        // The size comes from the file: a state running past its end is
        // damage, not something to allocate and pad.
        if (stateSize > size - pos) {
            JOX_LOG(LogLevel::Error, "Chunk for ID: " << record.elementId << " claims " << stateSize
                                                      << " state bytes, but only " << size - pos
                                                      << " are left in the file; it is dropped.");
            droppedChunks_.push_back(record);
            return true;
        }
        // If the file holds an identity twice, the later chunk replaces the earlier one, and
        // lookups by identity stay unambiguous.
        dropChunks(record);
        JOX_LOG(LogLevel::Info, "Reading chunk size: " << stateSize << " total size: " << size
                                                       << ", current pointer: " << pos - chunkHeaderSize);
        auto* stream = new PluginStream;
        // Makes the buffer exactly as large as the state. The bytes are read straight into it and
        // the write position stays 0, so getSize() reports the full buffer, which is the state's
        // size.
        stream->setCapacity(stateSize);
        if (stateSize > 0 && !file.read(pos, stream->getWritableData(), stateSize)) {
            JOX_LOG(LogLevel::Error, "Chunk for ID: " << record.elementId << " could not be read; it is dropped.");
            // The stream isn't in chunks_ yet, so nobody else would release it.
            stream->release();
            droppedChunks_.push_back(record);
            return true;
        }
        // The list takes over the reference from `new`; there is no release() here.
        chunks_.push_back({record, stream});
        pos += stateSize;
    }
    return true;
}

// Removes the chunks that share this record's element id, channel and vendor id, and gives back
// their streams. devicesChanged_ is left alone, unlike in removeChunks().
void SessionManager::dropChunks(const SessionElement& record)
{
    if (!hasChunk(record))
        return;
    JOX_LOG(LogLevel::Info, "Chunk for ID: " << record.elementId << ", already exists. We need to remove it");
    std::erase_if(chunks_, [&](Chunk& c) {
        const bool same = c.record.elementId == record.elementId && c.record.channel == record.channel &&
                          c.record.vendorId == record.vendorId;
        if (same)
            c.stream->release();
        return same;
    });
}

// Lends out a chunk's stream, ready at position 0. The chunk keeps ownership: the caller doesn't
// release the stream and mustn't use it after the chunk is removed or the session closed. Null
// means that no session is open. `found` becomes 1 for an existing chunk and 0 for a new one; it,
// `message` and `record` may be null.
PluginStream* SessionManager::getChunkStream(std::int32_t elementId, std::uint8_t channel, std::uint16_t vendorId,
                                             std::uint8_t slot, std::uint16_t hardwareType,
                                             std::uint16_t hardwareVersion, std::int32_t* found, std::string* message,
                                             SessionElement* record, bool forSaving)
{
    if (!open_)
        return nullptr;
    SessionElement entry;
    std::string text;
    if (findChunk(elementId, channel, vendorId, slot, &text, &entry)) {
        Chunk* chunk = firstChunk(elementId, channel, vendorId);
        if (found != nullptr)
            *found = 1;
        if (message != nullptr)
            *message = text;
        // For saving, the old bytes are wiped so that a shorter state leaves nothing of them
        // behind. For loading they are kept, and just the positions go back to the start.
        if (forSaving)
            chunk->stream->clear();
        else
            chunk->stream->rewind();
        if (record != nullptr)
            *record = chunk->record;
        return chunk->stream;
    }
    JOX_LOG(LogLevel::Info, "There is no such element in session file: " << elementId);
    JOX_LOG(LogLevel::Info, "Creating...");
    if (found != nullptr)
        *found = 0;
    SessionElement fresh;
    fresh.elementId = static_cast<std::uint32_t>(elementId);
    fresh.channel = channel;
    fresh.vendorId = vendorId;
    fresh.slot = slot;
    fresh.hardwareType = hardwareType;
    fresh.hardwareVersion = hardwareVersion;
    // Created when loading as well, not just when saving. The mode and pair ids keep the defaults
    // of SessionElement until their setters are called.
    chunks_.push_back({fresh, new PluginStream});
    // The session now lists a device that its file doesn't have; a successful save resets this.
    devicesChanged_ = true;
    if (record != nullptr)
        *record = fresh;
    return chunks_.back().stream;
}

// Starts an empty session and writes its header to the file at once. An existing file is refused
// unless `overwrite` is set. A session that is open is closed without being saved.
bool SessionManager::createSession(const std::string& path, bool overwrite)
{
    if (fileExists(path) && !overwrite) {
        JOX_LOG(LogLevel::Info, "File: " << path << " won't be created.");
        path_.clear();
        return false;
    }
    if (open_) {
        if (path == path_)
            JOX_LOG(LogLevel::Info, "File: " << path << " is currently loaded session, we need to close it.");
        closeSession();
    }
    // Has no effect on a list that closeSession() has already emptied, so it can run in both
    // cases.
    releaseChunks();
    ifVer = currentVersion;
    // -1 is what getHeaderGeometry() treats as not set.
    posX = posY = sizeX = sizeY = -1;
    selectedId = noElement;
    // A header alone is a complete session: it has exactly the headerSize bytes that
    // checkFailure() asks for, and no chunks. open_ and path_ are set after the write has
    // succeeded.
    if (!writeFileAtomically(path, encodeHeader())) {
        JOX_LOG(LogLevel::Info, "Can't open file: " << path);
        return false;
    }
    JOX_LOG(LogLevel::Info, "File: " << path << "openned.");
    path_ = path;
    open_ = true;
    devicesChanged_ = false;
    return true;
}

// With no session open there is nothing to write, and that counts as success. After a failure
// lastSaveError_ holds the reason and devicesChanged_ keeps its value, so the change isn't
// forgotten.
bool SessionManager::saveSession()
{
    JOX_TRACE_SCOPE("JOX::SessionManager::saveSession", 3);
    if (!open_)
        return true;
    if (!chunks_.empty())
        JOX_LOG(LogLevel::Info, "Write to STREAM...");
    // Cleared so that an error left by some earlier call isn't reported as the reason for this
    // failure.
    errno = 0;
    if (!writeFileAtomically(path_, encode())) {
        // Copied at once, because later calls, logging among them, may change errno.
        const int error = errno;
        lastSaveError_ = error != 0 ? std::strerror(error) : "the file could not be written";
        JOX_LOG(LogLevel::Error, "Can't open file for writing: " << path_ << " (" << lastSaveError_ << ")");
        return false;
    }
    lastSaveError_.clear();
    devicesChanged_ = false;
    return true;
}

// Points the session at the new path and lets saveSession() do the writing. On success the session
// stays there and later saves go to the new file.
bool SessionManager::saveSessionAs(const std::string& path)
{
    JOX_TRACE_SCOPE("JOX::SessionManager::saveSessionAs", 3);
    if (fileExists(path))
        JOX_LOG(LogLevel::Info, "File: " << path << " already exists, it will be removed.");
    const std::string previousPath = path_;
    const bool previousOpen = open_;
    path_ = path;
    // Set because saveSession() writes nothing while no session is open.
    open_ = true;
    if (!saveSession()) {
        JOX_LOG(LogLevel::Info, "Can't open file: " << path);
        // After a failure the session is bound to its earlier file again, and is open or closed as
        // before.
        path_ = previousPath;
        open_ = previousOpen;
        return false;
    }
    JOX_LOG(LogLevel::Info, "File: " << path << "openned.");
    return true;
}

// Discards the chunks without saving. Streams obtained from getChunkStream() must no longer be
// used after this.
bool SessionManager::closeSession()
{
    open_ = false;
    devicesChanged_ = false;
    releaseChunks();
    path_.clear();
    return true;
}

// Writes the fields at the offsets from which decodeHeader() reads them; bytes that no field
// covers stay zero.
std::string SessionManager::encodeHeader() const
{
    std::string out(headerSize, '\0');
    auto* b = reinterpret_cast<std::uint8_t*>(out.data());
    putLittleEndian(b, ifVer);
    putLittleEndian(b + 4, posX);
    putLittleEndian(b + 8, posY);
    putLittleEndian(b + 12, sizeX);
    putLittleEndian(b + 16, sizeY);
    putLittleEndian(b + 20, selectedId);
    b[24] = autoAdd;
    b[25] = autoConnect;
    b[26] = downloadMode;
    b[27] = autoShow;
    return out;
}

// Builds the whole file in memory: the header, then the chunks in list order, in the layout that
// readChunks() walks through.
std::string SessionManager::encode() const
{
    // Sized first: states of many units are megabytes, which a growing
    // buffer would copy again at every step.
    std::size_t total = headerSize;
    // getSize() is also what getData() reports as the length below, so the total is exact and the
    // appends need no further allocation.
    for (const Chunk& chunk : chunks_)
        total += chunkHeaderSize + static_cast<std::size_t>(chunk.stream->getSize());
    std::string out;
    out.reserve(total);
    out += encodeHeader();
    for (const Chunk& chunk : chunks_) {
        Steinberg::int32 length = 0;
        const char* data = chunk.stream->getData(&length);
        std::uint8_t header[chunkHeaderSize]{};
        // Tag in bytes 0 and 1, state size in bytes 2 to 5, record from byte 6. readChunks()
        // relies on these offsets.
        putLittleEndian(header, chunkTag);
        putLittleEndian(header + 2, static_cast<std::uint32_t>(length));
        const auto record = chunk.record.encode();
        std::memcpy(header + 6, record.data(), record.size());
        out.append(reinterpret_cast<const char*>(header), chunkHeaderSize);
        out.append(data, static_cast<std::size_t>(length));
    }
    return out;
}

} // namespace JOX
