#include "base/atomic_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>

#include <fcntl.h>
#include <unistd.h>

namespace skelvar {

namespace fs = std::filesystem;

static std::string tempNameBeside(const std::string& path)
{
    static std::mt19937_64 rng{std::random_device{}()};
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, ".tmp%08llx", static_cast<unsigned long long>(rng() & 0xffffffffULL));
    return path + suffix;
}

static void writeBytes(const std::string& path, const void* data, std::size_t size)
{
    const std::string temp = tempNameBeside(path);
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0)
        throw SaveError("Cannot write " + path + ": " + std::strerror(errno));
    const auto* p = static_cast<const char*>(data);
    std::size_t left = size;
    int error = 0;
    while (left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            error = errno;
            break;
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    if (!error && ::fsync(fd) != 0)
        error = errno;
    if (::close(fd) != 0 && !error)
        error = errno;
    if (!error) {
        // Keep the permissions of the file being replaced.
        std::error_code ec;
        const auto perms = fs::status(path, ec).permissions();
        if (!ec && fs::exists(path, ec))
            fs::permissions(temp, perms, ec);
        if (std::rename(temp.c_str(), path.c_str()) != 0)
            error = errno;
    }
    if (error) {
        ::unlink(temp.c_str());
        throw SaveError("Cannot write " + path + ": " + std::strerror(error));
    }
}

void writeFileAtomically(const std::string& path, const Bytes& data)
{
    writeBytes(path, data.data(), data.size());
}

void writeFileAtomically(const std::string& path, const std::string& text)
{
    writeBytes(path, text.data(), text.size());
}

bool fileExists(const std::string& path)
{
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

} // namespace skelvar
