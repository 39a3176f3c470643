// Zip archives: opening one and reading its stored and deflated entries by name, and writing new
// ones of deflated files and folders; with the byte-buffer and name routines both halves share.
// Failures raise Exception (file errors EFOpenError / EFCreateError) with fixed English texts.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "update/Stream.h"
#include "update/xlshash.h"

using TBytes = std::vector<std::uint8_t>;

enum class TArchiveMode { ArchiveModeNone, ArchiveModeOpen, ArchiveModeCreate };

// The method numbers of the format; only cmStored and cmDeflated can be read.
enum class TCompressionMethod : std::uint16_t {
    cmStored = 0,
    cmShrunk,
    cmReduced1,
    cmReduced2,
    cmReduced3,
    cmReduced4,
    cmImploded,
    cmTokenizingReserved,
    cmDeflated,
    cmDeflated64,
    cmDCLImploding,
    cmPKWAREReserved
};

// Little-endian values in byte buffers. The Put routines return how many bytes they stored; every
// routine raises "Buffer overrun" rather than touch a byte outside the buffer.
int PutWord(TBytes& buffer, std::size_t index, std::uint16_t value);
int PutLongWord(TBytes& buffer, std::size_t index, std::uint32_t value);
// The bytes of text, without length or terminator.
int PutAnsiString(TBytes& buffer, std::size_t index, std::string_view text);
std::uint16_t GetWord(const TBytes& buffer, std::size_t index);
std::uint32_t GetLongWord(const TBytes& buffer, std::size_t index);
// length bytes as text in the system code page (see AnsiToUtf8).
std::string GetAnsiString(const TBytes& buffer, std::size_t index, std::size_t length);

// Every occurrence of OldPattern replaced, case-sensitive, left to right; an empty OldPattern
// changes nothing.
std::string WideStringReplace(std::string_view S, std::string_view OldPattern,
                              std::string_view NewPattern);
// A stored name as the index and the writer see it: backslashes become "/" (a pair of them one
// "/"), everything up to a ":/" that does not start the name is dropped, then one leading "/".
std::string NormalizeZipPath(std::string_view name);
// The 1-based position, in code points, where the last SubStr in S begins; -1 when there is none;
// the length of S for an empty SubStr.
int LastPos(std::string_view S, std::string_view SubStr);

// One local file header. A header read from an archive keeps no name: the entry's name is its
// central record's, and keeping both would let one hostile header be held 65535 times.
class TLocalFile {
public:
    TLocalFile() = default;
    // The header of a new entry: method 8 for a file, 0 for a folder; CRC-32 and sizes 0.
    TLocalFile(const std::string& AFileName, bool isFile, double date);

    // 1, or -1 for a wrong signature or a header that does not lie whole inside the archive.
    int Parse(TStream& inputstream, std::int64_t offset);
    // Writes the header at the stream's position; DataOffset is then where the data starts.
    void Store(TStream& outputstream);
    // Writes the final CRC-32 and sizes into the stored header.
    void Update(TStream& outputstream, std::uint32_t crc32, std::uint32_t compressedsize,
                std::uint32_t auncompressedsize);

    std::int64_t Size() const { return FMinSize + FFilenameLength + FExtrafieldLength; }
    std::int64_t DataOffset() const { return FOffset; }
    std::uint32_t CompressedSize() const { return FCompressedSize; }
    std::uint32_t UncompressedSize() const { return FUncompressedSize; }
    std::uint32_t Crc32() const { return FCrc32; }
    std::uint16_t GeneralPurposeBitFlags() const { return FGeneralPurposeBitFlags; }
    const std::string& FileName() const { return FFileName; }

private:
    std::uint16_t FVersionNeededToExtract = 0;
    std::uint16_t FGeneralPurposeBitFlags = 0;
    std::uint16_t FCompressionMethod = 0;
    std::uint32_t FLastModFileTimeDate = 0;
    std::uint32_t FCrc32 = 0;
    std::uint32_t FCompressedSize = 0;
    std::uint32_t FUncompressedSize = 0;
    std::uint16_t FFilenameLength = 0;
    std::uint16_t FExtrafieldLength = 0;
    std::string FFileName;
    std::int64_t FOffset = 0;
    static constexpr int FMinSize = 30;
};

// One central directory record.
class TCentralDirectoryFile {
public:
    static constexpr std::uint32_t FfaDirectory = 16;
    static constexpr std::uint32_t FfaArchive = 32;

    TCentralDirectoryFile() = default;
    // The record of a new entry whose local header starts at offset.
    static std::unique_ptr<TCentralDirectoryFile> CreateFile(const std::string& filename,
                                                             double date, std::uint32_t offset);
    static std::unique_ptr<TCentralDirectoryFile> CreateFolder(const std::string& foldername,
                                                               double date, std::uint32_t offset);

    // Reads the record at the stream's position and leaves the stream on the next one: 1, or -1
    // for a wrong signature or a record cut off by the end of the archive.
    int Parse(TStream& inputstream);
    // The final CRC-32 and sizes, in memory only.
    void Update(std::uint32_t aCrc32, std::uint32_t acompressedsize,
                std::uint32_t auncompressedsize);
    void Store(TStream& outputstream);

    TCompressionMethod CompressionMethod() const {
        return static_cast<TCompressionMethod>(FCompressionMethod);
    }
    std::uint32_t LocalFileHeaderOffset() const { return FRelativeOffsetOfLocalHeader; }
    const std::string& FileName() const { return FFileName; }
    bool IsFolder() const { return (FExternalFileAttributes & FfaDirectory) != 0; }
    std::int64_t Size() const {
        return FMinSize + FFileNameLength + FExtraFieldLength + FFileCommentLength;
    }
    std::uint32_t UnCompressedSize() const { return FUnCompressedSize; }
    std::uint32_t CompressedSize() const { return FCompressedSize; }
    std::uint32_t Crc32() const { return FCrc32; }
    std::uint16_t GeneralPurposeBitFlags() const { return FGeneralPurposeBitFlags; }
    std::uint32_t LastModFileTimeDate() const { return FLastmodFileTimeDate; }
    std::uint32_t ExternalFileAttributes() const { return FExternalFileAttributes; }

private:
    static std::unique_ptr<TCentralDirectoryFile> CreateEntry(const std::string& name, bool isFile,
                                                              double date, std::uint32_t offset);

    std::uint16_t FVersionMadeBy = 0;
    std::uint16_t FVersionNeededToExtract = 0;
    std::uint16_t FGeneralPurposeBitFlags = 0;
    std::uint16_t FCompressionMethod = 0;
    std::uint32_t FLastmodFileTimeDate = 0;
    std::uint32_t FCrc32 = 0;
    std::uint32_t FCompressedSize = 0;
    std::uint32_t FUnCompressedSize = 0;
    std::uint16_t FFileNameLength = 0;
    std::uint16_t FExtraFieldLength = 0;
    std::uint16_t FFileCommentLength = 0;
    std::uint16_t FDiscNumberStart = 0;
    std::uint16_t FInternalFileAttributes = 0;
    std::uint32_t FExternalFileAttributes = 0;
    std::uint32_t FRelativeOffsetOfLocalHeader = 0;
    std::string FFileName;
    static constexpr int FMinSize = 46;
};

// The end of central directory record.
class TEndOfCentralDirectoryRecord {
public:
    static constexpr int FMinSize = 22;
    static constexpr int FMaxSize = 22 + 65535;

    // Searches the last FMaxSize bytes of the archive, from the end backwards, for the record's
    // signature; the one nearest the end whose 22 bytes lie inside the archive counts. Its offset,
    // or -1; an archive of FMinSize bytes or less is never searched.
    std::int64_t Locate(TStream& inputstream);
    // Decodes the record's fields from the 22 bytes at index.
    void ParseBuffer(const TBytes& buffer, std::size_t index);
    // One more entry on this disk and in total; "Too many entries" past 65535.
    void IncEntries();
    // Writes the record at the stream's position, which also ends the central directory.
    void Store(TStream& outputstream);

    std::uint32_t OffsetOfStartCD() const { return FOffsetOfStartCD; }
    void SetOffsetOfStartCD(std::uint32_t value) { FOffsetOfStartCD = value; }
    std::uint16_t TotalEntries() const { return FTotalEntries; }
    std::uint16_t ThisDiskEntries() const { return FThisDiskEntries; }
    std::uint32_t SizeOfCD() const { return FSizeOfCD; }
    std::int64_t Size() const { return FMinSize + FCommentLen; }
    std::int64_t OffsetEOCD() const { return FOffsetEOCD; }

private:
    std::uint16_t FDiskNumber = 0;
    std::uint16_t FStartDisk = 0;
    std::uint16_t FThisDiskEntries = 0;
    std::uint16_t FTotalEntries = 0;
    std::uint32_t FSizeOfCD = 0;
    std::uint32_t FOffsetOfStartCD = 0;
    std::uint16_t FCommentLen = 0;
    std::int64_t FOffsetEOCD = -1;
};

// A read-only window on a base stream that it does not own. Every read positions the base stream
// first, so several windows on one base stream can be read in turn.
class TZipSubStream : public TStream {
public:
    TZipSubStream(TStream& stream, std::int64_t Offset, std::int64_t Size);

    // Cut to the window; fewer bytes where the base stream ends first.
    std::size_t Read(void* buffer, std::size_t count) override;
    std::size_t Write(const void* buffer, std::size_t count) override;
    // "negative position" below 0, "invalid position" past the window's size.
    std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override;

private:
    TStream& FBaseStream;
    std::int64_t FOffset;
    std::int64_t FPosition = 0;
    std::int64_t FSize;
};

class TZipOutputStream;
class TDeflateStream;

class TZipEntry : public TObject {
public:
    // An entry read from an archive, owning its central record.
    explicit TZipEntry(std::unique_ptr<TCentralDirectoryFile> cdfile);
    // An entry to be written; CreateFile or CreateFolder makes its records.
    TZipEntry() = default;

    const std::string& FileName() const { return FCdFile->FileName(); }
    std::string ZipFileName() const { return NormalizeZipPath(FileName()); }
    bool IsFolder() const { return FCdFile->IsFolder(); }
    TCompressionMethod CompressionMethod() const { return FCdFile->CompressionMethod(); }
    const TCentralDirectoryFile& CentralDirectoryFile() const { return *FCdFile; }
    // nullptr until the local header was read or written.
    const TLocalFile* LocalFile() const { return FLFile.get(); }

    // A new stream of the entry's bytes through inputstream: a window for a stored entry, an
    // inflating stream for a deflated one. Raises for a folder, another method, an encrypted
    // entry, or an entry whose local header was never read.
    std::unique_ptr<TStream> GetStream(TStream& inputstream);
    int ParseLocalHeader(TStream& inputstream);
    // The window on the entry's data: as long as the local header says, or as the central
    // record says when the sizes follow the data in a descriptor.
    std::unique_ptr<TZipSubStream> CreateSubStream(TStream& inputstream);

    // Write the local header at the output position and keep the central record in memory.
    std::unique_ptr<TZipOutputStream> CreateFile(const std::string& filename, double date,
                                                 TStream& outputstream);
    void CreateFolder(const std::string& foldername, double date, TStream& outputstream);
    std::unique_ptr<TZipOutputStream> CreateOutputStream(TStream& outputstream);
    void StoreCentralDirectoryFile(TStream& outputstream);
    // Puts the final values into both headers; the output position is left where it was.
    void UpdateHeaders(std::uint32_t crc32, std::uint32_t compressedsize,
                       std::uint32_t uncompressedsize, TStream& outputstream);

private:
    std::unique_ptr<TCentralDirectoryFile> FCdFile;
    std::unique_ptr<TLocalFile> FLFile;
};

// The entries numbered in directory order, and indexed by name: the name through
// NormalizeZipPath with A to Z lower-cased. A later entry with the same name takes the name over.
class TZipEntries {
public:
    int Add(std::unique_ptr<TCentralDirectoryFile> item);
    int Add(std::unique_ptr<TZipEntry> item);

    int Count() const { return FIndexItem.Count(); }
    // nullptr for a number or a name that holds no entry.
    TZipEntry* Entries(int i) const;
    TZipEntry* operator[](int i) const { return Entries(i); }
    TZipEntry* EntriesByName(std::string_view name) const;
    bool Exists(std::string_view filename) const { return EntriesByName(filename) != nullptr; }

    // The entry's stream (see TZipEntry::GetStream), or nullptr when no entry has the name.
    std::unique_ptr<TStream> OpenFile(std::string_view filename, TStream& inputstream) const;
    // The central record's uncompressed size; 0 when no entry has the name.
    std::int64_t GetUncompressedSize(std::string_view FileName) const;
    // Reads every entry's local header in number order: 1, or the first other result.
    int ParseLocalHeaders(TStream& inputstream);

private:
    THashInteger FNameIndex;
    TObjectArray FIndexItem{true};
};

class TCentralDirectory {
public:
    TCentralDirectory();
    ~TCentralDirectory();

    // 1; -1 when no end record is found or a local header is bad; -2 for a bad central record.
    int Parse(TStream& inputstream);
    TZipEntries& Entries() { return *FZes; }
    const TZipEntries& Entries() const { return *FZes; }
    const TEndOfCentralDirectoryRecord& EndRecord() const { return *FEOCD; }

    // Adds a file after the folders of its path. "Invalid file name" for a blank name, a blank
    // last part or a ".." part, "file already exist" for a name held already. The returned
    // stream takes the file's bytes; it must be closed (or freed) before the next entry, else
    // that closes it.
    std::unique_ptr<TZipOutputStream> CreateFile(const std::string& filename, double date,
                                                 TStream& outputstream);
    // Adds each folder of the path that is not there yet, shallowest first; "Invalid file name"
    // for a path with a ".." part.
    void CreateFolder(const std::string& foldername, double date, TStream& outputstream);
    // The central records in number order, then the end record.
    void WriteCentralDirectory(TStream& outputstream);

private:
    friend class TZipOutputStream;

    void CloseOpenStream();
    void AddEntry(std::unique_ptr<TZipEntry> entry);

    std::unique_ptr<TEndOfCentralDirectoryRecord> FEOCD;
    std::unique_ptr<TZipEntries> FZes;
    // The file entry whose bytes are still being written, not owned.
    TZipOutputStream* FOpenStream = nullptr;
};

// Counts what the deflating stream writes into the archive; the count is the compressed size.
class TZipOutputSubStream : public TStream {
public:
    explicit TZipOutputSubStream(TStream& outputstream) : FBaseStream(outputstream) {}

    std::size_t Read(void* buffer, std::size_t count) override;
    std::size_t Write(const void* buffer, std::size_t count) override;
    std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override;
    std::int64_t Size() override { return FSize; }

private:
    TStream& FBaseStream;
    std::int64_t FSize = 0;
};

// The stream that takes one file entry's bytes, deflates them into the archive and keeps their
// CRC-32. It cannot be read or moved. Close writes the last compressed bytes and the final
// CRC-32 and sizes into the headers; freeing it closes it too, but cannot report a failure.
class TZipOutputStream : public TStream {
public:
    TZipOutputStream(TStream& stream, TZipEntry& entry);
    ~TZipOutputStream() override;

    // "Read: Unsupported feature".
    std::size_t Read(void* buffer, std::size_t count) override;
    // "Invalid operation!" once the stream is closed.
    std::size_t Write(const void* buffer, std::size_t count) override;
    // Only to where it is: "Unsupported feature" otherwise.
    std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override;
    void Close();

private:
    friend class TCentralDirectory;

    TStream& FBaseStream;
    TZipEntry& FZipEntry;
    std::unique_ptr<TZipOutputSubStream> FSubStream;
    std::unique_ptr<TDeflateStream> FZLibStream;
    std::int64_t FPosition = 0;
    std::uint32_t FCrc32 = 0;
    TCentralDirectory* FDirectory = nullptr;
    bool FClosed = false;
};

class TZipArchive {
public:
    TZipArchive();
    TZipArchive(const TZipArchive&) = delete;
    TZipArchive& operator=(const TZipArchive&) = delete;
    // Finishes an archive being written (see Finish; a failure here cannot be reported).
    ~TZipArchive();

    // Opens and reads an archive's directory and local headers: from a file, which the archive
    // then owns, or from the caller's stream, which must outlive the archive. "Can't open zip
    // archive" when they cannot be read; the entries read so far stay listed.
    void OpenArchive(const std::string& filename);
    void OpenArchive(TStream& stream);
    // A new stream of the entry's bytes (nullptr when no entry has the name). It reads through the
    // archive's stream, so it must be freed before the archive.
    std::unique_ptr<TStream> OpenFile(const std::string& filename);
    TZipEntries& ZipEntries() { return Fcd->Entries(); }
    bool Exists(const std::string& filename) const { return Fcd->Entries().Exists(filename); }

    // Starts a new archive: in a file that is created or emptied (and owned), or at the current
    // position of the caller's stream, which must allow seeking back and outlive the archive.
    void CreateArchive(const std::string& filename);
    void CreateArchive(TStream& stream);
    // See TCentralDirectory::CreateFile; stamped with the current local time.
    std::unique_ptr<TStream> CreateFile(const std::string& filename);
    void CreateFolder(const std::string& foldername);
    // Closes an entry still being written and writes the central directory and the end record;
    // the archive then takes no more entries. Does nothing unless an archive is being written.
    void Finish();

    TArchiveMode Mode() const { return FMode; }

private:
    void RequireMode(TArchiveMode mode) const;
    void ParseInput();

    std::unique_ptr<TStream> FOwnedStream;
    TStream* FInputStream = nullptr;
    TStream* FOutputStream = nullptr;
    std::unique_ptr<TCentralDirectory> Fcd;
    TArchiveMode FMode = TArchiveMode::ArchiveModeNone;
};
