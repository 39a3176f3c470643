#include "app/TextFileWriter.h"

namespace {

constexpr std::size_t kFlushAt = 1 << 20;

}  // namespace

TTextFileWriter::TTextFileWriter(const QString& fileName) : FFile(fileName) {
    if (!FFile.open(QIODevice::WriteOnly))
        throw TOutputError("cannot create " + fileName.toStdString() + ": " +
                           FFile.errorString().toStdString());
    FBuffer.reserve(kFlushAt + 4096);
}

TTextFileWriter::~TTextFileWriter() {
    if (FFile.isOpen()) FFile.cancelWriting();
}

void TTextFileWriter::WriteLine(std::string_view line) {
    FBuffer.append(line).append("\r\n");
    if (FBuffer.size() >= kFlushAt) Flush();
}

void TTextFileWriter::EndLine() {
    FBuffer.append("\r\n");
    if (FBuffer.size() >= kFlushAt) Flush();
}

void TTextFileWriter::Flush() {
    if (FBuffer.empty()) return;
    const auto size = static_cast<qint64>(FBuffer.size());
    if (FFile.write(FBuffer.data(), size) != size)
        throw TOutputError("cannot write " + FFile.fileName().toStdString() + ": " +
                           FFile.errorString().toStdString());
    FBuffer.clear();
}

void TTextFileWriter::Commit() {
    Flush();
    if (!FFile.commit())
        throw TOutputError("cannot save " + FFile.fileName().toStdString() + ": " +
                           FFile.errorString().toStdString());
}
