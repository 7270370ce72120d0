#pragma once

#include <slint/api_table.h>
#include <slint/json.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace slint {

/// A property as the interpreter reflects it: its name and its value type
/// ("number", "string", "bool", "model", "struct", "brush", "image", ...).
struct ReflectedProperty {
    std::string name;
    std::string type;
};

/// The members of one root or global as the interpreter reflects them.
struct ReflectedMembers {
    std::vector<ReflectedProperty> properties;
    std::vector<std::string> callbacks;
};

/// What the interpreter process reports of a loaded root.
struct ReflectedApi {
    std::string root;
    int pid = 0;
    ReflectedMembers members;
    std::map<std::string, ReflectedMembers> globals;
    /// Field names of every struct the markup declares, sorted.
    std::map<std::string, std::vector<std::string>> structs;
};

/// One line of the interpreter process, read and checked.
struct BridgeEvent {
    enum class Kind { Ready, Changed, Callback, Value, Synced, Error };
    Kind kind = Kind::Error;
    std::string name;   // changed, callback
    std::string global; // changed, callback: empty for the root
    Json value;         // changed, value
    std::vector<Json> arguments; // callback
    std::int64_t id = 0;         // value, synced, error (0: none)
    std::string message;         // error
    std::string op;              // error: the command refused, when known
    ReflectedApi api;            // ready
};

/// A line's event, or why it was refused.
struct BridgeLine {
    std::optional<BridgeEvent> event;
    std::string error;
};

/// Splits the interpreter's output into lines as it arrives in pieces. A
/// line longer than 1 MiB is dropped whole (reported once, with the bytes
/// up to its end skipped); a carriage return before the line end is dropped.
class LineBuffer {
public:
    static constexpr std::size_t maxLineBytes = std::size_t{1} << 20;

    template <class OnLine, class OnOverlong>
    void append(std::string_view bytes, OnLine&& onLine, OnOverlong&& onOverlong)
    {
        while (!bytes.empty()) {
            const auto end = bytes.find('\n');
            const std::string_view piece = bytes.substr(0, end);
            if (!skipping_)
                pending_.append(piece);
            if (pending_.size() > maxLineBytes) {
                pending_.clear();
                skipping_ = true;
                onOverlong();
            }
            if (end == std::string_view::npos)
                return;
            bytes.remove_prefix(end + 1);
            if (!skipping_) {
                std::string_view line = pending_;
                if (!line.empty() && line.back() == '\r')
                    line.remove_suffix(1);
                onLine(line);
            }
            pending_.clear();
            skipping_ = false;
        }
    }

private:
    std::string pending_;
    bool skipping_ = false;
};

/// Reads one line of the interpreter process (without its line end): at
/// most 1 MiB of UTF-8 JSON, an object with a known "ev". With a non-empty
/// table, a changed property and a callback must be members of it, and a
/// callback must carry as many arguments as the table names. Never throws.
[[nodiscard]] BridgeLine readBridgeLine(std::string_view line, ApiTable api = {});

} // namespace slint
