#include "localisation/language_file_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QRandomGenerator>
#include <cerrno>
#include <cstring>
#include <string>

namespace {

[[noreturn]] void Fail(const QString& fileName, int error) {
    throw ELanguageFileWriteError(fileName.toStdString() + ": " + std::strerror(error));
}

// Closes the descriptor and removes the temporary file unless the rename took it.
class TTemporaryFile {
public:
    TTemporaryFile(int fd, QByteArray path) : FFd(fd), FPath(std::move(path)) {}
    ~TTemporaryFile() {
        if (FFd >= 0) ::close(FFd);
        if (!FRenamed) ::unlink(FPath.constData());
    }
    TTemporaryFile(const TTemporaryFile&) = delete;
    TTemporaryFile& operator=(const TTemporaryFile&) = delete;

    int Fd() const { return FFd; }
    const QByteArray& Path() const { return FPath; }
    // Closes the descriptor; the close reports late write errors, so its result counts.
    int Close() {
        const int result = ::close(FFd);
        FFd = -1;
        return result;
    }
    void Renamed() { FRenamed = true; }

private:
    int FFd;
    QByteArray FPath;
    bool FRenamed = false;
};

// A fresh hidden file in the target's folder, created with the user's default permissions.
TTemporaryFile CreateBeside(const QString& fileName, const QByteArray& target) {
    const qsizetype slash = target.lastIndexOf('/');
    const QByteArray folder = target.left(slash + 1);
    const QByteArray name = target.mid(slash + 1);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QByteArray path = folder + '.' + name + '.' +
                                QByteArray::number(QRandomGenerator::global()->generate(), 36);
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) return TTemporaryFile(fd, path);
        if (errno != EEXIST) Fail(fileName, errno);
    }
    Fail(fileName, EEXIST);
}

}  // namespace

QByteArray LanguageFileBytes(const QStringList& lines) {
    QByteArray bytes("\xEF\xBB\xBF");
    for (const QString& line : lines) bytes.append(line.toUtf8()).append("\r\n");
    return bytes;
}

void WriteLanguageFile(const QString& fileName, const QByteArray& bytes) {
    const QByteArray target = QFile::encodeName(fileName);
    TTemporaryFile temporary = CreateBeside(fileName, target);
    struct stat existing {};
    if (::stat(target.constData(), &existing) == 0 &&
        ::fchmod(temporary.Fd(), existing.st_mode & 07777) != 0)
        Fail(fileName, errno);
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(temporary.Fd(), data, static_cast<std::size_t>(left));
        if (written < 0) {
            if (errno == EINTR) continue;
            Fail(fileName, errno);
        }
        data += written;
        left -= written;
    }
    if (::fsync(temporary.Fd()) != 0) Fail(fileName, errno);
    if (temporary.Close() != 0) Fail(fileName, errno);
    if (::rename(temporary.Path().constData(), target.constData()) != 0) Fail(fileName, errno);
    temporary.Renamed();
}
