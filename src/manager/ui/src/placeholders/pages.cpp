/*
 * Answers the main frame's calls to the workspace manager with small in-memory state and a journal
 * entry, without running a real session. Calls made through note() also appear on the page, while
 * those through Placeholders::record reach just the observer. Two parts touch the disk: Create
 * loads the window preferences that getGeometry reads, and openSession checks for the session file
 * or makes an empty one.
 */
#include "pages_p.h"

#include "placeholder_journal_p.h"

#include <manager_ui/event_ids.h>
#include <manager_ui/jox_colours.h>

#include <core/file/file_helpers.h>

#include <wx/sizer.h>
#include <wx/stattext.h>

#include <algorithm>
#include <fstream>

namespace JOX {

void BaseManageApp::selectWholeDevice(std::uint32_t id)
{
    Placeholders::record("BaseManageApp::selectWholeDevice " + std::to_string(id));
}

bool BaseManageApp::hasMidiMappings(std::uint32_t elementId) const
{
    Placeholders::record("BaseManageApp::hasMidiMappings " + std::to_string(elementId));
    return false;
}

void BaseManageApp::changeMidiElementId(std::uint32_t oldId, std::uint32_t newId)
{
    Placeholders::record("BaseManageApp::changeMidiElementId " + std::to_string(oldId) + " " + std::to_string(newId));
}

void BaseManageApp::deleteSession(const std::string& path)
{
    Placeholders::record("BaseManageApp::deleteSession " + path);
    // Drops every entry equal to the path, so duplicates go too; the session file itself stays on
    // disk.
    recentSessions.erase(std::remove(recentSessions.begin(), recentSessions.end(), path), recentSessions.end());
}

// The connection manager is accepted but not used. The last argument is the command id for the
// page's BACK button.
JOXSAManager::JOXSAManager(IConnectionManagerExt*, wxWindow* frame)
    : PlaceholderPanel(frame, 6206, "Workspace manager", Ids::BackFromConfig)
{
}

bool JOXSAManager::Create()
{
    note("JOXSAManager::Create");
    // A missing or damaged file leaves every value unset: the frame is centred.
    (void)windowPrefs_.load();
    return true;
}

// Starts from the -1 and 0 defaults that mean nothing was saved. Create is what loads the
// preferences, so it has to run first.
WindowGeometry JOXSAManager::getGeometry() const
{
    WindowGeometry g;
    windowPrefs_.getGeometry(g.x, g.y, g.width, g.height);
    return g;
}

// A refused call leaves sessionOpen and sessionName as they were. The options are journalled as
// digits: `create` with true, false, true ends in " create 101".
bool JOXSAManager::openSession(const std::string& path, bool create, bool o1, bool o2, bool o3)
{
    note("JOXSAManager::openSession " + path + (create ? " create" : "") + (o1 ? " 1" : " 0") +
         (o2 ? "1" : "0") + (o3 ? "1" : "0"));
    // Checked before the disk is touched, so a path listed as failing is never created.
    if (std::find(failingPaths.begin(), failingPaths.end(), path) != failingPaths.end())
        return false;
    if (!create && !fileExists(path))
        return false;
    // Creating over an existing file opens it with its content kept; just a missing one is
    // written, as an empty file.
    if (create && !fileExists(path))
        std::ofstream(path) << "";
    sessionOpen = true;
    sessionName = fileNameOf(path);
    return true;
}

// sessionName is left alone, so getSessionName still gives the last name after closing.
void JOXSAManager::closeSession()
{
    note("JOXSAManager::closeSession");
    sessionOpen = false;
    sessionModified = false;
}

// No dialog is shown: the answer is whatever askSaveAnswer holds, true by default, and `closing`
// affects the journal text alone.
bool JOXSAManager::askSaveSession(bool closing)
{
    note(std::string("JOXSAManager::askSaveSession ") + (closing ? "true" : "false"));
    return askSaveAnswer;
}

void JOXSAManager::saveWindowGeometry() { note("JOXSAManager::saveWindowGeometry"); }
void JOXSAManager::activate() { note("JOXSAManager::activate"); }
void JOXSAManager::setHostWindows(wxWindow*, wxWindow*) { Placeholders::record("JOXSAManager::setHostWindows"); }
void JOXSAManager::setManageWindow(void*) { Placeholders::record("JOXSAManager::setManageWindow"); }
void JOXSAManager::refreshDetachedWindows() { Placeholders::record("JOXSAManager::refreshDetachedWindows"); }

void JOXSAManager::showPluginHost(bool show)
{
    Placeholders::record(std::string("JOXSAManager::showPluginHost ") + (show ? "true" : "false"));
}

void JOXSAManager::layoutPluginArea() {}
void JOXSAManager::updateWindowRegion() {}
void JOXSAManager::updateScaleFactor(wxWindow*, void*) { Placeholders::record("JOXSAManager::updateScaleFactor"); }
void JOXSAManager::applyScaleFactor() { Placeholders::record("JOXSAManager::applyScaleFactor"); }
void JOXSAManager::fitPluginView() { Placeholders::record("JOXSAManager::fitPluginView"); }

// The key is journalled as its numeric code, so the A key gives "65".
void JOXSAManager::onKeyDown(wxKeyEvent& event)
{
    Placeholders::record("JOXSAManager::onKeyDown " + std::to_string(event.GetKeyCode()));
}

void JOXSAManager::onKeyUp(wxKeyEvent& event)
{
    Placeholders::record("JOXSAManager::onKeyUp " + std::to_string(event.GetKeyCode()));
}

// A mirror needs no file, so the session opens under a fixed name without the path checks of
// openSession.
void JOXSAManager::onStartMirror()
{
    note("JOXSAManager::onStartMirror");
    sessionOpen = true;
    sessionName = "_HOST";
}

} // namespace JOX
