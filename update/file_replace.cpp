/*
 * Copies one file over another by writing a hidden temporary file next to the target and renaming
 * it into place. The source is opened and checked to be a regular file. Its contents go into a
 * mkostemp file named ".<target name>.XXXXXX" in the target's directory, so the rename stays
 * within one filesystem. The steps run in order: copy, permissions, fsync, close, rename. If any
 * step fails, the temporary file is unlinked.
 */
#include "update/file_replace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <string>

namespace {

// Closes the descriptor when the scope ends.
class Fd {
public:
    // Owns one descriptor, and -1 means it owns none. Closing before reassigning FFd is not needed
    // because copying is disabled.
    explicit Fd(int fd) : FFd(fd) {}
    ~Fd() {
        if (FFd >= 0) ::close(FFd);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return FFd; }
    // Closes now, reporting whether the data reached the file.
    bool Close() {
        // FFd is cleared before closing so the destructor never closes the same number a second
        // time.
        const int fd = FFd;
        FFd = -1;
        return ::close(fd) == 0;
    }

private:
    int FFd;
};

// write may accept fewer bytes than asked for, so the loop advances past what was written. A call
// interrupted by a signal (EINTR) is retried.
bool WriteAll(int fd, const char* data, ssize_t size) {
    while (size > 0) {
        const ssize_t written = ::write(fd, data, static_cast<size_t>(size));
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += written;
        size -= written;
    }
    return true;
}

bool CopyContents(int from, int to) {
    char buffer[1 << 16];
    for (;;) {
        // A read of 0 bytes is end of file. Data is copied in 64 KiB blocks through a stack
        // buffer.
        const ssize_t got = ::read(from, buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (got == 0) return true;
        if (!WriteAll(to, buffer, got)) return false;
    }
}

}  // namespace

bool ReplaceWithCopy(const QString& from, const QString& to) {
    const std::string source = QFile::encodeName(from).toStdString();
    const QFileInfo target(to);
    // An absolute path keeps the temporary file's directory and the rename target in agreement,
    // even when to is relative.
    const std::string targetPath = QFile::encodeName(target.absoluteFilePath()).toStdString();

    Fd in(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat sourceStat {};
    // fstat on the opened descriptor checks the very file that will be read. Directories, devices
    // and pipes are refused.
    if (in.get() < 0 || ::fstat(in.get(), &sourceStat) != 0 || !S_ISREG(sourceStat.st_mode))
        return false;
    struct stat targetStat {};
    // Never the set-id bits: the copy belongs to this process's user, perhaps root.
    const mode_t mode =
        (::stat(targetPath.c_str(), &targetStat) == 0 ? targetStat.st_mode : sourceStat.st_mode) &
        0777;

    std::string temporary = QFile::encodeName(target.absolutePath()).toStdString() + "/." +
                            QFile::encodeName(target.fileName()).toStdString() + ".XXXXXX";
    // mkostemp rewrites the XXXXXX in place, which is why temporary is a mutable string. It
    // creates the file with mode 0600, and fchmod then applies the chosen mode.
    Fd out(::mkostemp(temporary.data(), O_CLOEXEC));
    if (out.get() < 0) return false;
    const bool written = CopyContents(in.get(), out.get()) && ::fchmod(out.get(), mode) == 0 &&
                         ::fsync(out.get()) == 0;
    // Close is checked because a write error may only be reported at close, and it happens before
    // any unlink. rename swaps the target in one step.
    if (!out.Close() || !written || ::rename(temporary.c_str(), targetPath.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}
