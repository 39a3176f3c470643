/*
 * Provides a dialog for creating or editing a translation of the application's texts. Two combo
 * boxes list locale codes: every system locale for a new translation, and only locales with an
 * available translation for an existing one. A table model holds the base and target rows that the
 * translator engine loads. Saving writes a .lng file and can post it as a multipart form to the
 * server under UrlHome. Message boxes, the modal run and the save-file prompt all go through the
 * `desktop` pointer, which defaults to the Qt implementation and can be swapped with
 * SetSelfTranslateDesktop. FDirty guards typed text against reloads when the language changes.
 */
#include "localisation/form_selftranslate.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHash>
#include <QHeaderView>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeDatabase>
#include <QRegularExpressionValidator>
#include <QSet>
#include <QSignalBlocker>
#include <QStyledItemDelegate>
#include <algorithm>
#include <initializer_list>
#include <utility>
#include <vector>

#include "localisation/language_file_writer.h"
#include "localisation/multipart_form.h"
#include "localisation/translation_rows.h"
#include "statement/TextDecoding.h"
#include "ui_form_selftranslate.h"
#include "update/http/HttpClient.h"

// These texts are globals so that Translate can replace them. Until it does they hold English, and
// every window shares them.
QString CouldNotSaveText =
    QStringLiteral("Could not save the language file. Please select another location");
QString SaveLanguageFileTitle = QStringLiteral("Save the language file");
QString ReceivedResponseText = QStringLiteral("Received response:");
QString UnableToSendText =
    QStringLiteral("Unable to send the file.\nPlease send us the file by email (%1)")
        .arg(QLatin1String(kSupportEmail));
QString SendLanguageFileQuestion = QStringLiteral(
    "Would you like to send the language file to us to be included on the official release?");

// The read timeout for the upload: 60000 ms, that is 60 s.
std::chrono::milliseconds TfmSelfTranslate::SendTimeout{60000};

namespace {

// The server's answer is shown as text, cut to this many characters: it comes from the network.
constexpr qsizetype kAnswerShown = 300;

class QtSelfTranslateDesktop : public ISelfTranslateDesktop {
public:
    int Run(TfmSelfTranslate& window) override { return window.exec(); }

    // Returns false when no QApplication is running, so a question then counts as No. Error maps
    // to Critical, Information to Information, and any other icon to Question. Only the Question
    // icon gets Yes and No buttons.
    bool Message(TMessageIcon icon, const QString& text, const QString& caption) override {
        if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return false;
        const bool question = icon == TMessageIcon::Question;
        QMessageBox box(icon == TMessageIcon::Error         ? QMessageBox::Critical
                        : icon == TMessageIcon::Information ? QMessageBox::Information
                                                            : QMessageBox::Question,
                        caption.isEmpty() ? QApplication::applicationDisplayName() : caption,
                        text,
                        question ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok,
                        QApplication::activeWindow());
        // Plain text, so a server answer or an error text is shown literally and never as markup.
        box.setTextFormat(Qt::PlainText);
        const int answer = box.exec();
        return answer == QMessageBox::Yes || answer == QMessageBox::Ok;
    }

    QString AskSaveFileName(QWidget* parent, const QString& title,
                            const QString& fileName) override {
        return QFileDialog::getSaveFileName(parent, title, fileName);
    }
};

QtSelfTranslateDesktop qtDesktop;
// Starts at the Qt implementation; SetSelfTranslateDesktop repoints it.
ISelfTranslateDesktop* desktop = &qtDesktop;

// The editor of the Translation column takes no line end and no "[", so what is typed or
// pasted stays one entry of the file.
class TTranslationDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The validator is added only when the default editor is a QLineEdit. It is parented to that
    // editor and is deleted with it.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override {
        QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
        if (auto* line = qobject_cast<QLineEdit*>(editor)) {
            line->setValidator(new QRegularExpressionValidator(
                QRegularExpression(QStringLiteral("[^\\r\\n\\[]*")), line));
        }
        return editor;
    }
};

// At most kAnswerShown characters, never cutting a character in two.
QString ShownAnswer(const QByteArray& body) {
    // The body is decoded to UTF-8 and then held as UTF-16. If the 300th code unit is a high
    // surrogate, the cut moves back to 299 so that the pair stays whole; "..." is added only when
    // text was cut.
    QString text = QString::fromStdString(DecodeToUtf8(body.toStdString()));
    if (text.size() <= kAnswerShown) return text;
    qsizetype cut = kAnswerShown;
    if (text[cut - 1].isHighSurrogate()) --cut;
    return text.left(cut) + QStringLiteral("...");
}

}  // namespace

// Passing nullptr restores the Qt implementation. The previous replacement is returned, or nullptr
// when the default was active, so passing the return value back restores the earlier state.
ISelfTranslateDesktop* SetSelfTranslateDesktop(ISelfTranslateDesktop* services) {
    ISelfTranslateDesktop* previous = desktop;
    desktop = services != nullptr ? services : &qtDesktop;
    return previous == &qtDesktop ? nullptr : previous;
}

// The combo boxes are filled before the first load because FillLanguages blocks their signals, so
// the explicit btLoadClick below is the only load at start. The dialog itself is translated last,
// and a failure there leaves it usable.
TfmSelfTranslate::TfmSelfTranslate(TVarmothTranslator& engine, QWidget* parent)
    : QDialog(parent),
      FEngine(engine),
      FUi(std::make_unique<Ui::TfmSelfTranslate>()),
      FModel(new TTranslationModel(this)) {
    FUi->setupUi(this);
    FUi->listTranslation->setModel(FModel);
    FUi->listTranslation->setItemDelegateForColumn(1, new TTranslationDelegate(this));
    FUi->listTranslation->setColumnWidth(0, 243);
    FUi->listTranslation->setColumnWidth(1, 292);
    FUi->listTranslation->verticalHeader()->setDefaultSectionSize(
        FUi->listTranslation->fontMetrics().height() + 6);

    // Any edit in the model marks the rows as dirty until the next load.
    connect(FModel, &TTranslationModel::Edited, this, [this] { FDirty = true; });
    connect(FUi->btLoad, &QPushButton::clicked, this, &TfmSelfTranslate::btLoadClick);
    connect(FUi->btSave, &QPushButton::clicked, this, &TfmSelfTranslate::btSaveClick);
    // activated fires only on a user's choice and may trigger a reload; currentIndexChanged also
    // fires on changes made in code and only refreshes the Save button.
    for (QComboBox* combo : {FUi->cbLanguageLocale, FUi->cbExistingLanguageLocale}) {
        connect(combo, &QComboBox::activated, this,
                &TfmSelfTranslate::cbExistingLanguageLocaleChange);
        connect(combo, &QComboBox::currentIndexChanged, this,
                &TfmSelfTranslate::UpdateSaveState);
    }
    // Both radio buttons emit toggled when the choice changes. Acting only on the checked one runs
    // ShowBasedOnControls once per switch.
    connect(FUi->rbCreateNewTranslation, &QRadioButton::toggled, this, [this](bool checked) {
        if (checked) ShowBasedOnControls(true);
    });
    connect(FUi->rbEditExistingTranslation, &QRadioButton::toggled, this, [this](bool checked) {
        if (checked) ShowBasedOnControls(false);
    });

    FillExistingLanguages();
    FillNewLanguages();
    btLoadClick();
    try {
        FEngine.Translate(this);
    } catch (const std::exception& error) {
        // The window keeps its English texts.
        ShowMessage(TMessageIcon::Error, QString::fromStdString(error.what()));
    }
}

// Pairs with the FEngine.Translate(this) call made in the constructor.
TfmSelfTranslate::~TfmSelfTranslate() {
    FEngine.RemoveForm(this);
}

QString TfmSelfTranslate::ShowSelfTranslate(const QString& aLanguage,
                                            const QString& AppInternalName,
                                            const QString& AppVersion, const QString& aUrlHome) {
    return ShowSelfTranslate(GetTranslator(), aLanguage, AppInternalName, AppVersion, aUrlHome);
}

// Returns aLanguage unchanged unless the dialog is accepted. UrlHome, AppName and AppVer are set
// after construction, so the constructor's first load cannot depend on them.
QString TfmSelfTranslate::ShowSelfTranslate(TVarmothTranslator& engine, const QString& aLanguage,
                                            const QString& AppInternalName,
                                            const QString& AppVersion, const QString& aUrlHome) {
    QString result = aLanguage;
    TfmSelfTranslate window(engine, QApplication::activeWindow());
    window.UrlHome = aUrlHome;
    window.AppName = AppInternalName;
    window.AppVer = AppVersion;
    // While the engine is on its default language, the dialog opens in edit-existing mode.
    if (engine.Language() == engine.GetDefaultLanguage())
        window.FUi->rbEditExistingTranslation->setChecked(true);
    if (desktop->Run(window) == QDialog::Accepted) result = window.GetActiveLanguage();
    return result;
}

// Reads the whole file and posts it with type, version and language fields. The MIME type is
// guessed from the file extension only. Both a failed read and a failed post end in the same
// "unable to send" message. Returns whether the post succeeded.
bool TfmSelfTranslate::SendLanguageFile(const QString& aLanguage, const QString& aFileName,
                                        const QString& AppInternalName, const QString& AppVersion,
                                        const QString& aUrlHome) {
    QFile file(aFileName);
    QByteArray content;
    bool sent = false;
    QByteArray answer;
    if (file.open(QIODevice::ReadOnly)) {
        content = file.readAll();
        if (file.error() == QFileDevice::NoError) {
            TMultipartFormData form;
            form.AddField(QStringLiteral("type"), AppInternalName);
            form.AddField(QStringLiteral("version"), AppVersion);
            form.AddField(QStringLiteral("language"), aLanguage);
            form.AddFile(QStringLiteral("file"), aFileName,
                         QMimeDatabase()
                             .mimeTypeForFile(aFileName, QMimeDatabase::MatchExtension)
                             .name()
                             .toLatin1(),
                         content);
            const TMultipartFormData::TBody body = form.Build();
            THttpClient client;
            client.SetReadTimeout(SendTimeout);
            // The path is appended without a separator, so aUrlHome must end with a slash.
            sent = client.Post(QUrl(aUrlHome + QStringLiteral("lib/translate.php")), body.Content,
                               body.ContentType, answer);
        }
    }
    if (sent) {
        desktop->Message(TMessageIcon::Information,
                         ReceivedResponseText + QLatin1Char('\n') + ShownAnswer(answer),
                         AppInternalName);
    } else {
        desktop->Message(TMessageIcon::Information, UnableToSendText, AppInternalName);
    }
    return sent;
}

// Unknown keys are ignored. Keys 32011 to 32014 overwrite the file-level message texts, so they
// affect every later window and message.
void TfmSelfTranslate::Translate(quint16 iKey, const QString& value) {
    switch (iKey) {
        case 32001:
            setWindowTitle(value);
            break;
        case 32002:
            FUi->rbCreateNewTranslation->setText(value);
            break;
        case 32003:
            FUi->rbEditExistingTranslation->setText(value);
            break;
        case 32005:
            FUi->laStep3->setText(value);
            break;
        case 32007:
            FUi->btLoad->setText(value);
            break;
        case 32008:
            FModel->SetColumnTitle(0, value);
            break;
        case 32009:
            FModel->SetColumnTitle(1, value);
            break;
        case 32010:
            FUi->btSave->setText(value);
            break;
        case 32011:
            CouldNotSaveText = value;
            break;
        case 32012:
            ReceivedResponseText = value;
            break;
        case 32013:
            UnableToSendText = value;
            break;
        case 32014:
            SendLanguageFileQuestion = value;
            break;
        default:
            break;
    }
}

QString TfmSelfTranslate::GetTranslateSectionName() const {
    return QStringLiteral("TfmSelfTranslate");
}

void TfmSelfTranslate::PostTranslate() {}

// The item data holds the locale code, not the caption shown.
QString TfmSelfTranslate::GetExistingLanguage() const {
    return FUi->cbExistingLanguageLocale->currentData().toString();
}

// When no item is current, the data is an invalid QVariant and the code is empty, which disables
// Save.
QString TfmSelfTranslate::GetActiveLanguage() const {
    const QComboBox* combo = FUi->rbCreateNewTranslation->isChecked()
                                 ? FUi->cbLanguageLocale
                                 : FUi->cbExistingLanguageLocale;
    return combo->currentData().toString();
}

// When editing an existing translation, base and target can be the same code.
void TfmSelfTranslate::btLoadClick() {
    LoadTranslation(GetExistingLanguage(), GetActiveLanguage());
}

// Does nothing without an active language. After a failed save it asks for another name until a
// save succeeds or the prompt returns empty, and an empty name leaves the dialog open. Once saved,
// the dialog closes whether or not the user chooses to upload.
void TfmSelfTranslate::btSaveClick() {
    if (GetActiveLanguage().isEmpty()) return;
    QString fileName = FEngine.GetPathToWrite() + GetActiveLanguage() + QStringLiteral(".lng");
    while (!SaveTo(fileName)) {
        fileName = desktop->AskSaveFileName(this, SaveLanguageFileTitle, fileName);
        if (fileName.isEmpty()) return;
    }
    if (QFileInfo::exists(fileName) &&
        desktop->Message(TMessageIcon::Question, SendLanguageFileQuestion, AppName)) {
        // The upload runs its own event loop; no command may start meanwhile. The window
        // closes afterwards.
        for (QWidget* control : std::initializer_list<QWidget*>{
                 FUi->rbCreateNewTranslation, FUi->rbEditExistingTranslation,
                 FUi->cbLanguageLocale, FUi->cbExistingLanguageLocale, FUi->btLoad,
                 FUi->listTranslation, FUi->btSave})
            control->setEnabled(false);
        SendLanguageFile(GetActiveLanguage(), fileName, AppName, AppVer, UrlHome);
    }
    accept();
}

void TfmSelfTranslate::FillExistingLanguages() {
    FillLanguages(*FUi->cbExistingLanguageLocale, true, FEngine.Language());
}

void TfmSelfTranslate::FillNewLanguages() {
    FillLanguages(*FUi->cbLanguageLocale, false, FEngine.GetDefaultLanguage());
}

// Tries each system locale without and then with its country. It skips empty codes and captions
// already taken (the first one wins), and for existing translations it skips codes without an
// available translation. Availability is cached, so the engine is asked once per code.
void TfmSelfTranslate::FillLanguages(QComboBox& combo, bool available, const QString& selected) {
    std::vector<std::pair<QString, QString>> entries;  // caption, code
    QSet<QString> captions;
    QHash<QString, bool> availability;
    for (const QLocale& locale : TVarmothTranslator::GetSystemLocales()) {
        for (const bool withCountry : {false, true}) {
            const TMyLocaleInfo info = TVarmothTranslator::GetMyLocaleInfo(locale, withCountry);
            // An empty code would stand for the current language.
            if (info.CountryLanguage.isEmpty()) continue;
            // Case-folding makes captions that differ only in letter case count as one entry.
            const QString caption = info.Caption.toCaseFolded();
            if (captions.contains(caption)) continue;
            if (available) {
                auto known = availability.find(info.CountryLanguage);
                if (known == availability.end())
                    known = availability.insert(info.CountryLanguage,
                                                FEngine.IsTranslationAvailable(info.CountryLanguage));
                if (!*known) continue;
            }
            captions.insert(caption);
            entries.emplace_back(info.Caption, info.CountryLanguage);
        }
    }
    // A stable sort keeps captions that are equal apart from case in the order they were found.
    std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
        return a.first.compare(b.first, Qt::CaseInsensitive) < 0;
    });

    // The blocker keeps the fill from firing the combo box's signals, so UpdateSaveState is called
    // explicitly at the end.
    const QSignalBlocker blocker(&combo);
    combo.clear();
    int found = -1;
    for (const auto& [caption, code] : entries) {
        if (found < 0 && code == selected) found = combo.count();
        combo.addItem(caption, code);
    }
    // Selects the first entry whose code matches selected. If none matches, found stays at -1 and
    // no item is current.
    combo.setCurrentIndex(found);
    UpdateSaveState();
}

// Starts from the current rows and replaces them only if loading succeeds; on an exception the
// rows stay as they were. FDirty is restored, so a load never changes whether edits are pending.
void TfmSelfTranslate::LoadTranslation(const QString& BaseLanguage,
                                       const QString& TargetLanguage) {
    const bool dirty = FDirty;
    try {
        std::vector<TTranslationRow> rows = FModel->Rows();
        ::LoadTranslation(FEngine, BaseLanguage, TargetLanguage, rows);
        FModel->SetRows(std::move(rows));
    } catch (const std::exception& error) {
        ShowMessage(TMessageIcon::Error, QString::fromStdString(error.what()));
    }
    FDirty = dirty;
}

// While edits are pending, picking another language keeps the typed rows. The Load button calls
// btLoadClick directly and is not held back by FDirty.
void TfmSelfTranslate::cbExistingLanguageLocaleChange() {
    if (!FDirty) btLoadClick();
}

// The base-language label and combo box are shown only when creating a new translation.
void TfmSelfTranslate::ShowBasedOnControls(bool show) {
    FUi->laBasedOn->setVisible(show);
    FUi->cbLanguageLocale->setVisible(show);
    UpdateSaveState();
}

void TfmSelfTranslate::UpdateSaveState() {
    FUi->btSave->setEnabled(!GetActiveLanguage().isEmpty());
}

// Returns false without a message when there are no rows. A write error is shown and returns
// false, which makes btSaveClick ask for another name. Any other exception propagates.
bool TfmSelfTranslate::SaveTo(const QString& fileName) {
    if (FModel->rowCount() == 0) return false;
    try {
        WriteLanguageFile(fileName, LanguageFileBytes(FModel->Lines()));
        return true;
    } catch (const ELanguageFileWriteError& error) {
        ShowMessage(TMessageIcon::Error,
                    CouldNotSaveText + QLatin1Char('\n') + QString::fromStdString(error.what()));
        return false;
    }
}

// In the constructor AppName is still empty, so messages shown there carry the application's
// display name as their caption.
void TfmSelfTranslate::ShowMessage(TMessageIcon icon, const QString& text) const {
    desktop->Message(icon, text, AppName);
}
