/*
 * Works out which user started this root process through pkexec or sudo, reads that user's account
 * and groups, and either turns the process itself into that user or starts a program detached from
 * it, optionally as that user. InvokingUser reads PKEXEC_UID or SUDO_UID and fills a TInvokingUser
 * through LookUp; BecomeUser and StartDetached both rely on DropRights for the change of identity.
 * StartDetached builds every string and pointer array before it forks, then uses a double fork and
 * a close-on-exec pipe to learn whether the exec itself succeeded.
 */
#include "update/run_as_user.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QFile>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>

// The process environment, read directly so it can be copied into the new program's envp or
// filtered by EnvironmentFor.
extern char** environ;

namespace {

// Accepts only a text made entirely of digits that fits uid_t: "1000" gives 1000, while "1000x",
// "-1", an empty or unset variable, or a number too large for uid_t give nothing.
std::optional<uid_t> UidFromEnvironment(const char* name) {
    const char* text = std::getenv(name);
    if (text == nullptr || *text == '\0') return std::nullopt;
    const char* end = text + std::strlen(text);
    unsigned long uid = 0;
    const auto [last, error] = std::from_chars(text, end, uid);
    if (error != std::errc() || last != end || uid != static_cast<uid_t>(uid)) return std::nullopt;
    return static_cast<uid_t>(uid);
}

std::optional<TInvokingUser> LookUp(uid_t uid) {
    // A fixed 16 KiB buffer; an account record that needs more makes getpwuid_r fail with ERANGE,
    // and then no user is returned.
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr)
        return std::nullopt;
    TInvokingUser user;
    user.Uid = entry.pw_uid;
    user.Gid = entry.pw_gid;
    user.Name = entry.pw_name;
    user.Home = entry.pw_dir;
    // getgrouplist returns -1 and raises count to the number it needs when the array is too small,
    // so the loop grows the array until the call fits; the last resize trims it to the groups
    // actually found.
    int count = 64;
    user.Groups.resize(static_cast<std::size_t>(count));
    while (getgrouplist(entry.pw_name, entry.pw_gid, user.Groups.data(), &count) < 0) {
        user.Groups.resize(static_cast<std::size_t>(count));
    }
    user.Groups.resize(static_cast<std::size_t>(count));
    return user;
}

// Only system calls: safe between fork and exec.
bool DropRights(const TInvokingUser& user) {
    // The groups and the group id must change before the user id, because once setuid drops root
    // the process may no longer change them. Both the real and the effective uid are checked
    // afterwards. A final setuid(0) must fail, proving root cannot be regained; for the root user
    // itself that test is skipped.
    return setgroups(user.Groups.size(), user.Groups.data()) == 0 && setgid(user.Gid) == 0 &&
           setuid(user.Uid) == 0 && getuid() == user.Uid && geteuid() == user.Uid &&
           (user.Uid == 0 || setuid(0) != 0);
}

// The current environment with HOME, USER and LOGNAME replaced by the user's.
std::vector<std::string> EnvironmentFor(const TInvokingUser& user) {
    std::vector<std::string> result;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text = *entry;
        // The old values are dropped so each of the three names appears only once, with the user's
        // value appended below.
        if (text.starts_with("HOME=") || text.starts_with("USER=") || text.starts_with("LOGNAME="))
            continue;
        result.push_back(text);
    }
    result.push_back("HOME=" + user.Home);
    result.push_back("USER=" + user.Name);
    result.push_back("LOGNAME=" + user.Name);
    return result;
}

// The pointers point into texts, so texts must outlive the array and stay unmodified; the trailing
// null ends the list as execve needs.
std::vector<char*> Pointers(std::vector<std::string>& texts) {
    std::vector<char*> result;
    for (std::string& text : texts) result.push_back(text.data());
    result.push_back(nullptr);
    return result;
}

}  // namespace

std::optional<TInvokingUser> InvokingUser() {
    std::optional<uid_t> uid = UidFromEnvironment("PKEXEC_UID");
    if (!uid) uid = UidFromEnvironment("SUDO_UID");
    // A uid of 0 means root ran the program itself, so there is no other user to hand back to.
    if (!uid || *uid == 0) return std::nullopt;
    return LookUp(*uid);
}

bool BecomeUser(const TInvokingUser& user) {
    if (!DropRights(user)) return false;
    // The environment changes only after the rights are given up; any failed setenv still makes
    // the whole call false.
    return setenv("HOME", user.Home.c_str(), 1) == 0 && setenv("USER", user.Name.c_str(), 1) == 0 &&
           setenv("LOGNAME", user.Name.c_str(), 1) == 0;
}

bool StartDetached(const QString& program, const QStringList& arguments, const TInvokingUser* user) {
    // Everything the new process needs is prepared here: after fork only system calls are safe.
    std::string path = QFile::encodeName(program).toStdString();
    std::vector<std::string> argumentTexts{path};
    for (const QString& argument : arguments) argumentTexts.push_back(argument.toLocal8Bit().toStdString());
    std::vector<char*> argv = Pointers(argumentTexts);
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) environment.emplace_back(*entry);
    // With a user, the copied environment is replaced by one with that user's HOME, USER and
    // LOGNAME.
    if (user != nullptr) environment = EnvironmentFor(*user);
    std::vector<char*> envp = Pointers(environment);

    // The program's start is confirmed through a pipe that closes on exec: it delivers nothing
    // when the program runs, and the error number when it could not be started.
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) return false;
    // The intermediate child ends at once, so the program is adopted by init and this process
    // never has to reap it.
    const pid_t child = fork();
    if (child < 0) {
        close(report[0]);
        close(report[1]);
        return false;
    }
    if (child == 0) {
        close(report[0]);
        // A new session detaches the program from this process's terminal and process group.
        setsid();
        const pid_t grandchild = fork();
        // The intermediate child exits with 0 when the second fork worked and 1 when it failed;
        // the parent accepts only 0.
        if (grandchild != 0) _exit(grandchild < 0 ? 1 : 0);
        // Reported when DropRights fails, since no errno from the exec exists then.
        int error = EPERM;
        if (user == nullptr || DropRights(*user)) {
            const int null = open("/dev/null", O_RDONLY);
            if (null >= 0) {
                dup2(null, STDIN_FILENO);
                if (null != STDIN_FILENO) close(null);
            }
            // Everything but the report pipe is closed; the pipe goes with the exec.
            const int keep = report[1] > 2 ? report[1] : fcntl(report[1], F_DUPFD_CLOEXEC, 3);
            if (keep > 3) close_range(3, static_cast<unsigned>(keep) - 1, 0);
            close_range(static_cast<unsigned>(keep) + 1, ~0U, 0);
            execve(path.c_str(), argv.data(), envp.data());
            error = errno;
            // Any error must go through the descriptor that survived the closing above.
            report[1] = keep;
        }
        while (write(report[1], &error, sizeof error) < 0 && errno == EINTR) {
        }
        _exit(127);
    }
    // The parent's copy of the write end must close, or the read below would never see
    // end-of-file.
    close(report[1]);
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) {
            close(report[0]);
            return false;
        }
    }
    int error = 0;
    ssize_t got;
    // The read returns 0 only after every write end has closed: the intermediate child exited and
    // the grandchild either exec'd, closing the pipe through O_CLOEXEC, or wrote an error number
    // first.
    while ((got = read(report[0], &error, sizeof error)) < 0 && errno == EINTR) {
    }
    close(report[0]);
    // For example, a missing program makes execve fail with ENOENT; those bytes arrive, got is 4
    // rather than 0, and the result is false.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 && got == 0;
}
