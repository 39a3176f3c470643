// The "Loading the file..." window: the readers' progress reports keep the program responsive
// through it, and after half a second of reading it shows a running count with a Cancel button.
#pragma once

#include <QDialog>
#include <cstdint>
#include <memory>
#include <optional>

#include "localisation/translator.h"

namespace Ui {
class TfmImportLoading;
}

// The text before the count; entry 14003 of the translation replaces it.
extern QString LoadingMessageText;

class TfmImportLoading : public QDialog, public ITranslatable {
    Q_OBJECT
public:
    explicit TfmImportLoading(QWidget* parent = nullptr);
    ~TfmImportLoading() override;

    // The readers' progress callback: mode 0 starts a read, 1 reports progress (the count read so
    // far), 2 ends it. False asks the reader to stop.
    static bool Loading(int loadmode, int progress);

    // Milliseconds of a steady clock. Tests give their own; nullptr restores the system's.
    using TTickSource = std::int64_t (*)();
    static void SetTickSource(TTickSource ticks);
    // The window of the running read, or nullptr.
    static TfmImportLoading* Current();

    bool StopLoading() const noexcept { return FStopLoading; }

    void Translate(quint16 iKey, const QString& value) override;
    QString GetTranslateSectionName() const override;
    void PostTranslate() override;

protected:
    // Closing only hides the window and asks the read to stop.
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    void btCancelClick();
    // Shows the count when it changed, at most once a second.
    void ShowProgress(int progress, std::int64_t now);

    std::unique_ptr<Ui::TfmImportLoading> ui;
    int current_progress = -1;
    std::optional<std::int64_t> last_update;  // none until the label first shows a count
    bool FStopLoading = false;
};
