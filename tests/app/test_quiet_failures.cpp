// The brovane executable where things go wrong: a full disk under the output, inputs that are no
// readable files, a window asked for without a display, and a huge field. Every run has a time
// limit; the file-size limit stands in for a full disk, which an ordinary user cannot make.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

const std::string kBrovane = BROVANE_BINARY_DIR "/app/brovane";
constexpr auto kTimeLimit = std::chrono::seconds(60);

QByteArray Read(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

struct Outcome {
    bool finished = false;
    bool signalled = false;
    int exitCode = -1;
    long peakKiB = 0;
    QByteArray err;
};

struct RunOptions {
    std::optional<rlim_t> fileSizeLimit;  // bytes
    std::vector<std::string> environment;
};

// A working folder with its own configuration folder; the program runs in it with no display.
class Brovane : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(::access(kBrovane.c_str(), X_OK), 0) << "build the brovane target first";
        ASSERT_TRUE(QDir(FDir.path()).mkdir("config"));
    }

    QString Path(const QString& name) const { return FDir.filePath(name); }

    void WriteFile(const QString& name, const QByteArray& bytes) {
        QFile file(Path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }

    // fork and exec rather than QProcess: the child's limits are set between the two, and the
    // parent learns the child's peak memory.
    Outcome Start(const std::vector<std::string>& arguments, const RunOptions& options = {}) {
        const std::string errFile = Path("stderr.txt").toStdString();
        const std::string folder = FDir.path().toStdString();
        std::vector<std::string> env = {"PATH=/usr/bin:/bin", "HOME=" + folder,
                                        "XDG_CONFIG_HOME=" + folder + "/config", "LANG=en_US.UTF-8",
                                        "LC_ALL=en_US.UTF-8"};
        env.insert(env.end(), options.environment.begin(), options.environment.end());
        std::vector<char*> argv{const_cast<char*>(kBrovane.c_str())};
        for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        std::vector<char*> envp;
        for (std::string& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);

        const pid_t pid = ::fork();
        if (pid == 0) {
            const int err = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            const int none = ::open("/dev/null", O_RDONLY);
            if (err < 0 || none < 0 || ::dup2(err, 2) < 0 || ::dup2(none, 0) < 0 ||
                ::chdir(folder.c_str()) != 0)
                ::_exit(126);
            if (options.fileSizeLimit) {
                // Writes past the limit then fail with EFBIG instead of ending the process.
                ::signal(SIGXFSZ, SIG_IGN);
                const rlimit limit{*options.fileSizeLimit, *options.fileSizeLimit};
                if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(126);
            }
            ::execve(argv[0], argv.data(), envp.data());
            ::_exit(127);
        }
        Outcome run;
        if (pid < 0) return run;
        int status = 0;
        rusage usage{};
        const auto deadline = std::chrono::steady_clock::now() + kTimeLimit;
        pid_t waited = 0;
        while ((waited = ::wait4(pid, &status, WNOHANG, &usage)) == 0 &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (waited == 0) {
            ::kill(pid, SIGKILL);
            ::wait4(pid, &status, 0, &usage);
            return run;
        }
        run.finished = true;
        run.signalled = WIFSIGNALED(status);
        run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        run.peakKiB = usage.ru_maxrss;
        run.err = Read(Path("stderr.txt"));
        return run;
    }

    // Names in the working folder other than those given: left-over temporary files.
    QStringList OtherEntries(const QStringList& expected) const {
        QStringList others =
            QDir(FDir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        for (const QString& name : expected) others.removeAll(name);
        return others;
    }

    QTemporaryDir FDir;
};

const QByteArray kSmallQif =
    "!Type:Bank\nD01/15/2020\nT-42.50\nPCorner Shop\n^\nD01/20/2020\nT1,250.00\nPEmployer\n^\n";

// About 60 bytes of output per transaction.
QByteArray ManyTransactions(int count) {
    QByteArray qif = "!Type:Bank\n";
    for (int i = 0; i < count; ++i)
        qif += "D01/15/2020\nT-" + QByteArray::number(i) + ".50\nPPayee number " +
               QByteArray::number(i) + "\n^\n";
    return qif;
}

// A full disk is found however much was written before it: the old output stays byte for byte,
// no temporary file is left, and the system's reason is told.
TEST_F(Brovane, AFullDiskKeepsTheOldOutput) {
    const struct {
        const char* name;
        QByteArray qif;
        rlim_t limit;
    } cases[] = {
        {"small output", kSmallQif, 64},
        {"large output", ManyTransactions(20000), 64 * 1024},
    };
    const QByteArray old = "old output\r\n";
    for (const auto& c : cases) {
        WriteFile("in.qif", c.qif);
        WriteFile("out.csv", old);
        const Outcome run = Start({"in.qif", "out.csv"}, {c.limit, {}});
        ASSERT_TRUE(run.finished) << c.name;
        EXPECT_EQ(run.exitCode, 1) << c.name << ": " << run.err.toStdString();
        EXPECT_TRUE(run.err.contains("out.csv: Cannot save to this file (File too large)"))
            << c.name << ": " << run.err.toStdString();
        EXPECT_EQ(Read(Path("out.csv")), old) << c.name;
        EXPECT_EQ(OtherEntries({"config", "in.qif", "out.csv", "stderr.txt"}), QStringList())
            << c.name;
    }
    // The same large conversion without the limit succeeds: the limit was what failed.
    const Outcome run = Start({"in.qif", "out.csv"});
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_GT(Read(Path("out.csv")).size(), 64 * 1024);
}

// Every name that gives no readable file is an input failure (2); the other inputs are still
// converted. A file without transactions is read, and only warned about.
TEST_F(Brovane, UnusableInputsExitWithTwo) {
    WriteFile("good.qif", kSmallQif);
    WriteFile("categories.qif", "!Type:Cat\nNFood\nE\n^\n");
    ASSERT_TRUE(QDir(FDir.path()).mkdir("folder.qif"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(Path("fifo.qif")).constData(), 0644), 0);
    const struct {
        const char* name;
        std::string input;
        int exitCode;
        const char* told;
    } cases[] = {
        {"missing file", "missing.qif", 2, "missing.qif: no file matches this name"},
        {"folder", "folder.qif", 2, "folder.qif: no file matches this name"},
        {"FIFO", "fifo.qif", 2, "fifo.qif: no file matches this name"},
        {"device", "/dev/null", 2, "/dev/null: no file matches this name"},
        {"mask without match", "*.ofx", 2, "*.ofx: no file matches this name"},
        {"no transactions", "categories.qif", 0,
         "categories.qif: The file is loaded, but no bank or credit card transactions are found."},
    };
    for (const auto& c : cases) {
        const Outcome run = Start({c.input, "good.qif", "out.csv"});
        ASSERT_TRUE(run.finished) << c.name;
        EXPECT_EQ(run.exitCode, c.exitCode) << c.name << ": " << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(c.told)) << c.name << ": " << run.err.toStdString();
        EXPECT_TRUE(Read(Path("out.csv")).contains("Corner Shop")) << c.name;
    }
}

// "--help", and a window with no display to show it on, print the usage and exit with 2 rather
// than abort in Qt.
TEST_F(Brovane, HelpAndNoDisplayPrintTheUsage) {
    const struct {
        const char* name;
        std::vector<std::string> arguments;
        std::vector<std::string> environment;
    } cases[] = {
        {"help", {"--help"}, {}},
        {"help among files", {"a.qif", "--help", "out.csv"}, {}},
        {"window without display", {}, {}},
        {"window for a file without display", {"a.qif"}, {}},
        {"unreachable display", {"a.qif"}, {"DISPLAY=:9999"}},
    };
    for (const auto& c : cases) {
        const Outcome run = Start(c.arguments, {std::nullopt, c.environment});
        ASSERT_TRUE(run.finished) << c.name;
        EXPECT_FALSE(run.signalled) << c.name;
        EXPECT_EQ(run.exitCode, 2) << c.name << ": " << run.err.toStdString();
        EXPECT_TRUE(run.err.contains("Usage: brovane")) << c.name << ": " << run.err.toStdString();
    }
    EXPECT_FALSE(QFile::exists(Path("out.csv")));
}

// One 10 MB memo: the conversion's memory grows with the field by a small factor, far from the
// hundreds of megabytes that fitting the column widths to it took.
TEST_F(Brovane, AHugeFieldIsConvertedInBoundedMemory) {
    const qsizetype fieldSize = 10 * 1024 * 1024;
    WriteFile("huge.qif",
              "!Type:Bank\nD01/15/2020\nT-1.00\nM" + QByteArray(fieldSize, 'x') + "\n^\n");
    const Outcome run = Start({"huge.qif", "out.csv"});
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_GT(Read(Path("out.csv")).size(), fieldSize);
    std::printf("peak memory of the 10 MB field conversion: %ld MiB\n", run.peakKiB / 1024);
    EXPECT_LT(run.peakKiB, 100 * 1024);
}

}  // namespace
