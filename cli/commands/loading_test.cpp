// How the system loads the built `vorn`, read from its ELF headers: a program on the shared C library, so
// that the user database's modules (opened by the C library) and the QR code encoder (opened by the tool)
// join the process's one C library instead of bringing a second one.

#include <elf.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "cli/commands/vorn_process.h"
#include "cli/testing/files.h"

namespace cli {
namespace {

struct LinkedProgram {
    std::optional<std::string> interpreter;  // PT_INTERP: absent in a static program
    std::vector<std::string> needed;         // DT_NEEDED, in order
};

// The file's bytes at `offset` as a T, or nothing when they run past its end.
template <typename T>
std::optional<T> bytes_at(const std::string& file, std::uint64_t offset) {
    if (offset > file.size() || file.size() - offset < sizeof(T)) return std::nullopt;
    T value;
    std::memcpy(&value, file.data() + offset, sizeof(T));
    return value;
}

std::string text_at(const std::string& file, std::uint64_t offset) {
    if (offset >= file.size()) return "";
    return std::string(file.c_str() + offset);
}

LinkedProgram read_linking(const std::string& path) {
    const std::string file = testing::read_whole(path);
    const auto header = bytes_at<Elf64_Ehdr>(file, 0);
    if (!header || std::memcmp(header->e_ident, ELFMAG, SELFMAG) != 0 ||
        header->e_ident[EI_CLASS] != ELFCLASS64)
        throw std::runtime_error(path + " is not a 64-bit ELF file");
    std::vector<Elf64_Phdr> segments;
    for (int i = 0; i < header->e_phnum; ++i) {
        const auto segment =
            bytes_at<Elf64_Phdr>(file, header->e_phoff + std::uint64_t{header->e_phentsize} * i);
        if (!segment) throw std::runtime_error(path + ": program header past the end");
        segments.push_back(*segment);
    }
    // The dynamic section names its string table by address; the loaded segment holding it gives the offset.
    const auto file_offset = [&](std::uint64_t address) -> std::uint64_t {
        for (const Elf64_Phdr& segment : segments) {
            if (segment.p_type == PT_LOAD && address >= segment.p_vaddr &&
                address < segment.p_vaddr + segment.p_filesz)
                return address - segment.p_vaddr + segment.p_offset;
        }
        throw std::runtime_error(path + ": address outside every loaded segment");
    };
    LinkedProgram program;
    for (const Elf64_Phdr& segment : segments) {
        if (segment.p_type == PT_INTERP) program.interpreter = text_at(file, segment.p_offset);
        if (segment.p_type != PT_DYNAMIC) continue;
        std::vector<std::uint64_t> needed_names;
        std::optional<std::uint64_t> strings;
        for (std::uint64_t at = segment.p_offset; at < segment.p_offset + segment.p_filesz;
             at += sizeof(Elf64_Dyn)) {
            const auto entry = bytes_at<Elf64_Dyn>(file, at);
            if (!entry || entry->d_tag == DT_NULL) break;
            if (entry->d_tag == DT_NEEDED) needed_names.push_back(entry->d_un.d_val);
            if (entry->d_tag == DT_STRTAB) strings = entry->d_un.d_ptr;
        }
        if (!needed_names.empty() && !strings)
            throw std::runtime_error(path + ": libraries without a string table");
        for (std::uint64_t name : needed_names)
            program.needed.push_back(text_at(file, file_offset(*strings) + name));
    }
    return program;
}

TEST(Loading, VornIsADynamicProgramOnTheSharedCLibraryAlone) {
    const LinkedProgram vorn = read_linking(VORN_BINARY);
    ASSERT_TRUE(vorn.interpreter.has_value()) << "vorn is linked statically";
    EXPECT_NE(vorn.interpreter->find("ld-linux"), std::string::npos) << *vorn.interpreter;
    EXPECT_NE(std::find(vorn.needed.begin(), vorn.needed.end(), "libc.so.6"), vorn.needed.end());
#if !defined(VORN_ADDRESS_SANITIZER)
    // Each further library is mapped and relocated at every call of the tool: the C++ runtime and fmt are
    // compiled in and libm is kept out. The loader itself is listed for the thread-local storage helper
    // that the compiled-in C++ runtime names; it is mapped in any case.
    for (const std::string& library : vorn.needed) {
        EXPECT_TRUE(library == "libc.so.6" || library.rfind("ld-linux", 0) == 0) << library << " is linked";
    }
#endif
}

}  // namespace
}  // namespace cli
