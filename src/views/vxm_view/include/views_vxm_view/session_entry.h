#pragma once
// The markup's SessionEntry (ui/common/session_entry.slint) as the stand-in
// classes of the roots that list sessions hand it over: one recent session,
// fields in the markup's order.

#include <slint/json.h>
#include <slint/shared_string.h>
#include <slint/value_json.h>

namespace JOX::views {

struct SessionEntry {
    slint::SharedString name;          ///< shown as the row's title
    slint::SharedString path;          ///< the session file, handed back by the row's actions
    slint::SharedString last_modified; ///< the date text under the name
    friend bool operator==(const SessionEntry&, const SessionEntry&) = default;
};

inline slint::Json toJson(const SessionEntry& row)
{
    return slint::Json::object(
        {{"name", row.name.str()}, {"path", row.path.str()}, {"last_modified", row.last_modified.str()}});
}

inline void fromJson(const slint::Json& json, SessionEntry& row)
{
    slint::readField(json, "name", row.name);
    slint::readField(json, "path", row.path);
    slint::readField(json, "last_modified", row.last_modified);
}

} // namespace JOX::views
