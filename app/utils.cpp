/*
 * Implements the desktop utilities on Qt and POSIX. Message boxes and address opening go through
 * the installed IDesktopServices pointer, which starts at a QtDesktop instance and is swapped by
 * SetDesktopServices. MsgBox falls back to the caption set by SetMessageTitle. QtDesktop decodes
 * the MB_ flags into a Qt button set, icon and default button. The folder functions read HOME and
 * XDG_CONFIG_HOME, and GetTempFolder creates a per-user private folder and keeps a fallback for
 * the run.
 */
#include "app/utils.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QSpacerItem>
#include <QStandardPaths>
#include <algorithm>
#include <string>
#include <vector>

#include "statement/TextDecoding.h"
#include "statement/TextPrimitives.h"

namespace {

struct Choice {
    QMessageBox::StandardButton Button;
    int Answer;
};

// The low nibble of flags picks the button set. Each Choice pairs a Qt button with the ID returned
// when it is clicked, in display order, so an index into this vector is the MB_DEFBUTTON number.
// Unknown sets such as 0x6 fall back to OK alone.
std::vector<Choice> ChoicesFor(unsigned flags) {
    switch (flags & 0xFu) {
        case MB_OKCANCEL:
            return {{QMessageBox::Ok, IDOK}, {QMessageBox::Cancel, IDCANCEL}};
        case MB_ABORTRETRYIGNORE:
            return {{QMessageBox::Abort, IDABORT},
                    {QMessageBox::Retry, IDRETRY},
                    {QMessageBox::Ignore, IDIGNORE}};
        case MB_YESNOCANCEL:
            return {{QMessageBox::Yes, IDYES},
                    {QMessageBox::No, IDNO},
                    {QMessageBox::Cancel, IDCANCEL}};
        case MB_YESNO:
            return {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}};
        case MB_RETRYCANCEL:
            return {{QMessageBox::Retry, IDRETRY}, {QMessageBox::Cancel, IDCANCEL}};
        default:
            return {{QMessageBox::Ok, IDOK}};
    }
}

// The second nibble picks the icon; MB_ICONERROR shares MB_ICONSTOP's value, so both give
// Critical, and unknown values give no icon.
QMessageBox::Icon IconFor(unsigned flags) {
    switch (flags & 0xF0u) {
        case MB_ICONSTOP:
            return QMessageBox::Critical;
        case MB_ICONQUESTION:
            return QMessageBox::Question;
        case MB_ICONWARNING:
            return QMessageBox::Warning;
        case MB_ICONINFORMATION:
            return QMessageBox::Information;
        default:
            return QMessageBox::NoIcon;
    }
}

// The window manager shows the caption followed by the application's display name, usually in
// a bold font, beside its buttons; a message box sized for its text alone cuts that title.
void KeepTitleWhole(QMessageBox& box, const QString& caption) {
    const QString name = QGuiApplication::applicationDisplayName();
    // The display name follows an em dash unless it is empty or the caption already ends with it,
    // so caption "Export" and name "App" become "Export — App".
    const QString shown = name.isEmpty() || caption.endsWith(name)
                              ? caption
                              : caption + QStringLiteral(" \u2014 ") + name;
    QFont bold = box.font();
    bold.setBold(true);
    // A rough allowance in pixels for the title bar's buttons, added to the bold title's width.
    constexpr int kTitleBarButtons = 120;
    const int width = QFontMetrics(bold).horizontalAdvance(shown) + kTitleBarButtons;
    // A fixed-width, zero-height spacer across the whole new last row keeps the box at least that
    // wide; a layout that is not a grid gets nothing.
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
        grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Fixed, QSizePolicy::Minimum),
                      grid->rowCount(), 0, 1, grid->columnCount());
}

class QtDesktop : public IDesktopServices {
public:
    int MessageBox(const QString& text, const QString& caption, unsigned flags) override {
        // Without a widget application no box can be made, so 0 is returned, which matches no ID.
        if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return 0;
        // The box starts with no buttons; they are added one by one below so that their order and
        // pointers are known.
        QMessageBox box(IconFor(flags), caption, text, QMessageBox::NoButton,
                        QApplication::activeWindow());
        KeepTitleWhole(box, caption);
        const std::vector<Choice> choices = ChoicesFor(flags);
        std::vector<QAbstractButton*> buttons;
        for (const Choice& choice : choices) buttons.push_back(box.addButton(choice.Button));
        // Bits 8 to 11 give the zero-based default button: MB_DEFBUTTON3 (0x200) gives 2, which is
        // ignored when the set has only two buttons.
        const std::size_t preferred = (flags >> 8) & 0xFu;
        if (preferred < buttons.size())
            box.setDefaultButton(static_cast<QPushButton*>(buttons[preferred]));
        box.exec();
        // Maps the clicked button back to its ID; when no listed button was clicked, IDCANCEL is
        // returned.
        for (std::size_t i = 0; i < buttons.size(); ++i)
            if (box.clickedButton() == buttons[i]) return choices[i].Answer;
        return IDCANCEL;
    }

    void OpenUrl(const QUrl& url) override { QDesktopServices::openUrl(url); }
};

// The default services live for the whole program; desktop points to them until SetDesktopServices
// installs others.
QtDesktop qtDesktop;
IDesktopServices* desktop = &qtDesktop;
// The caption MsgBox uses when none is given.
QString messageTitle;

QString WithTrailingDelimiter(const QString& path) {
    return path.endsWith(u'/') ? path : path + u'/';
}

// A home folder that is missing or the root would put per-user files at the root.
bool HomeKnown() {
    const QString home = qEnvironmentVariable("HOME");
    // HOME set to "//" cleans to "/" and is rejected, as is a relative HOME.
    return QDir::isAbsolutePath(home) && QDir::cleanPath(home) != QStringLiteral("/");
}

QString RunningExecutable() {
    // Resolves the Linux link to the running binary; empty when it cannot be read.
    return QFile::symLinkTarget(QStringLiteral("/proc/self/exe"));
}

std::string ReadHead(const QString& path) {
    // At most 64 KiB is read; empty when the path is not a regular file or cannot be opened.
    constexpr qint64 kLimit = 65536;
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly)) return {};
    // When the file is longer than the limit but its first 64 KiB hold no line end, find_first_of
    // gives npos and the whole read is kept.
    std::string bytes = file.read(kLimit).toStdString();
    // Only the first line counts; cutting a longer file at a line end keeps its encoding
    // recognisable.
    if (file.size() > kLimit) bytes.resize(std::min(bytes.size(), bytes.find_first_of("\r\n")));
    return bytes;
}

QString OriginText(const QString& folder) {
    // The bytes are decoded into lines first; the first line is cut with LeftStr to 50 before
    // trimming, so a long line cannot swell the version text.
    const TextLines lines = TextLines::FromBytes(ReadHead(folder + QStringLiteral("/origin.txt")));
    if (lines.Lines().empty()) return {};
    const std::string head = text::LeftStr(lines.Lines().front(), 50);
    return QString::fromStdString(std::string(text::Trim(head)));
}

// True when path is a directory of this user that nobody else can enter.
bool IsPrivateFolder(const QByteArray& path) {
    struct stat st {};
    // lstat, not stat, so a symbolic link to a directory fails; the group and other bits (077)
    // must all be clear.
    return ::lstat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
           (st.st_mode & 077) == 0;
}

}  // namespace

IDesktopServices* SetDesktopServices(IDesktopServices* services) {
    IDesktopServices* previous = desktop;
    // The previous pointer is returned so a test can put it back afterwards.
    desktop = services ? services : &qtDesktop;
    return previous;
}

QString GetAppVersion(const QString& ExeName) {
    const QString exe = ExeName.isEmpty() ? RunningExecutable() : ExeName;
    // The build's version macro; with no executable path the origin suffix is skipped.
    QString version = QStringLiteral(BROVANE_VERSION);
    if (exe.isEmpty()) return version;
    const QString origin = OriginText(QFileInfo(exe).absolutePath());
    // Version "1.2" and origin text "beta" give "1.2-beta".
    if (!origin.isEmpty()) version += u'-' + origin;
    return version;
}

int AddIfElse(QStringList& List, bool Cond, const QString& IfTrue, const QString& IfFalse) {
    List.append(Cond ? IfTrue : IfFalse);
    // The index of the item just appended, the size minus one.
    return static_cast<int>(List.size() - 1);
}

QString GetAppDataFolder(const QString& AppName, const QString&, const QString& BaseFolder) {
    const QString base = BaseFolder.isEmpty() ? GetDocumentsFolder() : BaseFolder;
    if (base.isEmpty()) return {};
    // Base "/home/u/Documents" and AppName "X" give "/home/u/Documents/X/".
    const QString folder = WithTrailingDelimiter(WithTrailingDelimiter(base) + AppName);
    // mkpath's result is not checked, so the path is returned even when creation failed.
    QDir().mkpath(folder);
    return folder;
}

void SetMessageTitle(const QString& s) {
    messageTitle = s;
}

int MsgBox(const QString& Text, unsigned Flags, const QString& Caption) {
    // Every box goes through the installed services, so a fake sees the caption actually used.
    return desktop->MessageBox(Text, Caption.isEmpty() ? messageTitle : Caption, Flags);
}

bool AskYesNo(const QString& Text) {
    return MsgBox(Text, MB_YESNO | MB_ICONQUESTION) == IDYES;
}

void ShellOpen(const QString& Path) {
    // StrictMode leaves a malformed address invalid instead of repairing it.
    const QUrl address(Path, QUrl::StrictMode);
    // An address only when it is not absolute, names no existing file and has a scheme longer than
    // one letter, so "C:..." and relative file names open as local files.
    const bool isAddress = !QDir::isAbsolutePath(Path) && !QFileInfo::exists(Path) &&
                           address.isValid() && address.scheme().size() > 1;
    desktop->OpenUrl(isAddress ? address : QUrl::fromLocalFile(QFileInfo(Path).absoluteFilePath()));
}

void OpenInBrowser(const QString& URL) {
    // fromUserInput turns a bare host such as "example.com" into an http address; any scheme other
    // than http or https is dropped without a message.
    const QUrl address = QUrl::fromUserInput(URL.trimmed());
    if (address.isValid() &&
        (address.scheme() == QStringLiteral("http") || address.scheme() == QStringLiteral("https")))
        desktop->OpenUrl(address);
}

QString GetSpecialFolder(int CSIDL) {
    QString folder;
    if (CSIDL == CSIDL_APPDATA) {
        // A relative XDG_CONFIG_HOME does not count.
        const QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
        // $HOME/.config is used only when XDG_CONFIG_HOME is not absolute and HOME passes
        // HomeKnown.
        if (QDir::isAbsolutePath(config))
            folder = config;
        else if (HomeKnown())
            folder = qEnvironmentVariable("HOME") + QStringLiteral("/.config");
    } else if (CSIDL == CSIDL_PERSONAL && HomeKnown()) {
        // Documents come from Qt's lookup, but only once HOME is known; any other CSIDL leaves
        // folder empty.
        folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    }
    folder = folder.isEmpty() ? QString() : QDir::cleanPath(folder);
    // A result that cleans to the root counts as unknown and becomes empty.
    return folder == QStringLiteral("/") ? QString() : folder;
}

QString GetTempFolder() {
    // "/tmp" becomes "/tmp/", so for user id 1000 the shared name is "/tmp/brovane-1000".
    const QString system = WithTrailingDelimiter(QDir(QDir::tempPath()).absolutePath());
    const QString owner = QString::number(::geteuid());
    const QByteArray shared = QFile::encodeName(system + QStringLiteral("brovane-") + owner);
    ::mkdir(shared.constData(), 0700);
    // mkdir failing is not an error here: an existing folder serves as long as it is this user's
    // directory, not a link, and closed to group and others.
    if (IsPrivateFolder(shared)) return QFile::decodeName(shared) + u'/';
    // Someone else holds the usual name: use a fresh folder, the same one for the whole run.
    static QByteArray fallbackBase;
    static QByteArray fallback;
    if (fallbackBase != shared || !IsPrivateFolder(fallback)) {
        QByteArray pattern = shared + "-XXXXXX";
        // mkdtemp replaces the six X's in place and creates the folder with mode 0700; on failure
        // fallback becomes empty and so does the result.
        fallback = ::mkdtemp(pattern.data()) ? pattern : QByteArray();
        fallbackBase = shared;
    }
    return fallback.isEmpty() ? QString() : QFile::decodeName(fallback) + u'/';
}

QString GetDocumentsFolder() {
    const QString folder = GetSpecialFolder(CSIDL_PERSONAL);
    return folder.isEmpty() ? QString() : WithTrailingDelimiter(folder);
}
