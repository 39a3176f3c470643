// Runs the brovane executable the way a script or a scheduled job would: no display, no person.
// The window cases use Qt's offscreen platform.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <memory>
#include <ostream>
#include <string>

namespace {

const QString kBuiltBrovane = QStringLiteral(BROVANE_BINARY_DIR "/app/brovane");
const QString kData = QStringLiteral(BROVANE_TEST_DATA_DIR "/command_line/");
constexpr int kTimeLimitMs = 30000;
constexpr uid_t kNobody = 65534;

QByteArray Read(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void SetMode(const QString& path, mode_t mode) {
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0) << path.toStdString();
}

struct Finish {
    bool finished = false;
    int exitCode = -1;
    QByteArray err;
};

// A working folder with its own configuration folder. Root would read and write anything, so the
// program then runs as nobody, for whom file modes count. Nobody may not reach the build (a clone
// in a private folder), so the program runs from a copy in a temporary folder it may pass through.
class QuietConversion : public testing::Test {
protected:
    static void SetUpTestSuite() {
        FProgramDir = std::make_unique<QTemporaryDir>();
        FBrovane = FProgramDir->filePath("brovane");
        if (!QFile::copy(kBuiltBrovane, FBrovane)) FBrovane.clear();
    }
    static void TearDownTestSuite() { FProgramDir.reset(); }

    void SetUp() override {
        ASSERT_FALSE(FBrovane.isEmpty()) << "build the brovane target first";
        SetMode(FProgramDir->path(), 0711);
        SetMode(FBrovane, 0755);
        SetMode(FDir.path(), 0777);
        ASSERT_TRUE(QDir(FDir.path()).mkdir("config"));
        SetMode(Path("config"), 0777);
    }

    QString Path(const QString& name) const { return FDir.filePath(name); }

    void CopyIn(const QString& dataFile, const QString& name = QString()) {
        const QString target = Path(name.isEmpty() ? dataFile : name);
        ASSERT_TRUE(QFile::copy(kData + dataFile, target));
        SetMode(target, 0644);
    }

    Finish Brovane(const QStringList& arguments, int timeLimitMs = kTimeLimitMs,
                   bool offscreen = false) {
        QProcess process;
        process.setProgram(FBrovane);
        process.setArguments(arguments);
        process.setWorkingDirectory(FDir.path());
        // No DISPLAY, WAYLAND_DISPLAY, QT_QPA_PLATFORM or XDG_RUNTIME_DIR, as under a scheduler.
        QProcessEnvironment environment;
        environment.insert("PATH", "/usr/bin:/bin");
        environment.insert("HOME", FDir.path());
        environment.insert("XDG_CONFIG_HOME", Path("config"));
        environment.insert("LANG", FLocale);
        environment.insert("LC_ALL", FLocale);
        if (offscreen) environment.insert("QT_QPA_PLATFORM", "offscreen");
        process.setProcessEnvironment(environment);
        if (geteuid() == 0) {
            process.setChildProcessModifier([] {
                if (setgid(kNobody) != 0 || setuid(kNobody) != 0) _exit(126);
            });
        }
        process.start();
        Finish run;
        run.finished = process.waitForFinished(timeLimitMs);
        if (!run.finished) {
            process.kill();
            process.waitForFinished();
        }
        run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        run.err = process.readAllStandardError();
        return run;
    }

    void WriteFile(const QString& name, const QByteArray& text) {
        QFile file(Path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
        file.close();
        SetMode(file.fileName(), 0644);
    }

    static inline std::unique_ptr<QTemporaryDir> FProgramDir;
    static inline QString FBrovane;
    QTemporaryDir FDir;
    QString FLocale = QStringLiteral("en_US.UTF-8");
};

QByteArray HeaderOf(const QByteArray& csv) {
    return csv.left(csv.indexOf("\r\n") + 2);
}

// The FileName column (the last) of every row after the header.
QList<QByteArray> FileNamesOf(const QByteArray& csv) {
    QList<QByteArray> names;
    QList<QByteArray> lines = csv.split('\n');
    lines.removeFirst();
    for (const QByteArray& line : lines)
        if (!line.isEmpty()) names.append(line.mid(line.lastIndexOf(',') + 1).trimmed());
    return names;
}

TEST_F(QuietConversion, TwoFilesBecomeOneCsvWithoutADisplay) {
    CopyIn("a.qif");
    CopyIn("b.qif");
    const Finish run = Brovane({"a.qif", "b.qif", "out.csv"});
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.err, QByteArray());
    EXPECT_EQ(Read(Path("out.csv")), Read(kData + "two_files.csv"));
}

TEST_F(QuietConversion, TheCsvExtensionIsFoundInAnyCase) {
    CopyIn("a.qif");
    const Finish run = Brovane({"a.qif", "out.CsV"});
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(FileNamesOf(Read(Path("out.CsV"))), QList<QByteArray>({"a.qif", "a.qif"}));
}

TEST_F(QuietConversion, AQuotedMaskTakesItsFilesInNameOrder) {
    // Made in another order than their names', so that the folder's own order does not help.
    CopyIn("b.qif", "3.qif");
    CopyIn("a.qif", "1.qif");
    CopyIn("b.qif", "2.qif");
    CopyIn("b.qif", "2.qif.bak");
    const Finish run = Brovane({"*.qif", "out.csv"});
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(FileNamesOf(Read(Path("out.csv"))),
              QList<QByteArray>({"1.qif", "1.qif", "2.qif", "3.qif"}));
}

TEST_F(QuietConversion, NamesThatMatchNoFileWarnAndLeaveTheHeaderAlone) {
    ASSERT_TRUE(QDir(FDir.path()).mkpath("folder1.qif"));
    ASSERT_TRUE(QDir(FDir.path()).mkpath("folder2.qif"));
    const Finish run = Brovane({"folder*", "missing.qif", "out.csv"});
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(run.err.contains("folder*")) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains("missing.qif")) << run.err.toStdString();
    const QByteArray written = Read(Path("out.csv"));
    EXPECT_EQ(written, HeaderOf(Read(kData + "two_files.csv")));
}

// Which files fail decides the exit code: the output first, then any input that exists.
struct FailureCase {
    const char* name;
    bool lockedInput;
    bool readOnlyOutputFolder;
    int exitCode;
    const char* mentioned;
};

void PrintTo(const FailureCase& c, std::ostream* os) {
    *os << c.name;
}

class QuietFailures : public QuietConversion, public testing::WithParamInterface<FailureCase> {};

TEST_P(QuietFailures, AreToldOnStderrAndInTheExitCode) {
    const FailureCase& c = GetParam();
    CopyIn("a.qif", "locked.qif");
    CopyIn("b.qif");
    if (c.lockedInput) SetMode(Path("locked.qif"), 0);
    ASSERT_TRUE(QDir(FDir.path()).mkdir("out"));
    QFile old(Path("out/out.csv"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old output\r\n");
    old.close();
    SetMode(Path("out"), c.readOnlyOutputFolder ? 0555 : 0777);
    SetMode(Path("out/out.csv"), 0666);

    const Finish run = Brovane({"locked.qif", "b.qif", "out/out.csv"});

    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, c.exitCode);
    EXPECT_TRUE(run.err.contains(c.mentioned)) << run.err.toStdString();
    const QByteArray written = Read(Path("out/out.csv"));
    if (c.readOnlyOutputFolder) {
        EXPECT_EQ(written, "old output\r\n");
    } else {
        EXPECT_EQ(FileNamesOf(written), QList<QByteArray>({"b.qif"}));
    }
}

INSTANTIATE_TEST_SUITE_P(
    , QuietFailures,
    testing::Values(FailureCase{"UnreadableInput", true, false, 2, "locked.qif"},
                    FailureCase{"UnwritableOutput", false, true, 1, "out/out.csv"},
                    FailureCase{"Both", true, true, 1, "out/out.csv"}),
    [](const testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

TEST_F(QuietConversion, AFolderInPlaceOfTheOutputIsAFailedWrite) {
    CopyIn("b.qif");
    ASSERT_TRUE(QDir(FDir.path()).mkdir("out.csv"));
    const Finish run = Brovane({"b.qif", "out.csv"});
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains("out.csv")) << run.err.toStdString();
}

// The stored input date order and "Clean to avoid quotes" count; the Settings page's formats do
// not, and a quiet conversion stores nothing.
TEST_F(QuietConversion, UsesTheStoredOptionsButNotTheStoredFormats) {
    CopyIn("c.qif");
    const QByteArray settings =
        "[main]\r\ninputdateformat=1\r\ncleanforquotes=1\r\nfixreferences=1\r\n"
        "CurrencyFormat=0.000\r\nDateFormat=YYYY-MM-DD\r\n";
    QFile ini(Path("config/Brovane.ini"));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write(settings);
    ini.close();
    SetMode(ini.fileName(), 0666);

    const Finish run = Brovane({"c.qif", "out.csv"});

    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0);
    const QByteArray written = Read(Path("out.csv"));
    const QByteArray row = written.mid(written.indexOf("\r\n") + 2);
    EXPECT_TRUE(row.startsWith("1,4/3/20,Smith. J.,-1.234.50,")) << written.toStdString();
    EXPECT_EQ(Read(ini.fileName()), settings);
}

// The user's locale gives the separators, the date mask and, with no stored input date order, the
// order in which the file's "03/04/2020" is read.
TEST_F(QuietConversion, TheLocaleDecidesHowDatesAreReadAndWritten) {
    CopyIn("c.qif");
    const struct {
        const char* locale;
        QByteArray row;
    } cases[] = {
        {"en_US.UTF-8", "1,3/4/20,"},    // 4 March
        {"de_DE.UTF-8", "1;03.04.20;"},  // 3 April
    };
    for (const auto& c : cases) {
        FLocale = QString::fromLatin1(c.locale);
        const Finish run = Brovane({"c.qif", "out.csv"});
        ASSERT_TRUE(run.finished);
        EXPECT_EQ(run.exitCode, 0) << c.locale;
        const QByteArray written = Read(Path("out.csv"));
        EXPECT_TRUE(written.mid(written.indexOf("\r\n") + 2).startsWith(c.row))
            << c.locale << ": " << written.toStdString();
    }
}

// The stored language names the columns as it would in the window; entries for the window's
// controls change nothing here.
TEST_F(QuietConversion, TheHeaderFollowsTheStoredLanguage) {
    CopyIn("c.qif");
    WriteFile("config/Brovane.ini", "[main]\r\nlanguage=zz\r\n");
    ASSERT_TRUE(QDir(FDir.path()).mkpath("config/Tarnwickel/Brovane"));
    SetMode(Path("config/Tarnwickel"), 0777);
    SetMode(Path("config/Tarnwickel/Brovane"), 0777);
    WriteFile("config/Tarnwickel/Brovane/zz.lng",
              "[TfmMain]\n10003 = Suchen\n10017 = Zeile\n10019 = Datum\n10052 = Datei\n"
              "[TfmOther]\n10072 = wrong section\n");

    const Finish run = Brovane({"c.qif", "out.csv"});

    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.err, QByteArray());
    const QByteArray header = HeaderOf(Read(Path("out.csv")));
    EXPECT_TRUE(header.startsWith("Zeile,Datum,Payee,Amount,")) << header.toStdString();
    EXPECT_TRUE(header.endsWith(",Account Type,Datei\r\n")) << header.toStdString();
}

// The built-in translations need no file on disk: the stored language alone names the columns.
TEST_F(QuietConversion, TheHeaderSpeaksEveryBuiltInTranslation) {
    CopyIn("c.qif");
    const struct {
        const char* language;
        const char* first;   // Row #, Date, Payee, Amount
        const char* cheque;  // Check #
        const char* last;    // Account Type, FileName
    } cases[] = {
        {"de", "Zeile,Datum,Empfänger,Betrag,", ",Schecknummer,", ",Kontoart,Dateiname\r\n"},
        {"en-ca", "Row #,Date,Payee,Amount,", ",Cheque #,", ",Account Type,FileName\r\n"},
        {"es", "N.º de fila,Fecha,Beneficiario,Importe,", ",N.º de cheque,",
         ",Tipo de cuenta,Nombre de archivo\r\n"},
        {"fr", "N° de ligne,Date,Bénéficiaire,Montant,", ",N° de chèque,",
         ",Type de compte,Nom du fichier\r\n"},
        {"it", "N. riga,Data,Beneficiario,Importo,", ",N. assegno,",
         ",Tipo di conto,Nome file\r\n"},
        {"pl", "Nr wiersza,Data,Odbiorca,Kwota,", ",Nr czeku,", ",Typ konta,Nazwa pliku\r\n"},
        {"pt", "Nº da linha,Data,Favorecido,Valor,", ",Nº do cheque,",
         ",Tipo de conta,Nome do arquivo\r\n"},
        {"ru", "№ строки,Дата,Получатель,Сумма,", ",№ чека,", ",Тип счёта,Имя файла\r\n"},
        {"uk", "№ рядка,Дата,Одержувач,Сума,", ",№ чека,", ",Тип рахунку,Ім’я файлу\r\n"},
    };
    for (const auto& c : cases) {
        WriteFile("config/Brovane.ini", QByteArray("[main]\r\nlanguage=") + c.language + "\r\n");
        const Finish run = Brovane({"c.qif", "out.csv"});
        ASSERT_TRUE(run.finished) << c.language;
        EXPECT_EQ(run.exitCode, 0) << c.language;
        EXPECT_EQ(run.err, QByteArray()) << c.language;
        const QByteArray header = HeaderOf(Read(Path("out.csv")));
        EXPECT_TRUE(header.startsWith(c.first)) << c.language << ": " << header.toStdString();
        EXPECT_TRUE(header.contains(c.cheque)) << c.language << ": " << header.toStdString();
        EXPECT_TRUE(header.endsWith(c.last)) << c.language << ": " << header.toStdString();
    }
}

// A window stays open until someone closes it; the program ends within the time limit only when
// it took another way.
TEST_F(QuietConversion, OtherCommandLinesOpenTheWindow) {
    ASSERT_TRUE(QDir(FDir.path()).mkdir("ro"));
    SetMode(Path("ro"), 0555);
    WriteFile("data.csv", "Row #,Date\r\n1,3/4/20\r\n");
    const struct {
        const char* name;
        QStringList arguments;
        QString untouched;
    } cases[] = {
        {"a single csv name", {"out.csv"}, Path("out.csv")},
        // The installed program's folder cannot be written, so the update fails; its arguments
        // would otherwise ask for a quiet conversion into that folder.
        {"a failed update", {"setup", "ro/out.csv"}, Path("ro/out.csv")},
        // A user's file is no installed program: the update stage leaves it as it is.
        {"an update over a data file", {"setup", "data.csv"}, Path("data.csv")},
    };
    for (const auto& c : cases) {
        const bool existed = QFile::exists(c.untouched);
        const QByteArray content = Read(c.untouched);
        const Finish run = Brovane(c.arguments, 3000, true);
        EXPECT_FALSE(run.finished) << c.name << ": " << run.err.toStdString();
        EXPECT_EQ(QFile::exists(c.untouched), existed) << c.name;
        EXPECT_EQ(Read(c.untouched), content) << c.name;
        EXPECT_FALSE(QFile::exists(c.untouched + "_previous")) << c.name;
    }
}

}  // namespace
