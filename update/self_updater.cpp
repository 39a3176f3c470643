#include "update/self_updater.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <thread>

#include "update/file_replace.h"
#include "update/run_as_user.h"

namespace {

constexpr int kCopyAttempts = 4;
constexpr std::chrono::milliseconds kWaitBeforeCopy{1000};
constexpr std::chrono::milliseconds kWaitBeforeStart{500};

TUpdateWait& InstalledWait() {
    static TUpdateWait wait;
    return wait;
}

void Wait(std::chrono::milliseconds duration) {
    if (InstalledWait()) {
        InstalledWait()(duration);
    } else {
        std::this_thread::sleep_for(duration);
    }
}

// On Linux a file is replaced through its folder, so that is the right this process needs.
bool MayReplace(const QString& dest) {
    const QByteArray folder = QFile::encodeName(QFileInfo(dest).absolutePath());
    return faccessat(AT_FDCWD, folder.constData(), W_OK | X_OK, AT_EACCESS) == 0;
}

// An update names the installed program by its real path. Anything else (nothing, a folder, a
// link, a file nobody may run) is not replaced: the process may have root rights, and a mistaken
// "setup" line must not cost the user a file or lead the copy somewhere else.
bool IsInstalledProgram(const QByteArray& dest) {
    struct stat st {};
    return ::lstat(dest.constData(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 0111) != 0;
}

}  // namespace

TUpdateWait SetUpdateWait(TUpdateWait wait) {
    TUpdateWait previous = std::move(InstalledWait());
    InstalledWait() = std::move(wait);
    return previous;
}

bool TSelfUpdater::CopyMe(const QString& source, const QString& dest) {
    if (!IsInstalledProgram(QFile::encodeName(dest)) || !MayReplace(dest)) return false;
    const QString backup = dest + QStringLiteral("_previous");
    for (int attempt = 0; attempt < kCopyAttempts; ++attempt) {
        Wait(kWaitBeforeCopy);
        // A backup that cannot be made must not stop the replacement.
        ReplaceWithCopy(dest, backup);
        if (ReplaceWithCopy(source, dest)) return true;
    }
    return false;
}

bool TSelfUpdater::StartMe(const QString& location) {
    Wait(kWaitBeforeStart);
    const QFileInfo file(location);
    if (!file.isFile()) return false;
    if (geteuid() != 0) return StartDetached(file.absoluteFilePath(), {}, nullptr);
    const std::optional<TInvokingUser> user = InvokingUser();
    return user && StartDetached(file.absoluteFilePath(), {}, &*user);
}
