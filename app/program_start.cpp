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

QString RunningExecutablePath() {
    return QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
}

int ProgramMain(const TProgramStart& start) {
    const QStringList arguments = CommandLineArguments();
    if (IsSelfUpdateStage(arguments)) {
        const QString installed = arguments[1];
        if (start.CopyMe(RunningExecutablePath(), installed) && start.StartMe(installed)) return 0;
        SkipCommandLine = true;
        if (!start.LeaveRoot()) {
            std::fputs(
                "brovane: the update failed, and the window does not open with root rights\n",
                stderr);
            return kRefusedToStart;
        }
    }
    if (isCommandLineQuiet()) return start.ConvertQuietly();
    return start.OpenWindow();
}
