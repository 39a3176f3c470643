#include "update/self_updater.h"

#include <fcntl.h>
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

}  // namespace

TUpdateWait SetUpdateWait(TUpdateWait wait) {
    TUpdateWait previous = std::move(InstalledWait());
    InstalledWait() = std::move(wait);
    return previous;
}

bool TSelfUpdater::CopyMe(const QString& source, const QString& dest) {
    // Through a link the program it leads to is replaced, and the link stays.
    const QFileInfo destInfo(dest);
    const QString installed = destInfo.exists() ? destInfo.canonicalFilePath() : dest;
    if (!MayReplace(installed)) return false;
    const QString backup = installed + QStringLiteral("_previous");
    for (int attempt = 0; attempt < kCopyAttempts; ++attempt) {
        Wait(kWaitBeforeCopy);
        // A backup that cannot be made must not stop the replacement.
        ReplaceWithCopy(installed, backup);
        if (ReplaceWithCopy(source, installed)) return true;
    }
    return false;
}

bool TSelfUpdater::StartMe(const QString& location) {
    Wait(kWaitBeforeStart);
    const QFileInfo file(location);
    if (!file.isFile()) return false;
    if (geteuid() != 0) return StartDetached(file.absoluteFilePath(), nullptr);
    const std::optional<TInvokingUser> user = InvokingUser();
    return user && StartDetached(file.absoluteFilePath(), &*user);
}
