// The translation editor: a modal window in which the user makes a translation for a new
// language or edits an existing one entry by entry, saves it where the translation engine looks
// first and may send it to the maker; also the upload of a language file.
#pragma once

#include <QDialog>
#include <QString>
#include <chrono>
#include <memory>

#include "localisation/translator.h"

namespace Ui {
class TfmSelfTranslate;
}
class QComboBox;
class TTranslationModel;

// The maker's support address, named by the texts that ask for a translation by e-mail.
inline constexpr char kSupportEmail[] = "support@tarnwickel.example";

// The editor's and the upload's messages; the window's translation entries replace them.
extern QString CouldNotSaveText;
extern QString SaveLanguageFileTitle;
extern QString ReceivedResponseText;
extern QString UnableToSendText;
extern QString SendLanguageFileQuestion;

class TfmSelfTranslate;

enum class TMessageIcon { Error, Information, Question };

// What the editor and the upload ask of the desktop. The program shows Qt's windows; tests
// install their own and so never block in a modal loop.
class ISelfTranslateDesktop {
public:
    virtual ~ISelfTranslateDesktop() = default;
    // Runs the editor modally; its result, QDialog::Accepted only after a save.
    virtual int Run(TfmSelfTranslate& window) = 0;
    // A message box with OK, or with Yes and No for a question; true on OK or Yes. The text is
    // shown as plain text.
    virtual bool Message(TMessageIcon icon, const QString& text, const QString& caption) = 0;
    // The Save dialog, which asks before overwriting; the chosen file, empty on Cancel.
    virtual QString AskSaveFileName(QWidget* parent, const QString& title,
                                    const QString& fileName) = 0;
};

// Installs desktop (not owned; nullptr restores Qt's) and returns the one it replaces.
ISelfTranslateDesktop* SetSelfTranslateDesktop(ISelfTranslateDesktop* desktop);

class TfmSelfTranslate : public QDialog, public ITranslatable {
    Q_OBJECT
public:
    // Fills both language lists, loads the grid and has the engine translate the window, which
    // stays registered with it until destroyed.
    explicit TfmSelfTranslate(TVarmothTranslator& engine, QWidget* parent = nullptr);
    ~TfmSelfTranslate() override;

    // Runs the editor with the process's engine. aLanguage: the engine's current language;
    // AppInternalName: the product name; AppVersion: its version text; aUrlHome: the product
    // page's address, ending with "/". Returns the language of a saved translation, else
    // aLanguage.
    static QString ShowSelfTranslate(const QString& aLanguage, const QString& AppInternalName,
                                     const QString& AppVersion, const QString& aUrlHome);
    static QString ShowSelfTranslate(TVarmothTranslator& engine, const QString& aLanguage,
                                     const QString& AppInternalName, const QString& AppVersion,
                                     const QString& aUrlHome);

    // Posts the language file aFileName with the product's name and version and the language
    // code, as multipart/form-data, to aUrlHome + "lib/translate.php", and shows the server's
    // answer or UnableToSendText. True when the server accepted the file (a status below 400).
    static bool SendLanguageFile(const QString& aLanguage, const QString& aFileName,
                                 const QString& AppInternalName, const QString& AppVersion,
                                 const QString& aUrlHome);
    // How long the upload waits while nothing arrives from the server.
    static std::chrono::milliseconds SendTimeout;

    // ITranslatable
    void Translate(quint16 iKey, const QString& value) override;
    QString GetTranslateSectionName() const override;
    void PostTranslate() override;

    Ui::TfmSelfTranslate& ui() { return *FUi; }
    TTranslationModel& Model() { return *FModel; }
    bool Dirty() const { return FDirty; }

    // Code of the chosen existing language; of the language the translation is for.
    QString GetExistingLanguage() const;
    QString GetActiveLanguage() const;

    // Commands, public so that tests can drive them.
    void btLoadClick();
    void btSaveClick();

    QString UrlHome;
    QString AppName;
    QString AppVer;

private:
    void FillExistingLanguages();
    void FillNewLanguages();
    // Fills combo with one entry per caption, sorted; available: only languages that have a
    // translation. Selects the entry of selected, when there is one.
    void FillLanguages(QComboBox& combo, bool available, const QString& selected);
    void LoadTranslation(const QString& BaseLanguage, const QString& TargetLanguage);
    void cbExistingLanguageLocaleChange();
    void ShowBasedOnControls(bool show);
    // Save needs a language: without one the file would be named ".lng" and never read.
    void UpdateSaveState();
    // Writes the grid to fileName; false after telling the user why it could not.
    bool SaveTo(const QString& fileName);
    void ShowMessage(TMessageIcon icon, const QString& text) const;

    TVarmothTranslator& FEngine;
    std::unique_ptr<Ui::TfmSelfTranslate> FUi;
    TTranslationModel* FModel;  // owned by the window as its child
    bool FDirty = false;
};
