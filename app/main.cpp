// The brovane executable: starts the program's modules, does what the command line asks, and
// finishes the modules once every window and list row is gone.
#include <unistd.h>

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "app/business_model.h"
#include "app/command_line.h"
#include "app/form_main.h"
#include "app/program_start.h"
#include "app/quiet_conversion.h"
#include "app/settings_helper.h"
#include "update/run_as_user.h"
#include "update/self_updater.h"

namespace {

// A display that was named but cannot be reached ends Qt's start with a fatal message: the
// program then says how it is used rather than abort.
void NoDisplay(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    std::fputs(qUtf8Printable(qFormatLogMessage(type, context, text) + u'\n'), stderr);
    if (type != QtFatalMsg) return;
    PrintUsage();
    std::_Exit(kUsageExitCode);
}

int OpenMainWindow(int& argc, char** argv) {
    const QtMessageHandler previous = qInstallMessageHandler(&NoDisplay);
    QApplication application(argc, argv);
    qInstallMessageHandler(previous);
    QApplication::setWindowIcon(ProductIcon());
    const TProgramModules modules;
    // Destroyed before the modules end: its destruction frees the rows of its lists.
    TfmMain window;
    window.show();
    return application.exec();
}

int ConvertQuietly() {
    QStringList inputs = CommandLineArguments();
    const QString output = inputs.takeLast();
    // Freeing a million records one at a time took a sixth of a large conversion, and nothing
    // after the output needs them: once the settings are stored the process ends and the system
    // takes its memory back whole. Tests run the conversion without this end, so the sanitizer
    // build still sees every record freed.
    return RunQuietConversion(inputs, output, [](int code) {
        ShutdownSettingsStore();
        std::fflush(nullptr);
        std::_Exit(code);
    });
}

bool LeaveRoot() {
    if (geteuid() != 0) return true;
    const std::optional<TInvokingUser> user = InvokingUser();
    return user && BecomeUser(*user);
}

}  // namespace

int main(int argc, char** argv) {
    // Before any application object exists, which would take Qt's own options out of argv.
    SetCommandLine(argc, argv);

    TProgramStart start;
    start.CopyMe = &TSelfUpdater::CopyMe;
    start.StartMe = &TSelfUpdater::StartMe;
    start.LeaveRoot = &LeaveRoot;
    start.ConvertQuietly = &ConvertQuietly;
    start.OpenWindow = [&] { return OpenMainWindow(argc, argv); };
    start.HasDisplay = &EnvironmentHasDisplay;
    return ProgramMain(start);
}
