/*
 * Wraps POSIX file descriptors as TStream objects. WideFileOpen checks a mode's access and sharing
 * codes and then opens the file through OpenRegular, which retries an interrupted open and refuses
 * folders. TWFileStream chooses between creating and opening by its mode and closes its descriptor
 * when destroyed. THandleStream reads, writes and seeks on whatever descriptor it was given.
 */
#include "update/wstream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace {

// read(2) and write(2) move at most this much in one call.
constexpr std::size_t kMaxTransfer = 0x40000000;

int OpenRegular(const std::string& FileName, int flags, mode_t permissions = 0) {
    int handle;
    do {
        // O_CLOEXEC keeps the descriptor out of programs started through exec; an open interrupted
        // by a signal is retried.
        handle = ::open(FileName.c_str(), flags | O_CLOEXEC, permissions);
    } while (handle < 0 && errno == EINTR);
    if (handle < 0) return -1;
    // A folder opens for reading on Linux, but it is no file to read or write.
    struct stat info {};
    // A failed fstat is also treated as failure, and the descriptor is closed first, so a caller
    // never gets a descriptor it must close along with -1.
    if (::fstat(handle, &info) != 0 || S_ISDIR(info.st_mode)) {
        ::close(handle);
        return -1;
    }
    return handle;
}

}  // namespace

int WideFileOpen(const std::string& FileName, std::uint32_t Mode) {
    static constexpr int kAccess[] = {O_RDONLY, O_WRONLY, O_RDWR};
    const std::uint32_t access = Mode & 3;
    // Mode 0x22 gives access 2 (read and write) and sharing 2 (deny write); 0x41 gives access 1
    // and sharing 4. Bits above 0xFF are ignored.
    const std::uint32_t sharing = (Mode & 0xF0) >> 4;
    if (access > 2 || sharing > 4) return -1;
    // No O_CREAT is passed, so the file must already exist.
    return OpenRegular(FileName, kAccess[access]);
}

std::size_t THandleStream::Read(void* buffer, std::size_t count) {
    auto* out = static_cast<char*>(buffer);
    std::size_t done = 0;
    while (done < count) {
        // The loop runs until count bytes have moved, end of file (n == 0) or an error, and the
        // shorter count is returned instead of an error; kMaxTransfer caps each single call.
        const ssize_t n = ::read(FHandle, out + done, std::min(count - done, kMaxTransfer));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    return done;
}

std::size_t THandleStream::Write(const void* buffer, std::size_t count) {
    const auto* in = static_cast<const char*>(buffer);
    std::size_t done = 0;
    while (done < count) {
        const ssize_t n = ::write(FHandle, in + done, std::min(count - done, kMaxTransfer));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    return done;
}

std::int64_t THandleStream::Seek(std::int64_t offset, TSeekOrigin origin) {
    static constexpr int kWhence[] = {SEEK_SET, SEEK_CUR, SEEK_END};
    // origin indexes kWhence directly, so its integer value must be 0, 1 or 2.
    const off_t position = ::lseek(FHandle, offset, kWhence[static_cast<int>(origin)]);
    if (position < 0) throw Exception("Invalid stream position");
    return position;
}

// The base starts at -1; if a throw leaves the constructor, the destructor does not run, so
// nothing is closed.
TWFileStream::TWFileStream(const std::string& FileName, std::uint16_t Mode) : THandleStream(-1) {
    if (Mode == fmCreate) {
        // The process umask still narrows 0666 for a newly created file.
        FHandle = OpenRegular(FileName, O_RDWR | O_CREAT | O_TRUNC, 0666);
        if (FHandle < 0) throw EFCreateError("Cannot create file " + FileName);
    } else {
        FHandle = WideFileOpen(FileName, Mode);
        if (FHandle < 0) throw EFOpenError("Cannot open file " + FileName);
    }
}

TWFileStream::~TWFileStream() {
    ::close(FHandle);
}
