#pragma once
// How deep the XML files of the system may nest.

#include <string_view>

namespace JOX {

/// The deepest element nesting (the root element counts 1) that the XML
/// readers accept; deeper documents are refused as malformed, and a document
/// built in memory deeper than this is never written.
///
/// Our own files nest at most six deep (a deployment file's firmware rule),
/// so the limit leaves forty times that as headroom, as general-purpose XML
/// readers commonly do. It bounds what depth costs: the reader, the leaf
/// collection and the writer each recurse once per level (a few tens of KB of
/// stack at the limit), key paths grow with the depth, and the writer indents
/// each line with one tab per level, so a rewritten file grows by at most the
/// limit's factor instead of by the square of its depth.
inline constexpr int xmlMaxDepth = 256;

/// The largest configuration file the readers accept (4 MiB); a larger file
/// is refused like a damaged one, before it is read. Our configuration files
/// hold a few kilobytes, and every read of a setting parses its file whole:
/// a file of a hundred megabytes would keep a program from starting for
/// minutes.
inline constexpr long long xmlMaxFileBytes = 4LL * 1024 * 1024;

/// How deep the elements of `text` nest as the core's XML reader reads them
/// (text up to its first NUL; 0 when there is no element). Counting stops
/// once it passes `stopAbove`, so a hostile document costs one pass at most.
/// Where the reader would reject the text, the count covers the part before
/// that point (or more), never less. Never throws; pure.
int xmlNestingDepth(std::string_view text, int stopAbove = xmlMaxDepth);

} // namespace JOX
