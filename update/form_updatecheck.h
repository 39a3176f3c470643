// The "Check for updates" question of the periodic update check, with the user's two choices:
// to be reminded, and to check quietly.
#pragma once

#include <QDialog>
#include <memory>

#include "localisation/translator.h"
#include "update/self_updater.h"

namespace Ui {
class TfmUpdateCheck;
}

class TfmUpdateCheck : public QDialog, public ITranslatable {
    Q_OBJECT
public:
    // Dialog results of the two buttons; the window's close button gives 0.
    enum : int { ucCheck = 1, ucClose = 7 };

    explicit TfmUpdateCheck(QWidget* parent = nullptr);
    ~TfmUpdateCheck() override;

    // Asks modally with the boxes set from UpdateSettings; after Check or Close both boxes are
    // written back. True only for Check.
    static bool CheckForUpdate(TUpdateSettings& UpdateSettings);
    void SetSettings(const TUpdateSettings& settings);
    // Writes the boxes back after Check or Close; true for Check.
    bool TakeAnswer(int result, TUpdateSettings& settings) const;

    Ui::TfmUpdateCheck& ui() { return *FUi; }

    // ITranslatable
    void Translate(quint16 iKey, const QString& value) override;
    QString GetTranslateSectionName() const override;
    void PostTranslate() override;

protected:
    // Escape answers as the Close button does.
    void keyPressEvent(QKeyEvent* event) override;

private:
    std::unique_ptr<Ui::TfmUpdateCheck> FUi;
};
