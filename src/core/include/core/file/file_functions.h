#pragma once
// File copy and removal functions of the plug-in installer and the
// diagnostics collection, and the line reader of small state files.
// File-system errors never leave them as exceptions: they give false and,
// where the function has one, an error text that is written only on failure
// (a caller reusing one text sees the latest failure). They keep no state
// and log nothing; any thread.

#include <string>
#include <vector>

namespace JOX {

/// Removes `path` when it is an empty folder. False for anything else (the
/// error text untouched) and on a file-system error (its message).
bool removeEmptyDirectory(std::string path, std::string& error);
/// Removes `path` with everything below it when it is a folder; otherwise
/// as `removeEmptyDirectory`.
bool removeDirectory(std::string path, std::string& error);
/// Creates one folder level when nothing exists at `path`; true when
/// something exists there afterwards (whatever its kind).
bool createDirectory(std::string path);
/// The last path component, with or without its last extension.
std::string getFileName(std::string path, bool withExtension);
/// Folder mode: a file lands inside `destination` under its name, a
/// folder's contents land inside `destination` (created one level when
/// missing); existing files are overwritten. Inside the copied folder a link
/// is copied as a link, never followed, and whatever is neither file, folder
/// nor link (a named pipe, a socket) is left out.
bool copyPath(std::string source, std::string destination, std::string& error);
/// File mode: copies a regular file to the full path `destination`; an
/// existing destination fails.
bool copyPathToFile(std::string source, std::string destination, std::string& error);
/// The engine behind the two copy functions.
bool copyTree(std::string source, std::string destination, bool destinationIsFile, std::string& error);
/// The file's non-empty lines in order (CR LF read as LF, no other
/// trimming); an empty list when it is missing or unreadable.
std::vector<std::string> readNonEmptyLines(std::string path);

} // namespace JOX
