// Writes a file whole or not at all: the bytes go into a temporary file beside the target, which
// is synced to disk and checked before it is renamed over the target. Any failure leaves the old
// file byte for byte, removes the temporary file and tells the system's reason.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

// what() is the system's reason, such as "No space left on device".
class TSafeFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TSafeFile {
public:
    // Creates the temporary file. A target that is a symbolic link keeps being one: the file it
    // points to is replaced. The new file takes the old one's permission bits (and owner, where
    // the system allows), or those of a new file when there is none.
    explicit TSafeFile(const std::string& target);
    // Without Commit() the temporary file is removed and the target stays as it was.
    ~TSafeFile();
    TSafeFile(const TSafeFile&) = delete;
    TSafeFile& operator=(const TSafeFile&) = delete;

    void Write(std::string_view bytes);
    // For writers that open the file by its name themselves; Commit() still syncs and checks it.
    const std::string& TempPath() const noexcept { return FTemp; }
    // Syncs, closes and renames the file over the target.
    void Commit();

private:
    std::string FTarget;
    std::string FTemp;
    int FFd = -1;
};

// The system's text for an errno value.
std::string SystemReason(int error);
