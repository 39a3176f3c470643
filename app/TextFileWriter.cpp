/*
 * Collects output in a memory buffer and hands it to TSafeFile in writes of about 1 MiB. Any
 * TSafeFileError is turned into TOutputError with the same message.
 */
#include "app/TextFileWriter.h"

#include <QFile>

#include "statement/SafeFile.h"

namespace {

// 1 MiB; the buffer is written out once it reaches this size.
constexpr std::size_t kFlushAt = 1 << 20;

// The safe file's errors as the writer's own.
template <class Action>
void Translated(Action action) {
    try {
        action();
    } catch (const TSafeFileError& e) {
        throw TOutputError(e.what());
    }
}

}  // namespace

TTextFileWriter::TTextFileWriter(const QString& fileName) {
    Translated(
        [&] { FFile = std::make_unique<TSafeFile>(QFile::encodeName(fileName).toStdString()); });
    // The extra 4096 bytes let a line appended just under the threshold fit without growing the
    // buffer.
    FBuffer.reserve(kFlushAt + 4096);
}

TTextFileWriter::~TTextFileWriter() = default;

void TTextFileWriter::WriteLine(std::string_view line) {
    FBuffer.append(line).append("\r\n");
    if (FBuffer.size() >= kFlushAt) Flush();
}

void TTextFileWriter::WriteLines(std::string_view lines) {
    // A large batch is written as it stands rather than copied into the buffer first.
    if (lines.size() >= kFlushAt / 4) {
        Flush();
        Translated([&] { FFile->Write(lines); });
        return;
    }
    FBuffer.append(lines);
    if (FBuffer.size() >= kFlushAt) Flush();
}

void TTextFileWriter::EndLine() {
    FBuffer.append("\r\n");
    if (FBuffer.size() >= kFlushAt) Flush();
}

void TTextFileWriter::Flush() {
    if (FBuffer.empty()) return;
    Translated([&] { FFile->Write(FBuffer); });
    FBuffer.clear();
}

void TTextFileWriter::Commit() {
    Flush();
    Translated([&] { FFile->Commit(); });
}
