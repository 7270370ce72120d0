// vexo_test_load_module <file> [symbol...] [<file> [symbol...]]...
// Loads shared objects as a host does (dlopen, RTLD_NOW | RTLD_LOCAL), in
// order, in a process of its own, so that the caller chooses its
// environment (an empty LD_LIBRARY_PATH), and looks up each symbol in the
// file named before it (an argument with a '/' is a file). Prints
// "symbol <name>" for each symbol found, then one line "object <path>" for
// every object the process holds. Exit code: 0 when all went well, 1 when a
// load failed (dlerror's text printed), 2 when a symbol is missing, 64
// without a file first.
// It links nothing of ours: every library of this build that the process
// holds came with the objects loaded.
#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <link.h>

int main(int argc, char** argv)
{
    if (argc < 2 || std::strchr(argv[1], '/') == nullptr) {
        std::fprintf(stderr, "usage: %s <file> [symbol...] [<file> [symbol...]]...\n", argv[0]);
        return 64;
    }
    int result = 0;
    void* handle = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (std::strchr(argv[i], '/') != nullptr) {
            handle = ::dlopen(argv[i], RTLD_NOW | RTLD_LOCAL);
            if (handle == nullptr) {
                std::printf("error %s\n", ::dlerror());
                return 1;
            }
        } else if (::dlsym(handle, argv[i]) != nullptr) {
            std::printf("symbol %s\n", argv[i]);
        } else {
            std::printf("missing %s\n", argv[i]);
            result = 2;
        }
    }
    ::dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void*) {
            if (info->dlpi_name != nullptr && info->dlpi_name[0] != '\0')
                std::printf("object %s\n", info->dlpi_name);
            return 0;
        },
        nullptr);
    return result;
}
