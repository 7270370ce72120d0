// vexo_test_load_module <file> [symbol...]
// Loads a shared object as a host does (dlopen, RTLD_NOW | RTLD_LOCAL) in a
// process of its own, so that the caller chooses its environment (an empty
// LD_LIBRARY_PATH), and looks up the symbols named. Prints one line
// "object <path>" for every object loaded into the process afterwards, and
// "symbol <name>" for each symbol found. Exit code: 0 when all went well,
// 1 when the load failed (dlerror's text printed), 2 when a symbol is
// missing, 64 without a file.
// It links nothing of ours: every library of this build that the process
// holds came with the object loaded.
#include <cstdio>
#include <dlfcn.h>
#include <link.h>

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <file> [symbol...]\n", argv[0]);
        return 64;
    }
    void* handle = ::dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        std::printf("error %s\n", ::dlerror());
        return 1;
    }
    ::dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void*) {
            if (info->dlpi_name != nullptr && info->dlpi_name[0] != '\0')
                std::printf("object %s\n", info->dlpi_name);
            return 0;
        },
        nullptr);
    int result = 0;
    for (int i = 2; i < argc; ++i) {
        if (::dlsym(handle, argv[i]) != nullptr) {
            std::printf("symbol %s\n", argv[i]);
        } else {
            std::printf("missing %s\n", argv[i]);
            result = 2;
        }
    }
    return result;
}
