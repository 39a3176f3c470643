/*
 * Asks whether to check for updates, showing the two settings boxes. CheckForUpdate fills the
 * boxes from the settings, runs the dialog modally and passes the result to TakeAnswer. TakeAnswer
 * writes the boxes back only when the Check or Close button ended the dialog. The Check and Close
 * buttons give distinct results, and Escape is routed through Close so that it saves the boxes
 * too.
 */
#include "update/form_updatecheck.h"

#include <QApplication>
#include <QKeyEvent>
#include <exception>

#include "ui_form_updatecheck.h"

TfmUpdateCheck::TfmUpdateCheck(QWidget* parent)
    : QDialog(parent), FUi(std::make_unique<Ui::TfmUpdateCheck>()) {
    FUi->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    connect(FUi->btCheck, &QPushButton::clicked, this, [this] { done(ucCheck); });
    connect(FUi->btClose, &QPushButton::clicked, this, [this] { done(ucClose); });
    try {
        GetTranslator().Translate(this);
    } catch (const std::exception&) {
        // An unreadable language file leaves the dialog in English.
    }
}

TfmUpdateCheck::~TfmUpdateCheck() {
    GetTranslator().RemoveForm(this);
}

bool TfmUpdateCheck::CheckForUpdate(TUpdateSettings& UpdateSettings) {
    TfmUpdateCheck dialog(QApplication::activeWindow());
    dialog.SetSettings(UpdateSettings);
    // TakeAnswer runs before the dialog goes out of scope, while its check boxes still exist.
    return dialog.TakeAnswer(dialog.exec(), UpdateSettings);
}

void TfmUpdateCheck::SetSettings(const TUpdateSettings& settings) {
    FUi->ckDoChecks->setChecked(settings.DoChecks);
    FUi->ckDoQuietly->setChecked(settings.DoQuietly);
}

bool TfmUpdateCheck::TakeAnswer(int result, TUpdateSettings& settings) const {
    // Closing from the title bar gives 0. The settings then stay untouched and the answer is
    // false.
    if (result != ucCheck && result != ucClose) return false;
    settings.DoChecks = FUi->ckDoChecks->isChecked();
    settings.DoQuietly = FUi->ckDoQuietly->isChecked();
    return result == ucCheck;
}

void TfmUpdateCheck::Translate(quint16 iKey, const QString& value) {
    switch (iKey) {
        // Keys 64001 to 64006 map to the language file's entries for this dialog's section.
        case 64001: setWindowTitle(value); break;
        case 64002: FUi->laMessage->setText(value); break;
        case 64003: FUi->ckDoQuietly->setText(value); break;
        case 64004: FUi->ckDoChecks->setText(value); break;
        case 64005: FUi->btCheck->setText(value); break;
        case 64006: FUi->btClose->setText(value); break;
        default: break;
    }
}

QString TfmUpdateCheck::GetTranslateSectionName() const {
    return QStringLiteral("TfmUpdateCheck");
}

void TfmUpdateCheck::PostTranslate() {}

void TfmUpdateCheck::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        // Clicking Close yields ucClose, so the boxes are saved. QDialog's own Escape handling
        // would reject with 0 and save nothing. Escape with a modifier is left to QDialog.
        FUi->btClose->click();
        return;
    }
    QDialog::keyPressEvent(event);
}
