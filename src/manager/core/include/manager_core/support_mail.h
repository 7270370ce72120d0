#pragma once
// What the support command names and sends: the report id of a diagnostics
// run and the e-mail link handed to the desktop's mail program.

#include <chrono>
#include <string>

namespace JOX {

/// The report id of a point in time: the decimal count of 100-nanosecond
/// units since 1 January 1970 (UTC), with a leading '-' before that date.
std::string reportIdAt(std::chrono::system_clock::time_point time);

/// The report id of now. Ids made by one process only grow: two calls in
/// the same 100 ns get successive counts. Any thread.
std::string makeReportId();

/// The "mailto:" link of a support request: the support `address`, the
/// subject "Lorvenix Problem Report " + `reportId`, and a body naming the
/// package path and asking for a problem description and reproduction
/// steps, its lines broken by CR LF. Each of the three is percent-encoded
/// whole (all but letters, digits, "-._~", and the address's '@'), so that
/// no '&', '?', '#' or '%' of a path or address adds a field, cuts the body
/// or makes an invalid escape.
std::string supportMailLink(const std::string& address, const std::string& reportId, const std::string& packagePath);

/// Opens a link with the desktop's handler (an http, https or mailto link;
/// `vexo::os::openLink`). Logs when the link is refused or no handler
/// starts. True when the handler was started. Any thread.
bool openUrl(const std::string& url);

} // namespace JOX
