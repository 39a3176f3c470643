// The "Auto Update" dialog: offers a newer version with its description and a link to the
// product's page, runs the update that the check hands it and shows the download's progress; the
// user can put the update off before and during the download.
#pragma once

#include <QDialog>
#include <QElapsedTimer>
#include <functional>
#include <memory>

#include "localisation/translator.h"
#include "update/self_updater.h"

class QLabel;

namespace Ui {
class TfmSelfUpdate;
}

class TfmSelfUpdate : public QDialog, public ITranslatable {
    Q_OBJECT
public:
    // Dialog results.
    enum : int { srUpdated = 1, srLater = 2, srFailed = 3 };

    explicit TfmSelfUpdate(QWidget* parent = nullptr);
    ~TfmSelfUpdate() override;

    // Shows the offer modally and returns the dialog's result; srLater for a major upgrade.
    // openInBrowser opens the link.
    static int ShowUpdate(const TUpdateOffer& offer, const TUpdateProceedProc& aProceedProc,
                          const std::function<void(const QString& url)>& openInBrowser);
    // Puts the offer in place (the dialog's content before it shows).
    void Fill(const TUpdateOffer& offer, const TUpdateProceedProc& aProceedProc,
              const std::function<void(const QString& url)>& openInBrowser);

    Ui::TfmSelfUpdate& ui() { return *FUi; }

    // ITranslatable
    void Translate(quint16 iKey, const QString& value) override;
    QString GetTranslateSectionName() const override;
    void PostTranslate() override;

    // The callbacks handed to the update.
    void ProgressStatus(int aPosition);
    bool CheckForCancel();
    void Failure();

    // Escape and the close button: put off. During the download this is only recorded; the
    // dialog closes when the update returns.
    void reject() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void btUpdateClick();
    void btLaterClick();
    void wwwClick();
    // Lets the dialog repaint and take the user's clicks, at most every 30 ms.
    void ProcessMessages();

    std::unique_ptr<Ui::TfmSelfUpdate> FUi;
    TUpdateProceedProc ProceedProc;
    std::function<void(const QString& url)> FOpenInBrowser;
    bool FProceeding = false;
    int FResult = 0;
    QElapsedTimer FLastMessages;
};

// The offer line with "%s" standing for the version; replaced by the dialog's translation.
QString& NewVersionText();
