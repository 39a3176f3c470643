// Writes a language file whole or not at all, in the form the engine and the built-in files use:
// UTF-8 with a signature, every line (the last one too) ended by CR LF.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <stdexcept>

// A language file could not be written; the message names the file and the system's reason.
class ELanguageFileWriteError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The file's bytes for lines.
QByteArray LanguageFileBytes(const QStringList& lines);

// Writes the bytes into a new file beside fileName, syncs it to the disk and renames it over
// fileName, so that a failure at any step leaves the old file as it was. A new file gets the
// user's default permissions, a replaced one keeps its own. Throws ELanguageFileWriteError.
void WriteLanguageFile(const QString& fileName, const QByteArray& bytes);
