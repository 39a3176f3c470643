/*
 * Checks that TSafeFile changes its target path only when Commit is called. Each test gets a fresh
 * directory from mkdtemp, and EntryCount confirms that only the target is left in it, with no
 * leftover temporary file. The tests cover four things: replacing an existing read-only file keeps
 * its mode, a new file takes its mode from the umask, destroying the object without Commit leaves
 * the old bytes, and a failed write or open throws TSafeFileError carrying the system's message.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "statement/SafeFile.h"
#include "tests/support/FileSizeLimit.h"

namespace {

namespace fs = std::filesystem;

class SafeFileTest : public testing::Test {
protected:
    void SetUp() override {
        // mkdtemp rewrites the XXXXXX in place, so the name must be a writable array rather than a
        // pointer to a literal.
        char name[] = "/tmp/safe_file_test.XXXXXX";
        ASSERT_NE(::mkdtemp(name), nullptr);
        FDir = name;
    }
    // remove_all deletes the directory with everything in it, so a failed test leaves nothing
    // behind for the next one.
    void TearDown() override { fs::remove_all(FDir); }

    std::string Path(const char* name) const { return (FDir / name).string(); }

    // The temporary stream is flushed and closed at the end of the statement, so the bytes are on
    // disk before the next line runs.
    static void Put(const std::string& path, const std::string& bytes) {
        std::ofstream(path, std::ios::binary) << bytes;
    }
    static std::string Get(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // The distance from the directory iterator to the default end iterator is the number of
    // entries in the directory.
    std::size_t EntryCount() const {
        return static_cast<std::size_t>(std::distance(fs::directory_iterator(FDir), {}));
    }

    fs::path FDir;
};

TEST_F(SafeFileTest, ReplacesTheTargetOnlyOnCommitAndKeepsItsMode) {
    const std::string target = Path("out.csv");
    Put(target, "old");
    // The mode is read-only, and it must survive the replacement.
    ASSERT_EQ(::chmod(target.c_str(), 0444), 0);
    {
        TSafeFile file(target);
        file.Write("new ");
        file.Write("text");
        // Before Commit the written bytes are invisible at the target.
        EXPECT_EQ(Get(target), "old");
        file.Commit();
    }
    EXPECT_EQ(Get(target), "new text");
    struct stat st {};
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0444u);
    // A count of one means the temporary file did not outlive the object.
    EXPECT_EQ(EntryCount(), 1u);
}

TEST_F(SafeFileTest, ANewFileTakesTheUsualMode) {
    // With mask 022, a file created with mode 0666 ends up 0644 (0666 with 022 cleared), which is
    // what the check expects.
    const mode_t mask = ::umask(022);
    {
        TSafeFile file(Path("new.csv"));
        file.Commit();
    }
    ::umask(mask);
    struct stat st {};
    ASSERT_EQ(::stat(Path("new.csv").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u);
}

TEST_F(SafeFileTest, WithoutCommitNothingChanges) {
    Put(Path("out.csv"), "old");
    {
        TSafeFile file(Path("out.csv"));
        file.Write("new");
    }
    EXPECT_EQ(Get(Path("out.csv")), "old");
    EXPECT_EQ(EntryCount(), 1u);
}

// The failure carries the system's reason and leaves the old file and no temporary file.
TEST_F(SafeFileTest, AFailedWriteTellsTheSystemsReason) {
    Put(Path("out.csv"), "old");
    {
        TSafeFile file(Path("out.csv"));
        // The write of 21 bytes goes past the eight that full allows.
        const FileSizeLimit full(8);
        try {
            file.Write("more than eight bytes");
            ADD_FAILURE() << "written";
        } catch (const TSafeFileError& e) {
            EXPECT_STREQ(e.what(), "File too large");
        }
    }
    EXPECT_EQ(Get(Path("out.csv")), "old");
    EXPECT_EQ(EntryCount(), 1u);
    try {
        // The constructor itself throws when the directory is missing, before any write.
        TSafeFile file(Path("missing/out.csv"));
        ADD_FAILURE() << "created";
    } catch (const TSafeFileError& e) {
        EXPECT_STREQ(e.what(), "No such file or directory");
    }
}

}  // namespace
