#pragma once
// Loading shared libraries (plug-ins, outside runtimes) at run time.

#include <string>

namespace vexo::os {

/// A shared library loaded with dlopen (all symbols bound now, kept local to
/// it), closed when the object is destroyed (RAII, move-only). Symbols taken
/// from it must not be used after that. One thread at a time per object.
class SharedLibrary {
public:
    SharedLibrary() = default;
    ~SharedLibrary();
    SharedLibrary(SharedLibrary&& other) noexcept;
    SharedLibrary& operator=(SharedLibrary&& other) noexcept;
    SharedLibrary(const SharedLibrary&) = delete;
    SharedLibrary& operator=(const SharedLibrary&) = delete;

    /// Loads `path` (a path with '/' is used as it stands; a plain name is
    /// searched the loader's way). loaded() tells whether it worked; error()
    /// holds the loader's text (dlerror) when not.
    [[nodiscard]] static SharedLibrary open(const std::string& path);

    bool loaded() const { return handle_ != nullptr; }
    /// The loader's handle (dlopen's answer); null when not loaded. For
    /// entry points that take their own module's handle.
    void* nativeHandle() const { return handle_; }
    const std::string& path() const { return path_; }
    /// The loader's text of the last failure; empty when none failed.
    const std::string& error() const { return error_; }

    /// Address of the exported symbol `name`; nullptr (error() set) when the
    /// library does not export it or is not loaded.
    void* symbol(const std::string& name);
    /// The exported function `name` as a pointer of type `Function*`.
    template <typename Function>
    Function* function(const std::string& name)
    {
        return reinterpret_cast<Function*>(symbol(name));
    }

    /// Unloads now (the destructor does the same). False, error() set, when
    /// the loader reports a failure.
    bool close();

private:
    void* handle_ = nullptr;
    std::string path_;
    std::string error_;
};

} // namespace vexo::os
