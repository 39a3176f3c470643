// A full disk for the test's own writes: while it lives, no file of this process grows past the
// limit, and a write that would fails with EFBIG ("File too large") instead of ending the process.
#pragma once

#include <signal.h>
#include <sys/resource.h>

class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &FSaved);
        FSavedSignal = ::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{bytes, FSaved.rlim_max};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &FSaved);
        ::signal(SIGXFSZ, FSavedSignal);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit FSaved{};
    sighandler_t FSavedSignal = SIG_DFL;
};
