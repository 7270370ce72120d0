/*
 * Brackets the window library's start with boot log lines and turns a `std::runtime_error` into a
 * logged failure, so the caller carries on without an exception.
 */
#include <plugin_editor/window_platform.h>

#include <core/file/boot_log.h>

#include <frame_view/app_view.h>

#include <stdexcept>
#include <string>

namespace JOX {

void startWindowPlatform()
{
    appendBootLog("[BOOT] AppView::initializeSlint...");
    try {
        AppView::initializeSlint();
    } catch (const std::runtime_error& e) {
        appendBootLog((std::string("[BOOT] AppView::initializeSlint failed: ") + e.what()).c_str());
        return;
    }
    appendBootLog("[BOOT] AppView::initializeSlint OK");
}

} // namespace JOX
