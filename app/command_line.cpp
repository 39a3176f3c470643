/*
 * Holds the arguments taken from main and turns them into decisions and file lists. SetCommandLine
 * stores them, and CommandLineArguments hands them out unless SkipCommandLine hides them. The
 * predicates then decide whether the program updates itself, converts without a window or prints
 * its usage. ExpandFileMask uses its own wildcard matcher to resolve each argument to existing
 * files, and LoadFromCommandLine passes those files one by one to the caller's load function.
 */
#include "app/command_line.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <utility>
#include <vector>

bool SkipCommandLine = false;

namespace {

QStringList& GivenArguments() {
    // Built on first use, so SetCommandLine can run from main before anything else has started.
    static QStringList arguments;
    return arguments;
}

// The extension from the name part's last point on, point included; empty without one.
QString Extension(const QString& path) {
    const qsizetype dot = path.lastIndexOf(u'.');
    // A point inside a folder name is no extension. For "a.b/c" the last point (1) lies before the
    // last slash (3), so the result is empty; "x/f.tar.gz" gives ".gz".
    return dot >= 0 && dot > path.lastIndexOf(u'/') ? path.mid(dot) : QString();
}

bool HasWildcard(const QString& name) {
    return name.contains(u'*') || name.contains(u'?');
}

// Whole-name match; "?" takes one code point.
bool Matches(QStringView name, QStringView mask) {
    // A greedy scan with one backtrack point. After a mismatch that follows a "*", the star takes
    // one more code point of name and matching resumes just after the star. Matching "ab.qif"
    // against "*.qif": the star first takes nothing, "a" fails against ".", so the star takes "a",
    // then "ab", and ".qif" matches to the end. Characters other than "?" are compared one UTF-16
    // unit at a time, case-sensitively.
    qsizetype n = 0, m = 0;
    // Where the last "*" began and how much of name it had taken when a later
    // part failed.
    qsizetype starMask = -1, starName = 0;
    const auto step = [](QStringView s, qsizetype i) {
        return i + 1 < s.size() && s[i].isHighSurrogate() && s[i + 1].isLowSurrogate() ? 2 : 1;
    };
    while (n < name.size()) {
        if (m < mask.size() && mask[m] == u'*') {
            starMask = ++m;
            starName = n;
        } else if (m < mask.size() && mask[m] == u'?') {
            n += step(name, n);
            ++m;
        } else if (m < mask.size() && mask[m] == name[n]) {
            ++n;
            ++m;
        } else if (starMask >= 0) {
            // The retry moves one whole code point further, so the star never stops inside a
            // surrogate pair.
            starName += step(name, starName);
            n = starName;
            m = starMask;
        } else {
            return false;
        }
    }
    while (m < mask.size() && mask[m] == u'*') ++m;
    return m == mask.size();
}

}  // namespace

void SetCommandLine(int argc, const char* const* argv) {
    QStringList& arguments = GivenArguments();
    arguments.clear();
    // argv[0], the program's own name, is skipped. Each name is decoded the way Qt decodes local
    // file names.
    for (int i = 1; i < argc; ++i) arguments.append(QFile::decodeName(argv[i]));
}

QStringList CommandLineArguments() {
    // A copy is returned, so callers cannot change the stored list.
    return SkipCommandLine ? QStringList() : GivenArguments();
}

bool IsSelfUpdateStage(const QStringList& arguments) {
    return arguments.size() == 2 && arguments.front() == QStringLiteral("setup");
}

bool IsQuietConversion(const QStringList& arguments) {
    // Upper-casing in ASCII only: no other letter may turn a name into ".CSV".
    return arguments.size() >= 2 && Extension(arguments.back()).toLatin1().toUpper() == ".CSV";
}

bool isCommandLineQuiet() {
    return IsQuietConversion(CommandLineArguments());
}

bool IsHelpRequest(const QStringList& arguments) {
    return arguments.contains(QStringLiteral("--help"));
}

QString CommandLineUsage() {
    return QStringLiteral(
        "Usage: brovane [FILE...]\n"
        "         opens the window (a display is needed) and loads the statement files\n"
        "       brovane FILE... OUTPUT.csv\n"
        "         converts the checked transactions of the statement files into one CSV file,\n"
        "         without a window\n"
        "A FILE may be a mask such as \"*.qif\". Exit codes of a conversion: 0 converted,\n"
        "1 the output was not written, 2 an input was not read (the others were converted).\n");
}

QStringList ExpandFileMask(const QString& mask) {
    const qsizetype slash = mask.lastIndexOf(u'/');
    // The folder keeps its trailing slash, so folder + entry rebuilds the path. A mask without a
    // slash gives an empty folder, which is read as the current one below.
    const QString folder = mask.left(slash + 1);
    const QString name = mask.mid(slash + 1);
    if (!HasWildcard(name)) return QFileInfo(mask).isFile() ? QStringList{mask} : QStringList();

    const QStringList entries =
        QDir(folder.isEmpty() ? QStringLiteral(".") : folder)
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                       QDir::Unsorted);
    // Sorted by code points, which UTF-8 bytes keep and UTF-16 units do not.
    std::vector<std::pair<QByteArray, QString>> sorted;
    sorted.reserve(static_cast<std::size_t>(entries.size()));
    for (const QString& entry : entries) sorted.emplace_back(entry.toUtf8(), entry);
    std::sort(sorted.begin(), sorted.end());
    QStringList files;
    for (const auto& [key, entry] : sorted) {
        if (!Matches(entry, name)) continue;
        const QString candidate = folder + entry;
        if (QFileInfo(candidate).isFile()) files.append(candidate);
    }
    return files;
}

QStringList CommandLineFiles() {
    QStringList files;
    for (const QString& argument : CommandLineArguments()) files += ExpandFileMask(argument);
    return files;
}

bool LoadFromCommandLine(const std::function<void(const QString& file)>& load) {
    const QStringList files = CommandLineFiles();
    for (const QString& file : files) {
        load(file);
        // Between files the window can paint and take input, so a long list does not freeze it.
        QCoreApplication::processEvents();
    }
    // True when at least one file was found, whether or not load managed to read it.
    return !files.isEmpty();
}
