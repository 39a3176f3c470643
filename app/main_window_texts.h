// The main window's translated texts that live outside its controls: its message texts, the lists'
// column captions and the presenter's messages. The quiet conversion, which has no window, takes
// them from the same language section as the window does.
#pragma once

#include <QString>

class TVarmothTranslator;

// Message texts of the main window, replaced by its translation and kept until the program ends.
struct TMainWindowTexts {
    QString FormatIsInvalid = QStringLiteral("Format is invalid");
    QString DataCopied =
        QStringLiteral("Data is copied to the clipboard. Switch to other application and paste.");
    QString Transactions = QStringLiteral("Transactions");
    QString Categories = QStringLiteral("Categories");
    QString Memorized = QStringLiteral("Memorized");
};
TMainWindowTexts& MainWindowTexts();

// The section of the language files that translates the main window.
inline constexpr char kMainWindowSection[] = "TfmMain";

// Applies one entry of that section when it sets a text outside the window's controls; false for
// an entry that only a control takes (or no one).
bool TranslateMainWindowText(quint16 iKey, const QString& value);

// Applies the section of the translator's current language to the texts outside the window, as
// the window's own translation would; the window's controls are not involved. Raises
// ELanguageFileError when the language's file exists but cannot be read.
void TranslateMainWindowTexts(TVarmothTranslator& translator);
