#pragma once
// Shared by the fuzz targets: each feeds the bytes libFuzzer makes to one
// reader. A reader may refuse the bytes with a FormatError, which is the
// answer a bad file deserves; anything else (a crash, another exception, a
// sanitizer report, a leak, a hang, memory without bound) is a finding.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include "base/byte_io.h"
#include "base/format_error.h"

namespace skelvar::fuzz {

inline Bytes bytesOf(const std::uint8_t* data, std::size_t size) { return Bytes(data, data + size); }

inline std::string textOf(const std::uint8_t* data, std::size_t size)
{
    return std::string(reinterpret_cast<const char*>(data), size);
}

// Readers that only take a path get the bytes through a file of this
// process's own. It is written plainly: a synced, renamed save per input
// would spend the run on the disk.
inline std::string scratchFile(const char* name)
{
    // Left alive to the end: the clean-up at exit runs after the statics are gone.
    static const std::string* folder = [] {
        auto* dir = new std::string("/tmp/skelvar-fuzz-" + std::to_string(::getpid()) + "/");
        ::mkdir(dir->c_str(), 0700);
        std::atexit([] { std::filesystem::remove_all(scratchFile("")); });
        return dir;
    }();
    return *folder + name;
}

inline std::string scratchFileWith(const char* name, const std::uint8_t* data, std::size_t size)
{
    const std::string path = scratchFile(name);
    if (std::FILE* out = std::fopen(path.c_str(), "wb")) {
        if (size)
            std::fwrite(data, 1, size, out);
        std::fclose(out);
    }
    return path;
}

template <typename Body>
int refuseQuietly(Body&& body)
{
    try {
        body();
    } catch (const FormatError&) {
    }
    return 0;
}

} // namespace skelvar::fuzz

// SKELVAR_FUZZ_TARGET({ statements using data and size })
#define SKELVAR_FUZZ_TARGET(...)                                                          \
    extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)   \
    {                                                                                    \
        using namespace skelvar;                                                         \
        using namespace skelvar::fuzz;                                                   \
        return refuseQuietly([&] __VA_ARGS__);                                           \
    }
