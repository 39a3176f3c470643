// Saving a language file: its exact bytes, and a failed save that leaves the old file.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "localisation/language_file_writer.h"
#include "tests/localisation/translation_doubles.h"

namespace {

// A failed open is reported with the path but does not stop the test. readAll on the unopened file
// then gives an empty array, which fails the comparison that follows.
QByteArray Read(const QString& path) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll();
}

// Hidden files are included, so a temporary file whose name starts with a dot would still show up
// here.
QStringList Entries(const QString& folder) {
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
}

// Every line ends in CR LF, the last and empty ones included. An empty list still yields the
// signature bytes alone.
TEST(LanguageFileWriter, SignatureAndCrLfAfterEveryLine) {
    EXPECT_EQ(LanguageFileBytes({"[A]", "1 = Übersetzer", "", "2 =x"}),
              QByteArray("\xEF\xBB\xBF[A]\r\n1 = \xC3\x9C" "bersetzer\r\n\r\n2 =x\r\n"));
    EXPECT_EQ(LanguageFileBytes({}), QByteArray("\xEF\xBB\xBF"));
}

TEST(LanguageFileWriter, ReplacesTheFileKeepingItsPermissions) {
    LanguageFolder folder;
    const QString path = folder.Write("de.lng", "old");
    // 0640 differs from a typical default mode, so keeping it shows the replacement copied the old
    // file's mode.
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0640), 0);
    WriteLanguageFile(path, "new bytes");
    EXPECT_EQ(Read(path), "new bytes");
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    // Masking with 07777 keeps only the permission bits, dropping the file-type bits of st_mode.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(Entries(folder.Path()), QStringList{"de.lng"}) << "no temporary file left";

    // A target that does not exist yet is simply created.
    WriteLanguageFile(folder.Path() + "fr.lng", "fresh");
    EXPECT_EQ(Read(folder.Path() + "fr.lng"), "fresh");
}

TEST(LanguageFileWriter, AMissingFolderIsReportedWithTheSystemsReason) {
    LanguageFolder folder;
    const QString path = folder.Path() + "missing/de.lng";
    try {
        WriteLanguageFile(path, "bytes");
        FAIL() << "no error";
    } catch (const ELanguageFileWriteError& error) {
        // The message is the path, ": ", and the system's text for the error, here for a missing
        // parent folder.
        EXPECT_EQ(std::string(error.what()), path.toStdString() + ": No such file or directory");
    }
}

// A write that the system cuts short (here by a file size limit, as a full disk would) leaves
// the old file and no temporary file.
TEST(LanguageFileWriter, AFailedWriteLeavesTheOldFile) {
    // The soft file size limit is lowered to 100 bytes, so writing 1000 bytes fails partway.
    // SIGXFSZ is ignored first, because its default action ends the process. The failing write
    // then returns an error instead.
    LanguageFolder folder;
    const QString path = folder.Write("de.lng", "the old translation");
    rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto previousHandler = ::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = 100;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    std::string reason;
    try {
        WriteLanguageFile(path, QByteArray(1000, 'x'));
    } catch (const ELanguageFileWriteError& error) {
        reason = error.what();
    }
    ::setrlimit(RLIMIT_FSIZE, &saved);
    ::signal(SIGXFSZ, previousHandler);

    EXPECT_EQ(reason, path.toStdString() + ": File too large");
    EXPECT_EQ(Read(path), "the old translation");
    // Besides the untouched old content, the folder holds only de.lng: the cut-short temporary
    // file was removed.
    EXPECT_EQ(Entries(folder.Path()), QStringList{"de.lng"});
}

}  // namespace
