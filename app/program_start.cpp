/*
 * Chooses how the program runs and runs it, reaching the outside world only through the
 * TProgramStart callbacks. ProgramMain checks, in order, for a self-update stage, a help request,
 * a quiet conversion and a usable display, and otherwise opens the window. TProgramModules sets up
 * and tears down the modules that both the window and the quiet conversion rely on.
 */
#include "app/program_start.h"

#include <QFileInfo>
#include <cstdio>

#include "app/business_model.h"
#include "app/command_line.h"
#include "app/regional_settings.h"
#include "app/settings_helper.h"
#include "statement/DateHelper.h"
#include "statement/ParsedTransaction.h"

namespace {

// The exit code when a failed update stage cannot give up root rights.
constexpr int kRefusedToStart = 1;

}  // namespace

TProgramModules::TProgramModules() {
    LoadRegionalFormatSettings();
    InitializeBusinessModel();
    TDateHelper::Initialize();
}

TProgramModules::~TProgramModules() {
    ShutdownStatementModel();
    FinalizeBusinessModel();
    ShutdownSettingsStore();
}

// Any one non-empty variable is enough; no connection is tried, so a named display that cannot be
// reached still counts here.
bool EnvironmentHasDisplay() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        if (!qEnvironmentVariableIsEmpty(name)) return true;
    return false;
}

void PrintUsage() {
    std::fputs(CommandLineUsage().toLocal8Bit().constData(), stderr);
}

// /proc/self/exe is the kernel's link to the running binary; symLinkTarget gives an empty string
// when it cannot be read.
QString RunningExecutablePath() {
    return QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
}

int ProgramMain(const TProgramStart& start) {
    const QStringList arguments = CommandLineArguments();
    if (IsSelfUpdateStage(arguments)) {
        const QString installed = arguments[1];
        // CopyMe failing skips StartMe. Only when both succeed does this process end with 0;
        // otherwise the command line is set aside and the start goes on as a plain one.
        if (start.CopyMe(RunningExecutablePath(), installed) && start.StartMe(installed)) return 0;
        SkipCommandLine = true;
        if (!start.LeaveRoot()) {
            std::fputs(
                "brovane: the update failed, and the window does not open with root rights\n",
                stderr);
            return kRefusedToStart;
        }
    }
    if (IsHelpRequest(CommandLineArguments())) {
        PrintUsage();
        return kUsageExitCode;
    }
    if (isCommandLineQuiet()) return start.ConvertQuietly();
    // A start without a HasDisplay callback goes on to the window.
    if (start.HasDisplay && !start.HasDisplay()) {
        std::fputs("brovane: no display to show the window on\n", stderr);
        PrintUsage();
        return kUsageExitCode;
    }
    return start.OpenWindow();
}
