// Loads an Intel HEX file with the library's loader and writes its bytes as a
// raw binary file, from the lowest to the highest address the file fills (gaps
// as 0x00, as `objcopy -I ihex -O binary` writes them): the whole-process
// counterpart of the loader benchmark.
//
//   hex_to_bin INPUT.hex OUTPUT.bin [IMAGE_BYTES]
//
// IMAGE_BYTES (default 16 MiB, at most 1 GiB) is the image the file must fit,
// from address 0. Exit code 0 on success, 1 when the file does not load or the
// output cannot be written, 2 for bad arguments.
#include "image/dfu_buffer_writer_p.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>

#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr std::uint64_t defaultImageBytes = std::uint64_t{16} << 20;
constexpr std::uint64_t maxImageBytes = std::uint64_t{1} << 30;

bool parseSize(const char* text, std::uint64_t& size)
{
    char* end = nullptr;
    const unsigned long long value = std::strtoull(text, &end, 0);
    if (end == text || *end != '\0' || value == 0 || value > maxImageBytes)
        return false;
    size = value;
    return true;
}

bool writeAll(int fd, const std::uint8_t* bytes, std::size_t count)
{
    while (count > 0) {
        const ssize_t n = ::write(fd, bytes, count);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        bytes += n;
        count -= static_cast<std::size_t>(n);
    }
    return true;
}

bool writeImage(const JOX::DFUBufferWriter& image, const char* path)
{
    const int out = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (out < 0)
        return false;
    bool written = true;
    std::uint32_t first = 0;
    std::uint32_t last = 0;
    if (image.findDataRange(first, last)) {
        // In large pieces (few system calls), so that the output costs no
        // second image in memory.
        std::uint8_t piece[64 * 1024];
        for (std::uint64_t at = first; written && at <= last;) {
            const std::size_t count = static_cast<std::size_t>(std::min<std::uint64_t>(sizeof piece, last - at + 1));
            image.copyBytes(at, std::span<std::uint8_t>(piece, count), 0x00);
            written = writeAll(out, piece, count);
            at += count;
        }
    }
    return ::close(out) == 0 && written;
}

} // namespace

int main(int argc, char** argv)
{
    std::uint64_t size = defaultImageBytes;
    if ((argc != 3 && argc != 4) || (argc == 4 && !parseSize(argv[3], size))) {
        std::fprintf(stderr, "usage: hex_to_bin INPUT.hex OUTPUT.bin [IMAGE_BYTES]\n");
        return 2;
    }
    JOX::DFUBufferWriter image;
    if (!image.init(static_cast<std::uint32_t>(size), 512) || !image.loadHexFile(argv[1], 0, false)) {
        std::fprintf(stderr, "hex_to_bin: %s: %s\n", argv[1], image.loadFailure().c_str());
        return 1;
    }
    if (!writeImage(image, argv[2])) {
        std::fprintf(stderr, "hex_to_bin: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
