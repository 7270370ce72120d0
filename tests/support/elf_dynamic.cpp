/*
 * Reads the needed libraries, the soname and the library search paths from the dynamic section of
 * a 64-bit x86-64 ELF file, without loading it. readElfDynamic walks the section headers to the
 * first dynamic section, fetches the string table it links to, and turns string offsets into text.
 * The reads go through File, which refuses ranges outside the file, so offsets found in the
 * headers need no separate check. A failure sets error and returns nullopt; success leaves error
 * alone.
 */
#include <test_support/elf_dynamic.h>

#include <cstring>
#include <fstream>
#include <elf.h>

namespace vexo::test {

namespace {

/// The file's bytes read on demand (a shared object of a debug build is
/// tens of megabytes; the dynamic section is a few hundred bytes of it).
class File {
public:
    explicit File(const std::string& path) : in_(path, std::ios::binary)
    {
        // A file that cannot be opened keeps size_ at 0, so reading the header fails and is
        // reported like any other unsuitable file.
        if (in_.seekg(0, std::ios::end))
            size_ = static_cast<std::uint64_t>(in_.tellg());
    }
    /// `size` bytes at `offset` into `out`, when they lie wholly inside.
    bool read(std::uint64_t offset, std::uint64_t size, void* out)
    {
        // Written as a subtraction because offset + size could overflow; the first test keeps
        // size_ - offset from wrapping. With 100 bytes, 20 at offset 90 are refused, since only 10
        // remain.
        if (offset > size_ || size_ - offset < size)
            return false;
        // Drops the state left by an earlier failed read, which would make this one fail too.
        in_.clear();
        return static_cast<bool>(in_.seekg(static_cast<std::streamoff>(offset)) &&
                                 in_.read(static_cast<char*>(out), static_cast<std::streamsize>(size)));
    }
    template <typename T>
    bool read(std::uint64_t offset, T& out)
    {
        // Copies raw bytes over the object, so T must be trivially copyable and laid out as in the
        // file, like the Elf64 structs.
        return read(offset, sizeof(T), &out);
    }

private:
    std::ifstream in_;
    std::uint64_t size_ = 0;
};

/// Sane upper bound of a dynamic string table: it names libraries and paths.
constexpr std::uint64_t maxStringTable = 16 * 1024 * 1024;

// Empty parts are kept: "/a::/b" gives "/a", "" and "/b", and an empty text gives one empty part.
std::vector<std::string> splitPath(const std::string& text)
{
    std::vector<std::string> parts;
    std::size_t begin = 0;
    for (;;) {
        const std::size_t end = text.find(':', begin);
        parts.push_back(text.substr(begin, end - begin));
        if (end == std::string::npos)
            return parts;
        begin = end + 1;
    }
}

} // namespace

std::optional<ElfDynamic> readElfDynamic(const std::string& path, std::string& error)
{
    File file(path);
    Elf64_Ehdr header{};
    if (!file.read(0, header) || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 ||
        header.e_ident[EI_CLASS] != ELFCLASS64 || header.e_ident[EI_DATA] != ELFDATA2LSB ||
        header.e_machine != EM_X86_64) {
        error = path + ": missing, or not a 64-bit x86-64 ELF file";
        return std::nullopt;
    }
    // The section lookup below steps by sizeof(Elf64_Shdr), which is right only if the file uses
    // the same entry size.
    if (header.e_shentsize != sizeof(Elf64_Shdr)) {
        error = path + ": unexpected section header size";
        return std::nullopt;
    }
    auto section = [&](std::uint64_t index, Elf64_Shdr& out) {
        return index < header.e_shnum && file.read(header.e_shoff + index * sizeof(Elf64_Shdr), out);
    };
    for (std::uint64_t i = 0; i < header.e_shnum; ++i) {
        Elf64_Shdr dynamic{};
        if (!section(i, dynamic)) {
            error = path + ": section header " + std::to_string(i) + " lies outside the file";
            return std::nullopt;
        }
        if (dynamic.sh_type != SHT_DYNAMIC)
            continue;
        Elf64_Shdr strings{};
        std::string table;
        // The limit is tested before the resize, so a corrupt size cannot cause a huge allocation.
        // A table over the limit stays empty and fails the size comparison that follows.
        if (section(dynamic.sh_link, strings) && strings.sh_size <= maxStringTable)
            table.resize(strings.sh_size);
        if (table.size() != strings.sh_size || !file.read(strings.sh_offset, table.size(), table.data())) {
            error = path + ": the dynamic section's string table lies outside the file";
            return std::nullopt;
        }
        // The terminator must lie inside the table too. In a table holding a zero byte,
        // "libm.so.6" and another zero byte, offset 1 finds the end at 10 and yields the 9
        // characters between.
        auto text = [&](std::uint64_t offset) -> std::optional<std::string> {
            const std::size_t end = offset < table.size() ? table.find('\0', offset) : std::string::npos;
            if (end == std::string::npos)
                return std::nullopt;
            return table.substr(offset, end - offset);
        };
        ElfDynamic result;
        // Visits whole entries only: at 16 bytes each, a section of 40 bytes has entries at 0 and
        // 16.
        for (std::uint64_t at = 0; at + sizeof(Elf64_Dyn) <= dynamic.sh_size; at += sizeof(Elf64_Dyn)) {
            Elf64_Dyn entry{};
            if (!file.read(dynamic.sh_offset + at, entry)) {
                error = path + ": the dynamic section lies outside the file";
                return std::nullopt;
            }
            if (entry.d_tag == DT_NULL)
                break;
            // Filtered before the lookup, because the value of other tags may be an address or a
            // size instead of a string offset.
            if (entry.d_tag != DT_NEEDED && entry.d_tag != DT_SONAME && entry.d_tag != DT_RUNPATH &&
                entry.d_tag != DT_RPATH)
                continue;
            const auto value = text(entry.d_un.d_val);
            if (!value) {
                error = path + ": a dynamic entry names text outside its string table";
                return std::nullopt;
            }
            // DT_NEEDED may repeat, so its names are appended in file order; for the other tags a
            // later entry replaces an earlier one.
            if (entry.d_tag == DT_NEEDED)
                result.needed.push_back(*value);
            else if (entry.d_tag == DT_SONAME)
                result.soname = *value;
            else if (entry.d_tag == DT_RUNPATH)
                result.runpath = splitPath(*value);
            else
                result.rpath = splitPath(*value);
        }
        return result;
    }
    error = path + ": no dynamic section";
    return std::nullopt;
}

} // namespace vexo::test
