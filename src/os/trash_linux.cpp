#include <os/trash.h>

#include <gio/gio.h>

namespace vexo::os {

bool moveToTrash(const std::string& path, std::string* error)
{
    // The local file system directly: no GIO modules (and no session bus)
    // are needed for a local path.
    GFile* file = g_vfs_get_file_for_path(g_vfs_get_local(), path.c_str());
    GError* failure = nullptr;
    const bool moved = g_file_trash(file, nullptr, &failure) != FALSE;
    if (!moved && error != nullptr)
        *error = failure != nullptr ? failure->message : "cannot move " + path + " to the trash";
    if (failure != nullptr)
        g_error_free(failure);
    g_object_unref(file);
    return moved;
}

} // namespace vexo::os
