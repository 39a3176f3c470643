// Starting programs on behalf of the user: a process that runs as root (through pkexec or sudo)
// hands its work back to the user who started it, so that no window ever runs with root rights.
#pragma once

#include <sys/types.h>

#include <QString>
#include <QStringList>
#include <optional>
#include <string>
#include <vector>

struct TInvokingUser {
    uid_t Uid = 0;
    gid_t Gid = 0;
    std::vector<gid_t> Groups;
    std::string Name;
    std::string Home;
};

// The user named by PKEXEC_UID, else by SUDO_UID. Nothing when neither names a known user other
// than root.
std::optional<TInvokingUser> InvokingUser();

// Gives up this process's root rights for good: it becomes user, with the user's groups, and HOME,
// USER and LOGNAME describe the user. False when any step fails; the process must then not go on
// as if it were the user.
bool BecomeUser(const TInvokingUser& user);

// Starts program with arguments (each passed as it is, never through a shell) in a session of
// its own, not as a child of this process; as user when one is given. True only once the program
// has really been started; it may still fail afterwards.
bool StartDetached(const QString& program, const QStringList& arguments, const TInvokingUser* user);
