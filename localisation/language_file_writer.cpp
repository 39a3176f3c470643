/*
 * Turns a language file's lines into bytes (the UTF-8 signature, then each line followed by CR LF)
 * and writes them through TSafeFile, reporting its failures as ELanguageFileWriteError.
 */
#include "localisation/language_file_writer.h"

#include <QFile>
#include <string>
#include <string_view>

#include "statement/SafeFile.h"

QByteArray LanguageFileBytes(const QStringList& lines) {
    QByteArray bytes("\xEF\xBB\xBF");
    for (const QString& line : lines) bytes.append(line.toUtf8()).append("\r\n");
    return bytes;
}

void WriteLanguageFile(const QString& fileName, const QByteArray& bytes) {
    try {
        // The path is passed in the file system's own encoding.
        TSafeFile file(QFile::encodeName(fileName).toStdString());
        file.Write(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
        file.Commit();
    } catch (const TSafeFileError& e) {
        throw ELanguageFileWriteError(fileName.toStdString() + ": " + e.what());
    }
}
