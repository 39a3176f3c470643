// The program's start: the second stage of a self-update, a quiet conversion or the main window,
// as the command line asks.
#pragma once

#include <QString>
#include <functional>

// The ways the start can go on. The program passes the real ones; tests watch which one is taken.
struct TProgramStart {
    // The self-update stage: copy the running executable over the installed one, then start that.
    std::function<bool(const QString& source, const QString& dest)> CopyMe;
    std::function<bool(const QString& location)> StartMe;
    // Runs before the window opens after a failed self-update stage, whose process the update may
    // have started as root: gives up root rights, or answers false and no window opens.
    std::function<bool()> LeaveRoot;
    // Each returns the process's exit code.
    std::function<int()> ConvertQuietly;
    std::function<int()> OpenWindow;
    // Whether a window can be shown at all; when not given, the window is tried.
    std::function<bool()> HasDisplay;
};

// The exit code of "--help" and of a command line that needs a window where none can be shown.
constexpr int kUsageExitCode = 2;

// Does what the command line (SetCommandLine) asks for and returns the process's exit code: 0
// after a successful self-update stage, else that of the quiet conversion or of the window. A
// failed self-update stage leads to the window with the arguments ignored. "--help", and a window
// without a display, print the usage text on stderr instead.
int ProgramMain(const TProgramStart& start);

// The program's modules from start to stop, made right after the application object on every way
// that runs the program: the regional settings, then the application record, then the date
// recognition's preferred format from those settings. Ended once every window and list row is
// gone: the statement model frees what no row held, then the application record, and the settings
// store flushes last.
class TProgramModules {
public:
    TProgramModules();
    ~TProgramModules();
    TProgramModules(const TProgramModules&) = delete;
    TProgramModules& operator=(const TProgramModules&) = delete;
};

// The environment names a display or a Qt platform to draw on.
bool EnvironmentHasDisplay();

// Prints the usage text on stderr.
void PrintUsage();

// The running executable's full path; empty when the system does not tell.
QString RunningExecutablePath();
