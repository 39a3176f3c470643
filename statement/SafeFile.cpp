/*
 * Replaces a file through a dot-named temporary twin in the same folder. The constructor creates
 * the twin with the target's mode and owner, and Write or a writer using TempPath fills it. Commit
 * syncs, closes and renames it over the target, then syncs the folder. Until Commit succeeds, the
 * destructor closes and deletes the twin, and every error arrives as a TSafeFileError carrying
 * strerror's text.
 */
#include "statement/SafeFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

[[noreturn]] void Fail(int error) {
    throw TSafeFileError(SystemReason(error));
}

// Only a symbolic link is resolved, so the rename replaces the file it points to; when realpath
// fails, as for a dangling link, the link path itself is kept.
std::string ResolvedTarget(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    char resolved[PATH_MAX];
    return ::realpath(path.c_str(), resolved) != nullptr ? std::string(resolved) : path;
}

mode_t NewFileMode() {
    // The umask can only be read by setting it, so it is set to zero and restored at once; a umask
    // of 022 gives mode 0644.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

}  // namespace

std::string SystemReason(int error) {
    return error != 0 ? std::strerror(error) : "Unknown error";
}

TSafeFile::TSafeFile(const std::string& target) : FTarget(ResolvedTarget(target)) {
    const std::size_t slash = FTarget.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : FTarget.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? FTarget : FTarget.substr(slash + 1);
    // For "/data/out.qif" this is "/data/.out.qif.XXXXXX", whose last six characters mkostemp
    // replaces; staying in the target's folder keeps the rename on one file system.
    std::string temp = folder + "." + name + ".XXXXXX";
    FFd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (FFd < 0) Fail(errno);
    FTemp = std::move(temp);
    struct stat st {};
    if (::stat(FTarget.c_str(), &st) == 0) {
        // As root the file would otherwise pass to root; elsewhere this fails harmlessly.
        [[maybe_unused]] const int owned = ::fchown(FFd, st.st_uid, st.st_gid);
        ::fchmod(FFd, st.st_mode & 07777);
    } else {
        ::fchmod(FFd, NewFileMode());
    }
}

TSafeFile::~TSafeFile() {
    if (FFd >= 0) ::close(FFd);
    if (!FTemp.empty()) ::unlink(FTemp.c_str());
}

void TSafeFile::Write(std::string_view bytes) {
    if (FFd < 0) throw TSafeFileError("The file is already closed");
    while (!bytes.empty()) {
        const ssize_t n = ::write(FFd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) Fail(errno);
        // A write that moves no bytes is reported as a full disk rather than retried forever.
        if (n == 0) Fail(ENOSPC);
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

void TSafeFile::Commit() {
    if (FFd < 0) throw TSafeFileError("The file is already closed");
    // Delayed write errors (a full disk under a cache) show only here. A file system that cannot
    // sync at all has nothing to report.
    if (::fsync(FFd) != 0 && errno != EINVAL && errno != ENOTSUP) Fail(errno);
    const int fd = FFd;
    // Cleared before close so the destructor never closes it a second time; FTemp stays set until
    // the rename succeeds, so on any failure here the destructor still deletes the temporary file.
    FFd = -1;
    if (::close(fd) != 0) Fail(errno);
    if (std::rename(FTemp.c_str(), FTarget.c_str()) != 0) Fail(errno);
    // After the rename the temporary name is the target's, so the destructor must not unlink it.
    FTemp.clear();
    // The rename itself reaches the disk with the folder.
    const std::size_t slash = FTarget.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : FTarget.substr(0, slash + 1);
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}
