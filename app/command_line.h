// The program's command line: the arguments as they were given, what they ask the program to do,
// and the existing files that a file name or a wildcard mask among them stands for.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>

// Keeps the arguments after the program's name. Called with main's argv before any Qt application
// object exists, since that removes Qt's own options from argv.
void SetCommandLine(int argc, const char* const* argv);

// Set when the self-update stage was asked for and failed: the arguments then count as absent.
extern bool SkipCommandLine;

// The arguments in order; none while SkipCommandLine is set.
QStringList CommandLineArguments();

// Exactly two arguments, the first being "setup" (case matters): the second stage of an update,
// with the installed executable's path as the second argument.
bool IsSelfUpdateStage(const QStringList& arguments);
// At least two arguments and the last one's extension is ".csv" in any case: the last names the
// CSV file to write and the others the statement files to convert, with no window.
bool IsQuietConversion(const QStringList& arguments);
bool isCommandLineQuiet();
// An argument "--help": the program only tells how it is used.
bool IsHelpRequest(const QStringList& arguments);
// The short usage text, printed for "--help" and when a window is asked for without a display.
QString CommandLineUsage();

// The existing files that one argument names, links followed, folders left out. In the name part
// (after the last "/") "*" stands for any run of characters and "?" for one; the folder part is
// taken as it is. Matches come in the order of their names' code points. An argument without
// wildcards gives itself when it names a file.
QStringList ExpandFileMask(const QString& mask);

// The statement files that a normal start loads: every argument's files, in argument order.
QStringList CommandLineFiles();

// A normal start's loading: hands every command-line file to load in turn (the window shows it and
// reads it into its lists), letting pending events run after each. True when a file was loaded.
bool LoadFromCommandLine(const std::function<void(const QString& file)>& load);
