/*
 * Reads and writes zip archives through TStream. TZipArchive moves between none, open and create
 * modes. Opening locates the end record, parses that many central records, then each entry's local
 * header; entries are indexed by number and by a name key. Reading returns a substream bounded to
 * an entry's data, wrapped in TInflateStream for deflated entries. Writing emits a local header,
 * deflates the data through a counting substream while computing the CRC, then patches both
 * headers on Close; starting another entry or finishing closes the open stream first.
 */
#include "update/ZipArchive.h"

#include <zlib.h>

#include <ctime>

#include "update/ZlibStream.h"
#include "update/wstream.h"

namespace {

// The largest value a 32-bit offset or size field can hold.
constexpr std::int64_t kMaxOffset = 0xFFFFFFFF;
// Name lengths are stored in 16-bit fields.
constexpr std::size_t kMaxNameBytes = 0xFFFF;
constexpr std::uint16_t kEncrypted = 0x0001;
constexpr std::uint16_t kDataDescriptor = 0x0008;

// The index key of a name: normalised, with A to Z lower-cased and every other character kept.
std::string KeyOf(std::string_view name) {
    // Normalising first lets different spellings of one path share a key. Only ASCII letters are
    // folded, so non-ASCII letters stay case-sensitive.
    std::string key = NormalizeZipPath(name);
    for (char& c : key) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return key;
}

// Empty, or nothing but blanks and control characters.
bool IsBlank(std::string_view name) {
    for (const char c : name) {
        // Bytes of multibyte UTF-8 sequences are 0x80 or above, so they count as not blank.
        if (static_cast<unsigned char>(c) > 0x20) return false;
    }
    return true;
}

// A path with a ".." part, which would climb out of the folder the archive is unpacked into.
bool ClimbsOut(std::string_view name) {
    // For "a/../b", the parts are "a" and then "..", which returns true. The last part is taken to
    // the end of the name, so "a/.." is caught as well.
    for (std::size_t start = 0;;) {
        const std::size_t end = name.find('/', start);
        if (name.substr(start, end == std::string_view::npos ? end : end - start) == "..")
            return true;
        if (end == std::string_view::npos) return false;
        start = end + 1;
    }
}

// The length in bytes of the first codePoints code points of UTF-8 text.
std::size_t PrefixBytes(std::string_view text, int codePoints) {
    std::size_t i = 0;
    for (; i < text.size(); ++i) {
        // Only lead bytes are counted. For "é/x" with codePoints 1, the loop passes C3 and A9 and
        // stops at '/', returning 2. Text with fewer code points returns its full size.
        const bool starts = (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80;
        if (starts && codePoints-- == 0) break;
    }
    return i;
}

std::uint32_t CheckedOffset(std::int64_t value) {
    // Guards every offset and size that goes into a 32-bit header field, throwing before the value
    // is truncated.
    if (value < 0 || value > kMaxOffset) throw Exception("Archive too large");
    return static_cast<std::uint32_t>(value);
}

// The current local time as a date value: days since 1899-12-30, the time as the fraction.
double Now() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::tm utcTwin = local;
    utcTwin.tm_isdst = 0;
    // The local wall-clock fields are read as if they were UTC, so the value shows local time with
    // no zone. An asUtc of 86400 gives 25570.0.
    const std::time_t asUtc = timegm(&utcTwin);
    return static_cast<double>(asUtc) / 86400.0 + 25569.0;
}

// Forward-only output streams answer where they are and refuse to move.
std::int64_t OutputSeek(std::int64_t position, std::int64_t offset, TSeekOrigin origin) {
    // Only a request that resolves to the current position succeeds, so Position() and Size()
    // still work. soEnd counts from the current position, because a forward-only stream ends where
    // it is. At position 10, Seek(0, soEnd) returns 10 and Seek(5, soBeginning) throws.
    const std::int64_t requested = origin == TSeekOrigin::soBeginning ? offset : position + offset;
    if (requested != position) throw Exception("Unsupported feature");
    return position;
}

}  // namespace

TZipSubStream::TZipSubStream(TStream& stream, std::int64_t Offset, std::int64_t Size)
    : FBaseStream(stream), FOffset(Offset), FSize(Size) {}

// Clamps the count to what is left: with FSize 100 and FPosition 95, a request for 10 reads 5.
std::size_t TZipSubStream::Read(void* buffer, std::size_t count) {
    const auto left = static_cast<std::size_t>(FSize - FPosition);
    if (count > left) count = left;
    if (count == 0) return 0;
    // The base position is set on every read, so other readers of the same base stream between
    // calls do no harm.
    FBaseStream.SetPosition(FOffset + FPosition);
    const std::size_t n = FBaseStream.Read(buffer, count);
    FPosition += static_cast<std::int64_t>(n);
    return n;
}

std::size_t TZipSubStream::Write(const void*, std::size_t) {
    throw Exception("Unsupported feature");
}

// The position is kept within 0 to FSize; soEnd counts from FSize.
std::int64_t TZipSubStream::Seek(std::int64_t offset, TSeekOrigin origin) {
    std::int64_t base = 0;
    if (origin == TSeekOrigin::soCurrent) base = FPosition;
    if (origin == TSeekOrigin::soEnd) base = FSize;
    if (offset < -base) throw Exception("negative position");
    if (offset > FSize - base) throw Exception("invalid position");
    FPosition = base + offset;
    return FPosition;
}

TZipEntry::TZipEntry(std::unique_ptr<TCentralDirectoryFile> cdfile) : FCdFile(std::move(cdfile)) {}

// Needs ParseLocalHeader to have run, and refuses folders and encrypted entries.
std::unique_ptr<TStream> TZipEntry::GetStream(TStream& inputstream) {
    if (IsFolder()) throw Exception("Can't get the stream for folder");
    if (!FLFile) throw Exception("Can't open zip archive");
    // Handing on encrypted bytes as if they were the content would be a silent corruption.
    if (((FLFile->GeneralPurposeBitFlags() | FCdFile->GeneralPurposeBitFlags()) & kEncrypted) != 0)
        throw Exception("Encrypted entries are not supported");
    switch (CompressionMethod()) {
        case TCompressionMethod::cmStored:
            return CreateSubStream(inputstream);
        case TCompressionMethod::cmDeflated:
            return std::make_unique<TInflateStream>(CreateSubStream(inputstream));
        default:
            throw Exception("Unsupported compression method");
    }
}

// The result of TLocalFile::Parse; ParseLocalHeaders takes 1 as success.
int TZipEntry::ParseLocalHeader(TStream& inputstream) {
    FLFile = std::make_unique<TLocalFile>();
    return FLFile->Parse(inputstream, FCdFile->LocalFileHeaderOffset());
}

std::unique_ptr<TZipSubStream> TZipEntry::CreateSubStream(TStream& inputstream) {
    // With a data descriptor the local header's sizes are 0 and only the central record knows
    // how long the data is.
    const std::uint32_t size = (FLFile->GeneralPurposeBitFlags() & kDataDescriptor) != 0
                                   ? FCdFile->CompressedSize()
                                   : FLFile->CompressedSize();
    // The data begins after the local header's name and extra field, so the local header decides
    // where it starts.
    return std::make_unique<TZipSubStream>(inputstream, FLFile->DataOffset(), size);
}

std::unique_ptr<TZipOutputStream> TZipEntry::CreateFile(const std::string& filename, double date,
                                                        TStream& outputstream) {
    // Taken before the local header is written, so the central record points at the header's first
    // byte. An output already past 32 bits throws before anything is written.
    const std::uint32_t offset = CheckedOffset(outputstream.Position());
    FLFile = std::make_unique<TLocalFile>(filename, true, date);
    FLFile->Store(outputstream);
    FCdFile = TCentralDirectoryFile::CreateFile(filename, date, offset);
    return CreateOutputStream(outputstream);
}

void TZipEntry::CreateFolder(const std::string& foldername, double date, TStream& outputstream) {
    const std::uint32_t offset = CheckedOffset(outputstream.Position());
    FLFile = std::make_unique<TLocalFile>(foldername, false, date);
    FLFile->Store(outputstream);
    // Folders get no output stream: nothing follows their header.
    FCdFile = TCentralDirectoryFile::CreateFolder(foldername, date, offset);
}

std::unique_ptr<TZipOutputStream> TZipEntry::CreateOutputStream(TStream& outputstream) {
    return std::make_unique<TZipOutputStream>(outputstream, *this);
}

void TZipEntry::StoreCentralDirectoryFile(TStream& outputstream) {
    FCdFile->Store(outputstream);
}

void TZipEntry::UpdateHeaders(std::uint32_t crc32, std::uint32_t compressedsize,
                              std::uint32_t uncompressedsize, TStream& outputstream) {
    // Update seeks back to patch the local header, so the output must be seekable. Restoring the
    // position lets the next header follow this entry's data.
    const std::int64_t position = outputstream.Position();
    FLFile->Update(outputstream, crc32, compressedsize, uncompressedsize);
    FCdFile->Update(crc32, compressedsize, uncompressedsize);
    outputstream.SetPosition(position);
}

int TZipEntries::Add(std::unique_ptr<TCentralDirectoryFile> item) {
    return Add(std::make_unique<TZipEntry>(std::move(item)));
}

int TZipEntries::Add(std::unique_ptr<TZipEntry> item) {
    // The new entry's number is the count before it is added. The raw pointer is handed to
    // FIndexItem after release, and the name index maps the key to that number.
    const int number = Count();
    const std::string key = KeyOf(item->FileName());
    FIndexItem.SetValues(static_cast<std::uint32_t>(number), item.release());
    FNameIndex.SetValues(key, number);
    return number;
}

TZipEntry* TZipEntries::Entries(int i) const {
    // A negative number, for example from a failed lookup, gives nullptr.
    if (i < 0) return nullptr;
    return static_cast<TZipEntry*>(FIndexItem.Values(static_cast<std::uint32_t>(i)));
}

TZipEntry* TZipEntries::EntriesByName(std::string_view name) const {
    const std::string key = KeyOf(name);
    // Found through KeyOf, so "A/B.txt" finds an entry stored as "a/b.txt".
    return FNameIndex.KeyExists(key) ? Entries(FNameIndex.Values(key)) : nullptr;
}

std::unique_ptr<TStream> TZipEntries::OpenFile(std::string_view filename,
                                               TStream& inputstream) const {
    TZipEntry* entry = EntriesByName(filename);
    return entry ? entry->GetStream(inputstream) : nullptr;
}

std::int64_t TZipEntries::GetUncompressedSize(std::string_view FileName) const {
    const TZipEntry* entry = EntriesByName(FileName);
    // A missing name gives 0, the same as an empty file.
    return entry ? entry->CentralDirectoryFile().UnCompressedSize() : 0;
}

int TZipEntries::ParseLocalHeaders(TStream& inputstream) {
    // Stops at the first result other than 1 and returns it.
    for (int i = 0; i < Count(); ++i) {
        const int result = Entries(i)->ParseLocalHeader(inputstream);
        if (result != 1) return result;
    }
    return 1;
}

TCentralDirectory::TCentralDirectory()
    : FEOCD(std::make_unique<TEndOfCentralDirectoryRecord>()),
      FZes(std::make_unique<TZipEntries>()) {}

TCentralDirectory::~TCentralDirectory() {
    // A stream still open would patch headers that are about to be freed.
    if (FOpenStream) {
        // Marking the stream closed and detaching it makes its later Close or destructor do
        // nothing, so it never touches this freed directory.
        FOpenStream->FClosed = true;
        FOpenStream->FDirectory = nullptr;
    }
}

// Returns -1 when no end record is found and -2 when a central record fails to parse; otherwise it
// returns the local header result, where 1 means success. Central records are read back to back
// from the recorded start offset.
int TCentralDirectory::Parse(TStream& inputstream) {
    if (FEOCD->Locate(inputstream) < 0) return -1;
    inputstream.SetPosition(FEOCD->OffsetOfStartCD());
    for (int i = 0; i < FEOCD->TotalEntries(); ++i) {
        auto record = std::make_unique<TCentralDirectoryFile>();
        if (record->Parse(inputstream) != 1) return -2;
        FZes->Add(std::move(record));
    }
    return FZes->ParseLocalHeaders(inputstream);
}

void TCentralDirectory::CloseOpenStream() {
    // Close clears FOpenStream through the stream's FDirectory link.
    if (FOpenStream) FOpenStream->Close();
}

void TCentralDirectory::AddEntry(std::unique_ptr<TZipEntry> entry) {
    FZes->Add(std::move(entry));
    FEOCD->IncEntries();
}

std::unique_ptr<TZipOutputStream> TCentralDirectory::CreateFile(const std::string& filename,
                                                                double date,
                                                                TStream& outputstream) {
    // The previous entry's data must end before this entry's local header is written.
    CloseOpenStream();
    const std::string name = NormalizeZipPath(filename);
    if (IsBlank(name) || name.size() > kMaxNameBytes || ClimbsOut(name))
        throw Exception("Invalid file name");
    const int slash = LastPos(name, "/");
    // Parent folder entries are written before the file. LastPos's result is treated as a
    // code-point count and turned into a byte length, so "a/b" creates "a/".
    if (slash > 0) {
        const std::size_t cut = PrefixBytes(name, slash);
        CreateFolder(name.substr(0, cut), date, outputstream);
        // This check runs after the folders are created; for "a/ " it throws with "a/" already
        // written.
        if (IsBlank(std::string_view(name).substr(cut))) throw Exception("Invalid file name");
    }
    if (FZes->Exists(name)) throw Exception("file already exist");
    // The end record counts entries in 16 bits.
    if (FEOCD->TotalEntries() == 0xFFFF) throw Exception("Too many entries");
    auto entry = std::make_unique<TZipEntry>();
    std::unique_ptr<TZipOutputStream> stream = entry->CreateFile(name, date, outputstream);
    AddEntry(std::move(entry));
    // Links both ways: Close clears FOpenStream, and the directory can close or detach the stream.
    stream->FDirectory = this;
    FOpenStream = stream.get();
    return stream;
}

void TCentralDirectory::CreateFolder(const std::string& foldername, double date,
                                     TStream& outputstream) {
    CloseOpenStream();
    const std::string name = NormalizeZipPath(foldername);
    // Unlike CreateFile, a blank name is accepted here and only ".." parts are refused.
    if (ClimbsOut(name)) throw Exception("Invalid file name");
    const std::size_t first = name.find_first_not_of('/');
    // An empty name, or one made only of slashes, adds nothing.
    if (first == std::string::npos) return;
    // Each "/" closes a folder path, and so does the end of a name that does not end with one.
    for (std::size_t i = first; i <= name.size(); ++i) {
        // For "a/b", i = 1 yields "a/", and the end yields "a/b/". Paths that already exist are
        // skipped, so shared parents are written once.
        const bool closes = i < name.size() ? name[i] == '/' : name.back() != '/';
        if (!closes) continue;
        const std::string path =
            i < name.size() ? name.substr(first, i + 1 - first) : name.substr(first) + "/";
        if (FZes->Exists(path)) continue;
        if (path.size() > kMaxNameBytes) throw Exception("Invalid file name");
        if (FEOCD->TotalEntries() == 0xFFFF) throw Exception("Too many entries");
        auto entry = std::make_unique<TZipEntry>();
        entry->CreateFolder(path, date, outputstream);
        AddEntry(std::move(entry));
    }
}

void TCentralDirectory::WriteCentralDirectory(TStream& outputstream) {
    // Closing first patches the last entry's headers and ends its data before the directory
    // starts.
    CloseOpenStream();
    FEOCD->SetOffsetOfStartCD(CheckedOffset(outputstream.Position()));
    for (int i = 0; i < FZes->Count(); ++i)
        FZes->Entries(i)->StoreCentralDirectoryFile(outputstream);
    FEOCD->Store(outputstream);
}

std::size_t TZipOutputSubStream::Read(void*, std::size_t) {
    throw Exception("Read: Unsupported feature");
}

std::size_t TZipOutputSubStream::Write(const void* buffer, std::size_t count) {
    // WriteBuffer throws on a short write. FSize counts the compressed bytes that reach the base
    // stream.
    FBaseStream.WriteBuffer(buffer, count);
    FSize += static_cast<std::int64_t>(count);
    return count;
}

std::int64_t TZipOutputSubStream::Seek(std::int64_t offset, TSeekOrigin origin) {
    // Its default Size() seeks to the end and back through this, and gets FSize.
    return OutputSeek(FSize, offset, origin);
}

// Data flows from Write through TDeflateStream into the counting substream, then into the base
// stream. FZLibStream takes *FSubStream, which must already exist here.
TZipOutputStream::TZipOutputStream(TStream& stream, TZipEntry& entry)
    : FBaseStream(stream),
      FZipEntry(entry),
      FSubStream(std::make_unique<TZipOutputSubStream>(stream)),
      FZLibStream(std::make_unique<TDeflateStream>(*FSubStream)) {}

TZipOutputStream::~TZipOutputStream() {
    // A destructor cannot report: a caller that must know calls Close first.
    try {
        Close();
    } catch (const std::exception&) {
    }
}

std::size_t TZipOutputStream::Read(void*, std::size_t) {
    throw Exception("Read: Unsupported feature");
}

// The CRC and FPosition both cover the uncompressed bytes; the compressed count is kept by the
// substream.
std::size_t TZipOutputStream::Write(const void* buffer, std::size_t count) {
    if (FClosed) throw Exception("Invalid operation!");
    FZLibStream->WriteBuffer(buffer, count);
    FPosition += static_cast<std::int64_t>(count);
    FCrc32 = static_cast<std::uint32_t>(
        crc32_z(FCrc32, static_cast<const Bytef*>(buffer), static_cast<z_size_t>(count)));
    return count;
}

std::int64_t TZipOutputStream::Seek(std::int64_t offset, TSeekOrigin origin) {
    return OutputSeek(FPosition, offset, origin);
}

void TZipOutputStream::Close() {
    if (FClosed) return;
    // Set first, so a repeated Close, a later destructor or a failure further on never runs the
    // rest twice.
    FClosed = true;
    if (FDirectory) FDirectory->FOpenStream = nullptr;
    FDirectory = nullptr;
    // Flushes the deflater's remaining output, so the substream's size is complete before it is
    // read.
    FZLibStream->Finish();
    const std::int64_t compressed = FSubStream->Size();
    FZLibStream.reset();
    FSubStream.reset();
    // Sizes past 32 bits throw here, after the data has already been written.
    FZipEntry.UpdateHeaders(FCrc32, CheckedOffset(compressed), CheckedOffset(FPosition),
                            FBaseStream);
}

TZipArchive::TZipArchive() : Fcd(std::make_unique<TCentralDirectory>()) {}

TZipArchive::~TZipArchive() {
    // A destructor cannot report: a caller that must know calls Finish first.
    try {
        Finish();
    } catch (const std::exception&) {
    }
}

void TZipArchive::RequireMode(TArchiveMode mode) const {
    // Every public operation checks the mode, so calls out of order throw "Invalid operation!".
    if (FMode != mode) throw Exception("Invalid operation!");
}

void TZipArchive::OpenArchive(const std::string& filename) {
    RequireMode(TArchiveMode::ArchiveModeNone);
    // The archive owns this file stream and frees it with FOwnedStream.
    FOwnedStream = std::make_unique<TWFileStream>(filename, fmOpenRead);
    FInputStream = FOwnedStream.get();
    ParseInput();
}

void TZipArchive::OpenArchive(TStream& stream) {
    RequireMode(TArchiveMode::ArchiveModeNone);
    FOwnedStream.reset();
    FInputStream = &stream;
    ParseInput();
}

void TZipArchive::ParseInput() {
    FOutputStream = nullptr;
    Fcd = std::make_unique<TCentralDirectory>();
    // The mode becomes open even when parsing fails, and the exception comes after that.
    const int result = Fcd->Parse(*FInputStream);
    FMode = TArchiveMode::ArchiveModeOpen;
    if (result != 1) throw Exception("Can't open zip archive");
}

std::unique_ptr<TStream> TZipArchive::OpenFile(const std::string& filename) {
    RequireMode(TArchiveMode::ArchiveModeOpen);
    return Fcd->Entries().OpenFile(filename, *FInputStream);
}

void TZipArchive::CreateArchive(const std::string& filename) {
    RequireMode(TArchiveMode::ArchiveModeNone);
    FOwnedStream = std::make_unique<TWFileStream>(filename, fmCreate);
    CreateArchive(*FOwnedStream);
}

void TZipArchive::CreateArchive(TStream& stream) {
    RequireMode(TArchiveMode::ArchiveModeNone);
    // Keeps the file stream created by the filename overload, which passes that same stream in.
    if (&stream != FOwnedStream.get()) FOwnedStream.reset();
    FInputStream = nullptr;
    FOutputStream = &stream;
    Fcd = std::make_unique<TCentralDirectory>();
    FMode = TArchiveMode::ArchiveModeCreate;
}

std::unique_ptr<TStream> TZipArchive::CreateFile(const std::string& filename) {
    RequireMode(TArchiveMode::ArchiveModeCreate);
    // Each entry is dated when it is created.
    return Fcd->CreateFile(filename, Now(), *FOutputStream);
}

void TZipArchive::CreateFolder(const std::string& foldername) {
    RequireMode(TArchiveMode::ArchiveModeCreate);
    Fcd->CreateFolder(foldername, Now(), *FOutputStream);
}

void TZipArchive::Finish() {
    if (FMode != TArchiveMode::ArchiveModeCreate) return;
    // Whatever happens, the archive takes no more entries and is not finished twice.
    FMode = TArchiveMode::ArchiveModeNone;
    Fcd->WriteCentralDirectory(*FOutputStream);
}
