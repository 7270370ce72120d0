/*
 * Owns one dlopen handle and unloads it when the owner goes. open returns an object in either
 * case: a failed load leaves the handle null and a text in error_, and symbol then refuses to look
 * anything up. Moving passes the handle on, so that it is closed once. Each loader call comes
 * after a dlerror call that clears any older error text.
 */
#include <os/shared_library.h>

#include <dlfcn.h>
#include <utility>

namespace vexo::os {

namespace {

std::string loaderError(const std::string& fallback)
{
    const char* text = ::dlerror();
    // The text is copied because a later loader call may overwrite the buffer behind it.
    return text != nullptr ? std::string(text) : fallback;
}

} // namespace

SharedLibrary::~SharedLibrary()
{
    close();
}

SharedLibrary::SharedLibrary(SharedLibrary&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)), path_(std::move(other.path_)),
      error_(std::move(other.error_))
{
}

SharedLibrary& SharedLibrary::operator=(SharedLibrary&& other) noexcept
{
    if (this != &other) {
        // The library held so far has to go before its handle is overwritten, or nothing could
        // unload it any more.
        close();
        handle_ = std::exchange(other.handle_, nullptr);
        path_ = std::move(other.path_);
        error_ = std::move(other.error_);
    }
    return *this;
}

SharedLibrary SharedLibrary::open(const std::string& path)
{
    SharedLibrary library;
    library.path_ = path;
    if (path.empty()) {
        // dlopen("") would hand out the program itself.
        library.error_ = "no library to load";
        return library;
    }
    ::dlerror();
    // RTLD_NOW resolves undefined symbols here, so a missing function fails the load and not a
    // later call.
    library.handle_ = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library.handle_ == nullptr)
        library.error_ = loaderError("cannot load " + path);
    return library;
}

void* SharedLibrary::symbol(const std::string& name)
{
    if (handle_ == nullptr) {
        error_ = "cannot look up " + name + ": no library loaded";
        return nullptr;
    }
    // A symbol may legitimately be null; only dlerror tells a failure apart.
    ::dlerror();
    void* address = ::dlsym(handle_, name.c_str());
    if (const char* text = ::dlerror()) {
        error_ = text;
        return nullptr;
    }
    return address;
}

bool SharedLibrary::close()
{
    if (handle_ == nullptr)
        return true;
    // The handle is cleared before dlclose, so the destructor does not try again after a failed
    // close.
    void* handle = std::exchange(handle_, nullptr);
    ::dlerror();
    if (::dlclose(handle) != 0) {
        error_ = loaderError("cannot unload " + path_);
        return false;
    }
    return true;
}

} // namespace vexo::os
