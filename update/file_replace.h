// Replacing a file with a copy of another without ever leaving it half written: the copy is made
// beside the target and renamed over it, which also works while the old file is a running program.
#pragma once

#include <QString>

// Makes to a copy of from. The copy takes the permissions of the file it replaces (of from when to
// does not exist yet), without set-user-id or set-group-id. False, with to unchanged and no stray
// file left, when any step fails.
bool ReplaceWithCopy(const QString& from, const QString& to);
