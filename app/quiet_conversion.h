// The quiet conversion: the statement files named on the command line become one CSV file with no
// window and nothing that waits for a person; what went wrong is told on stderr and in the exit
// code.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>

// The exit codes, the most serious one that happened.
enum TQuietExitCode : int {
    qeConverted = 0,
    qeOutputNotWritten = 1,
    qeInputNotRead = 2,  // the other inputs were converted
};

// Loads the files that inputs name (file names or wildcard masks, in order) and writes their
// checked transaction rows to output: the general CSV layout with its header row, in the lists'
// default masks, with the stored input date order and the stored "Clean to avoid quotes" and "Add
// R to references" options. A name that matches no readable file is an input failure, a file
// without transactions a warning; with no file at all the output holds the header alone. Runs on
// Qt's offscreen platform: no display is needed.
// atEnd, when given, is called with the exit code once the output is closed, while the records
// are still held: the program ends the process there instead of freeing them one by one.
int RunQuietConversion(const QStringList& inputs, const QString& output,
                       const std::function<void(int)>& atEnd = {});
