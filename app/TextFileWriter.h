// Writes a text file whole or not at all: UTF-8 without a signature, CR LF after every line, into
// a temporary file beside the target that replaces the target only once it is complete and synced.
#pragma once

#include <QString>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

class TSafeFile;

// what() is the system's reason, such as "No space left on device".
class TOutputError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TTextFileWriter {
public:
    // Creates the temporary file; raises TOutputError when the target's folder takes none.
    explicit TTextFileWriter(const QString& fileName);
    // Without Commit() the temporary file is removed and the target stays as it was.
    ~TTextFileWriter();
    TTextFileWriter(const TTextFileWriter&) = delete;
    TTextFileWriter& operator=(const TTextFileWriter&) = delete;

    // The line (UTF-8) followed by CR LF.
    void WriteLine(std::string_view line);
    // Lines that already end in CR LF, such as a batch made elsewhere.
    void WriteLines(std::string_view lines);
    // For lines built piece by piece: append the line's text to PendingText(), then EndLine().
    std::string& PendingText() noexcept { return FBuffer; }
    void EndLine();
    // Writes the rest, syncs and renames the file over the target; raises TOutputError when
    // anything failed.
    void Commit();

private:
    void Flush();

    std::unique_ptr<TSafeFile> FFile;
    std::string FBuffer;
};
