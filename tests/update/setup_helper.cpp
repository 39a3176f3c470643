// A stand-in for a new version of the program in the end-to-end update test. Started with
// "setup DEST" it replaces DEST with itself and starts it, as the program's start does; started
// without arguments it leaves a marker file beside itself.
#include <QFile>
#include <QFileInfo>
#include <cstring>

#include "update/self_updater.h"

int main(int argc, char** argv) {
    const QString self = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
    if (argc == 3 && std::strcmp(argv[1], "setup") == 0) {
        const QString dest = QFile::decodeName(argv[2]);
        return TSelfUpdater::CopyMe(self, dest) && TSelfUpdater::StartMe(dest) ? 0 : 1;
    }
    QFile marker(self + QStringLiteral(".started"));
    if (!marker.open(QIODevice::WriteOnly)) return 1;
    marker.write("started\n");
    return 0;
}
