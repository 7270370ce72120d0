#pragma once
// Small file and text helpers shared by every layer.

#include <string>
#include <string_view>
#include <vector>

namespace JOX {

/// Pieces as successive getline calls with `delimiter` give them: "" gives
/// none, "a,,b" gives a, "", b; a trailing delimiter adds no empty piece.
std::vector<std::string> splitString(const std::string& text, char delimiter);

/// Splits at every `separator` (never empty): pieces before separators are
/// kept even when empty; the rest after the last one only when not empty.
std::vector<std::string> splitByString(const std::string& text, std::string separator);

/// True when the path names an existing file or folder.
bool fileExists(const std::string& path);

/// Adds the owner's write permission (group and others get none). False
/// when the file does not exist or the change fails.
[[nodiscard]] bool makeFileWritable(const std::string& path);

/// Deletes a regular file. False for anything else or on failure. Never throws.
[[nodiscard]] bool removeFile(const std::string& path);

/// Full path of the module (program or shared library) that core is linked
/// into, i.e. of the caller's module: inside a plug-in the plug-in's .so, not
/// the host program. Core is a static library and this function stays local
/// to each module that links it (hidden), so another module's copy never
/// answers. Empty on failure.
__attribute__((visibility("hidden"))) std::string getModuleFilePath();

/// Reads a whole file. False when it cannot be opened or read.
[[nodiscard]] bool readFile(const std::string& path, std::string& content);
/// Reads a whole file of at most `maxBytes`. False when it cannot be opened
/// or read, and false with `tooLarge` set (and `content` untouched) when it
/// holds more: a larger regular file is not read at all, and reading stops
/// within one 64 KiB block past the limit where the size was not known.
[[nodiscard]] bool readFileUpTo(const std::string& path, long long maxBytes, std::string& content, bool& tooLarge);

/// Replaces `path` with `content` atomically: writes a temporary file in the
/// same folder (".<name>.<process id>.XXXXXX"), flushes it, and renames it
/// over the target. On any failure the old file is left as it was and false
/// is returned. Text is written as is (callers use LF line ends). A file
/// being replaced keeps its permissions; a new one gets 0666 less the
/// process's umask.
/// First removes from the folder the temporary files that killed writers
/// left: those older than a minute whose process is gone (a name without a
/// process id, from older saves, counts when its target exists beside it).
[[nodiscard]] bool writeFileAtomically(const std::string& path, std::string_view content);

/// The file-name part of a path: what follows the last '/' or '\'.
std::string fileNameOf(const std::string& path);

} // namespace JOX
