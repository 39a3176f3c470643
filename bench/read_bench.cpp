// Reads statement files as a load does (decode, split, the reader entry with callbacks that keep
// the records) and reports the read speed; --dump writes the delivered records as text for
// comparisons.
#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "statement/DateSerial.h"
#include "statement/ParsedTransaction.h"
#include "statement/ParserHelper.h"
#include "statement/TextDecoding.h"

namespace {

// Printed to stderr by main whenever ParseOptions fails, and main then exits with code 2.
constexpr const char* kUsage =
    "usage: read_bench [--date-order m/d/y|d/m/y|y/m/d] [--repeat N] [--dump] FILE...\n"
    "Prints per file to stderr: FILE: BYTES bytes, N transactions, C categories, M memorized,\n"
    "S s, R MB/s (best of the repeats; the time runs from the file's bytes to the last\n"
    "delivered record). --dump writes to stdout, in delivery order, one tab-separated line per\n"
    "transaction (T), per split line of it (S, amount = its split amount) and per memorized\n"
    "transaction (M): kind, account name, account type code, date yyyy-mm-dd, amount, payee,\n"
    "memo, raw category, check number, investment action, security name, quantity, price,\n"
    "reference.\n";

// Defaults give one timed read per file in m/d/y order with no dump; files keep their command-line
// order.
struct Options {
    std::string dateOrder = "m/d/y";
    int repeat = 1;
    bool dump = false;
    std::vector<std::string> files;
};

// Fails on an unknown "--" word, a bad date order, a repeat count that is not a whole number of at
// least 1, or no file at all. "--date-order" or "--repeat" given as the last argument has no
// value, so it falls through to the "--" branch and fails as well.
bool ParseOptions(int argc, char** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--dump") {
            options.dump = true;
        } else if (arg == "--date-order" && i + 1 < argc) {
            options.dateOrder = argv[++i];
            if (options.dateOrder != "m/d/y" && options.dateOrder != "d/m/y" &&
                options.dateOrder != "y/m/d") {
                return false;
            }
        } else if (arg == "--repeat" && i + 1 < argc) {
            const std::string_view n = argv[++i];
            // from_chars stops at the first non-digit, so "3x" leaves end short of the text and is
            // rejected, and "0" fails the repeat < 1 test.
            const auto [end, ec] = std::from_chars(n.data(), n.data() + n.size(), options.repeat);
            if (ec != std::errc() || end != n.data() + n.size() || options.repeat < 1) {
                return false;
            }
        } else if (arg.starts_with("--")) {
            return false;
        } else {
            // Any word that does not start with "--", including a lone "-", is taken as a file
            // path.
            options.files.emplace_back(arg);
        }
    }
    return !options.files.empty();
}

// Appends the whole file to bytes in 64 KiB reads and returns false only if the open fails or a
// read error occurs. An empty file succeeds with nothing appended.
bool ReadFileBytes(const std::string& path, std::string& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    char chunk[1 << 16];
    std::size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, f)) > 0) bytes.append(chunk, got);
    // fread returns 0 both at the end of the file and on an error, so ferror tells the two apart.
    const bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}

// Keeps every delivered record, in delivery order.
struct Receiver {
    struct Delivered {
        char kind;  // 'T' or 'M'
        std::unique_ptr<TParsedTransaction> record;
    };
    std::vector<Delivered> records;
    // Members are destroyed in reverse order of declaration, so these split lines are freed before
    // the records that list them.
    std::vector<std::unique_ptr<TParsedTransaction>> splitLines;  // owned with their parents
    std::vector<std::unique_ptr<TParsedCategory>> categories;

    // Split() hands back raw pointers that the receiver must own. They are wrapped before t is
    // moved, because t is empty after the move.
    void Keep(char kind, std::unique_ptr<TParsedTransaction> t) {
        for (TParsedTransaction* line : t->Split()) splitLines.emplace_back(line);
        records.push_back({kind, std::move(t)});
    }
    // records holds both kinds, so these counters report transactions and memorized items
    // separately.
    std::size_t transactions = 0;
    std::size_t memorized = 0;
};

// A negative decimals value gives the shortest form that reads back exactly, otherwise fixed
// notation. For example, -0.004 with 2 decimals prints "-0.00" and then loses its sign to give
// "0.00".
void AppendNumber(std::string& out, double value, int decimals) {
    char buf[64];
    const auto result = decimals < 0 ? std::to_chars(buf, buf + sizeof buf, value)
                                     : std::to_chars(buf, buf + sizeof buf, value,
                                                     std::chars_format::fixed, decimals);
    std::string_view text(buf, static_cast<std::size_t>(result.ptr - buf));
    // A value that rounds to zero prints without a sign.
    if (text.starts_with('-') && text.find_first_not_of("-0.") == std::string_view::npos) {
        text.remove_prefix(1);
    }
    out.append(text);
}

// Writes only the tens and units digits, so 7 gives "07" and 12 gives "12".
void AppendTwoDigits(std::string& out, int v) {
    out.push_back(static_cast<char>('0' + v / 10 % 10));
    out.push_back(static_cast<char>('0' + v % 10));
}

// A zero date leaves the field empty. The year is padded to four digits, so 24 gives "0024", and
// the min keeps the pad count from going negative for five-digit years.
void AppendDate(std::string& out, TDate date) {
    if (date == 0) return;
    const DateParts p = DecodeDateTime(date);
    char buf[16];
    const auto result = std::to_chars(buf, buf + sizeof buf, p.Year);
    out.append(4 - std::min<std::ptrdiff_t>(4, result.ptr - buf), '0');
    out.append(buf, result.ptr);
    out.push_back('-');
    AppendTwoDigits(out, p.Month);
    out.push_back('-');
    AppendTwoDigits(out, p.Day);
}

// Tabs and line breaks become spaces, so each row keeps one line and fixed columns.
void AppendText(std::string& out, std::string_view text) {
    for (char c : text) out.push_back(c == '\t' || c == '\r' || c == '\n' ? ' ' : c);
}

// Writes the columns in the order that kUsage lists. The account type is printed as a whole
// number, and a split row ('S') shows its split amount.
void AppendRow(std::string& out, char kind, const TParsedTransaction& t) {
    out.push_back(kind);
    out.push_back('\t');
    AppendText(out, t.AccountName());
    out.push_back('\t');
    AppendNumber(out, t.AccountType(), 0);
    out.push_back('\t');
    AppendDate(out, t.Date());
    out.push_back('\t');
    AppendNumber(out, kind == 'S' ? t.SplitAmount() : t.Amount(), 2);
    // Every element of a braced list must have one type, so InvestmentAction and SecurityName are
    // converted explicitly.
    for (std::string_view text : {t.Payee(), t.Memo(), t.RawCategory(), t.CheckNum(),
                                  std::string_view(t.InvestmentAction()),
                                  std::string_view(t.SecurityName())}) {
        out.push_back('\t');
        AppendText(out, text);
    }
    out.push_back('\t');
    AppendNumber(out, t.Quantity(), -1);
    out.push_back('\t');
    AppendNumber(out, t.Price(), -1);
    out.push_back('\t');
    AppendText(out, t.Reference());
    out.push_back('\n');
}

// Builds the output in memory and writes it once it passes 1 MiB (1<<20 bytes) and again at the
// end. Split rows follow their parent row directly.
void Dump(const Receiver& receiver) {
    std::string out;
    auto flush = [&out] {
        std::fwrite(out.data(), 1, out.size(), stdout);
        out.clear();
    };
    for (const auto& delivered : receiver.records) {
        AppendRow(out, delivered.kind, *delivered.record);
        // Split lines are printed only under records that report themselves as split parents.
        if (delivered.record->SplitParent()) {
            for (const TParsedTransaction* line : delivered.record->Split()) {
                AppendRow(out, 'S', *line);
            }
        }
        if (out.size() > (1 << 20)) flush();
    }
    flush();
}

struct Run {
    double seconds = 0;
    std::size_t transactions = 0;
    std::size_t categories = 0;
    std::size_t memorized = 0;
};

// Takes bytes by value so the caller chooses between a copy and a move. The load callback always
// returns true, so the read never stops early, and reset does nothing.
Run ReadOnce(const std::string& path, std::string bytes, const Options& options, bool dump) {
    Receiver receiver;
    const TLoadCallback load = [](int, int) { return true; };
    const TImportItemCallback view = [&receiver](std::unique_ptr<TParsedTransaction> t) {
        ++receiver.transactions;
        receiver.Keep('T', std::move(t));
    };
    const TImportCategoryItemCallback viewCategory =
        [&receiver](std::unique_ptr<TParsedCategory> c) {
            receiver.categories.push_back(std::move(c));
        };
    const TImportMemorizedItemCallback viewMemorized =
        [&receiver](std::unique_ptr<TParsedTransaction> m) {
            ++receiver.memorized;
            receiver.Keep('M', std::move(m));
        };
    const TImportResetCallback reset = [] {};

    const auto start = std::chrono::steady_clock::now();
    {
        const TextLines lines = TextLines::FromBytes(std::move(bytes));
        ParseStringsByExtension(lines, path, load, view, viewCategory, viewMemorized, reset,
                                options.dateOrder, "");
    }
    const auto stop = std::chrono::steady_clock::now();

    // The dump runs after the clock has stopped, so writing the text never adds to the measured
    // time.
    if (dump) Dump(receiver);
    Run run;
    run.seconds = std::chrono::duration<double>(stop - start).count();
    run.transactions = receiver.transactions;
    run.categories = receiver.categories.size();
    run.memorized = receiver.memorized;
    return run;
}

// One MB is taken as 1e6 bytes. For example, 50,000,000 bytes in 0.25 s print as 200.0 MB/s, and a
// zero time prints 0 rather than dividing by zero.
void Report(const std::string& path, std::size_t bytes, const Run& best) {
    std::string line = path + ": ";
    auto number = [&line](double v, int decimals) { AppendNumber(line, v, decimals); };
    number(static_cast<double>(bytes), 0);
    line += " bytes, ";
    number(static_cast<double>(best.transactions), 0);
    line += " transactions, ";
    number(static_cast<double>(best.categories), 0);
    line += " categories, ";
    number(static_cast<double>(best.memorized), 0);
    line += " memorized, ";
    number(best.seconds, 3);
    line += " s, ";
    number(best.seconds > 0 ? static_cast<double>(bytes) / 1e6 / best.seconds : 0, 1);
    line += " MB/s\n";
    std::fputs(line.c_str(), stderr);
}

}  // namespace

// Exits with 2 on a usage error and with 1 if any file could not be read; the remaining files are
// still measured.
int main(int argc, char** argv) {
    Options options;
    if (!ParseOptions(argc, argv, options)) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    int status = 0;
    for (const std::string& path : options.files) {
        std::string bytes;
        if (!ReadFileBytes(path, bytes)) {
            std::fputs((path + ": cannot read the file\n").c_str(), stderr);
            status = 1;
            continue;
        }
        const std::size_t size = bytes.size();
        // The first repeat always sets best, and a later one replaces it only when it is faster.
        Run best;
        for (int r = 0; r < options.repeat; ++r) {
            // The last repeat takes the bytes over, as a load holds them only once.
            const bool last = r + 1 == options.repeat;
            const Run run = ReadOnce(path, last ? std::move(bytes) : std::string(bytes), options,
                                     options.dump && r == 0);
            if (r == 0 || run.seconds < best.seconds) best = run;
            // Each further repeat starts from the state that the first one found.
            if (r + 1 < options.repeat) ShutdownStatementModel();
        }
        Report(path, size, best);
    }
    return status;
}
