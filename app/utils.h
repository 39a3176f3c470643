// Desktop utilities: message boxes, opening documents and addresses, the special, temporary and
// per-product folders, and the version text of an executable.
#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

// Message-box flags: one button set, one icon and the default button, added together.
enum : unsigned {
    MB_OK = 0x0,
    MB_OKCANCEL = 0x1,
    MB_ABORTRETRYIGNORE = 0x2,
    MB_YESNOCANCEL = 0x3,
    MB_YESNO = 0x4,
    MB_RETRYCANCEL = 0x5,
    MB_ICONSTOP = 0x10,
    MB_ICONERROR = 0x10,
    MB_ICONQUESTION = 0x20,
    MB_ICONWARNING = 0x30,
    MB_ICONINFORMATION = 0x40,
    MB_DEFBUTTON2 = 0x100,
    MB_DEFBUTTON3 = 0x200,
};
// The button that answered a message box.
enum : int { IDOK = 1, IDCANCEL = 2, IDABORT = 3, IDRETRY = 4, IDIGNORE = 5, IDYES = 6, IDNO = 7 };
// The special folders that GetSpecialFolder knows.
enum : int { CSIDL_PERSONAL = 5, CSIDL_APPDATA = 26 };

// What the utilities ask of the desktop. The program uses the Qt desktop; tests install a fake.
class IDesktopServices {
public:
    virtual ~IDesktopServices() = default;
    // A modal message box; the answer (IDOK, IDYES, ...), or 0 when no box can be shown.
    virtual int MessageBox(const QString& text, const QString& caption, unsigned flags) = 0;
    // Opens a document or an address with the user's default program for it.
    virtual void OpenUrl(const QUrl& url) = 0;
};

// Installs services (not owned; nullptr restores the Qt desktop); returns the ones replaced.
IDesktopServices* SetDesktopServices(IDesktopServices* services);

// The version text: this program's version, then "-" and the first line of "origin.txt" when the
// executable's folder holds one that is not empty. ExeName (the running executable when empty) only
// says where "origin.txt" is looked for: Linux executables carry no version.
QString GetAppVersion(const QString& ExeName = QString());

// Adds IfTrue when Cond holds, else IfFalse, and returns the new line's index.
int AddIfElse(QStringList& List, bool Cond, const QString& IfTrue, const QString& IfFalse);

// BaseFolder (the documents folder when empty) + AppName, each ending with "/"; the folder is
// created when missing. Empty when no base folder is known. Prompt is not used.
QString GetAppDataFolder(const QString& AppName, const QString& Prompt, const QString& BaseFolder);

void SetMessageTitle(const QString& s);
// Shows Text with the buttons and icon of Flags under Caption (the default caption when empty).
int MsgBox(const QString& Text, unsigned Flags, const QString& Caption = QString());
// Yes and No buttons with the question icon; true on Yes.
bool AskYesNo(const QString& Text);

// Opens a document (a path, relative to the current folder or absolute) or an address.
void ShellOpen(const QString& Path);
// Opens a web address (http or https; a bare host name counts as http) in the user's browser. Any
// other kind of address is ignored, since addresses can come from the network.
void OpenInBrowser(const QString& URL);

// The folder without a trailing "/"; empty when it cannot be known (no home folder).
QString GetSpecialFolder(int CSIDL);
// A private folder (mode 0700, owned by the user) in the system's temporary folder, ending with
// "/": files that will be run go there. Empty when none can be made.
QString GetTempFolder();
// The documents folder ending with "/"; empty when it cannot be known.
QString GetDocumentsFolder();
