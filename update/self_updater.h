// The self-update: the second stage of an update, in which the new executable replaces the
// installed one and starts it.
#pragma once

#include <QString>
#include <chrono>
#include <functional>

// How the self-update waits for the ending old program; tests install one that does not sleep.
using TUpdateWait = std::function<void(std::chrono::milliseconds)>;
// Installs wait (an empty one restores the real sleep); returns the one replaced.
TUpdateWait SetUpdateWait(TUpdateWait wait);

class TSelfUpdater {
public:
    // Replaces dest, an installed program (a regular file that may be run, not a link), with a
    // copy of source and keeps the replaced file as dest + "_previous". Only a process that may
    // write dest's folder tries; up to four attempts, each after a wait of a second that gives the
    // old program time to end. True when dest now holds the copy.
    static bool CopyMe(const QString& source, const QString& dest);
    // After half a second, starts location (an existing file, not a folder) with no arguments,
    // detached from this process. A root process starts it as the user who ran pkexec or sudo, or
    // not at all. True when it was handed over, whether or not it then runs.
    static bool StartMe(const QString& location);
};
