#pragma once
// Shared by the fuzz targets: each feeds the bytes libFuzzer makes to one
// reader. A reader may refuse the bytes with a FormatError, which is the
// answer a bad file deserves; anything else (a crash, another exception, a
// sanitizer report, a leak, a hang, memory without bound) is a finding.
#include <cstddef>
#include <cstdint>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include "base/atomic_file.h"
#include "base/byte_io.h"
#include "base/format_error.h"

namespace skelvar::fuzz {

inline Bytes bytesOf(const std::uint8_t* data, std::size_t size) { return Bytes(data, data + size); }

inline std::string textOf(const std::uint8_t* data, std::size_t size)
{
    return std::string(reinterpret_cast<const char*>(data), size);
}

// Readers that only take a path get the bytes through a file of this
// process's own, beside nothing else.
inline std::string scratchFile(const char* name)
{
    static const std::string folder = [] {
        std::string dir = "/tmp/skelvar-fuzz-" + std::to_string(::getpid());
        ::mkdir(dir.c_str(), 0700);
        return dir + "/";
    }();
    return folder + name;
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
