/*
 * Shows an update offer and, on Update, runs the proceed procedure given by the check with three
 * callbacks: ProgressStatus, CheckForCancel and Failure. Each callback calls ProcessMessages, so
 * the dialog repaints and still takes clicks during the download. Later, Escape or the close
 * button then only set FResult to srLater, and CheckForCancel reports that to the running update.
 * When the procedure returns, btUpdateClick maps its outcome and FResult to srUpdated, srLater or
 * srFailed. The dialog is translated in its constructor, before Fill, so a translated offer line
 * is already in NewVersionText when Fill formats it.
 */
#include "update/form_selfupdate.h"

#include <QApplication>
#include <QEvent>
#include <QMouseEvent>
#include <exception>

#include "ui_form_selfupdate.h"

namespace {

const QString MajorUpgradeText =
    QStringLiteral("This is the major version upgrade. Please click the link below to upgrade");
const QString LearnMoreText = QStringLiteral("Learn more");
constexpr qint64 kMessageInterval = 30;

}  // namespace

QString& NewVersionText() {
    // A function-local static shared by every dialog. Translate key 12002 overwrites it, and Fill
    // copies it before replacing the placeholder.
    static QString text = QStringLiteral("New version %s is available!");
    return text;
}

TfmSelfUpdate::TfmSelfUpdate(QWidget* parent) : QDialog(parent), FUi(std::make_unique<Ui::TfmSelfUpdate>()) {
    FUi->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    FUi->ProgressBar1->setRange(0, 100);
    // The bar stays hidden until the first progress report.
    FUi->ProgressBar1->hide();
    // The event filter makes the www label act as a link: bold on hover, and a left-button release
    // opens the page.
    FUi->www->installEventFilter(this);
    connect(FUi->btUpdate, &QPushButton::clicked, this, &TfmSelfUpdate::btUpdateClick);
    connect(FUi->btLater, &QPushButton::clicked, this, &TfmSelfUpdate::btLaterClick);
    try {
        GetTranslator().Translate(this);
    } catch (const std::exception&) {
        // An unreadable language file leaves the dialog in English.
    }
}

TfmSelfUpdate::~TfmSelfUpdate() {
    GetTranslator().RemoveForm(this);
}

int TfmSelfUpdate::ShowUpdate(const TUpdateOffer& offer, const TUpdateProceedProc& aProceedProc,
                              const std::function<void(const QString& url)>& openInBrowser) {
    TfmSelfUpdate dialog(QApplication::activeWindow());
    dialog.Fill(offer, aProceedProc, openInBrowser);
    const int result = dialog.exec();
    // For a major upgrade the caller gets srLater whichever way the dialog closed.
    return offer.IsUpgrade ? srLater : result;
}

void TfmSelfUpdate::Fill(const TUpdateOffer& offer, const TUpdateProceedProc& aProceedProc,
                         const std::function<void(const QString& url)>& openInBrowser) {
    FUi->www->setText(offer.ProductURLLabel);
    FUi->www->setToolTip(offer.ProductURL);
    QString versionLine = NewVersionText();
    // Every "%s" is replaced. For example, version 2.1 turns the default text into "New version
    // 2.1 is available!".
    versionLine.replace(QStringLiteral("%s"), offer.Version);
    FUi->laVersion->setText(versionLine);
    QString description = offer.Description;
    if (offer.IsUpgrade) {
        description += QLatin1Char('\n') + MajorUpgradeText;
        // This overrides the button's translated text, because the translation was applied earlier
        // in the constructor.
        FUi->btUpdate->setText(LearnMoreText);
    }
    FUi->meDescription->setPlainText(description);
    ProceedProc = aProceedProc;
    FOpenInBrowser = openInBrowser;
}

void TfmSelfUpdate::Translate(quint16 iKey, const QString& value) {
    switch (iKey) {
        case 12001: setWindowTitle(value); break;
        case 12002: NewVersionText() = value; break;
        case 12003: FUi->laDescription->setText(value); break;
        case 12004: FUi->btUpdate->setText(value); break;
        case 12005: FUi->btLater->setText(value); break;
        default: break;
    }
}

QString TfmSelfUpdate::GetTranslateSectionName() const {
    return QStringLiteral("TfmSelfUpdate");
}

void TfmSelfUpdate::PostTranslate() {}

void TfmSelfUpdate::btUpdateClick() {
    // Disabling the button keeps a second click from starting another run while events are
    // processed during the download. Without a procedure it stays disabled and the dialog stays
    // open.
    FUi->btUpdate->setEnabled(false);
    if (!ProceedProc) return;
    FProceeding = true;
    // FResult is cleared so only a Later or a failure reported during this run counts.
    FResult = 0;
    bool updated = false;
    try {
        updated = ProceedProc([this](int position) { ProgressStatus(position); },
                              [this] { return CheckForCancel(); }, [this] { Failure(); });
    } catch (...) {
        updated = false;
    }
    FProceeding = false;
    // An update that neither started nor reported its failure has failed all the same.
    done(updated ? srUpdated : (FResult == srLater || FResult == srFailed ? FResult : srFailed));
}

void TfmSelfUpdate::btLaterClick() {
    reject();
}

void TfmSelfUpdate::reject() {
    FResult = srLater;
    // While the procedure runs, the dialog cannot close here. CheckForCancel reports the recorded
    // srLater, and btUpdateClick closes the dialog once the procedure returns.
    if (!FProceeding) done(srLater);
}

void TfmSelfUpdate::ProgressStatus(int aPosition) {
    if (FUi->ProgressBar1->isHidden()) FUi->ProgressBar1->show();
    if (FUi->ProgressBar1->value() != aPosition) FUi->ProgressBar1->setValue(aPosition);
    ProcessMessages();
}

bool TfmSelfUpdate::CheckForCancel() {
    ProcessMessages();
    return FResult == srLater;
}

void TfmSelfUpdate::Failure() {
    ProcessMessages();
    FResult = srFailed;
}

void TfmSelfUpdate::ProcessMessages() {
    // The timer is invalid before the first call, so the first call always processes events. A
    // call 10 ms after the last processing does nothing.
    if (FLastMessages.isValid() && FLastMessages.elapsed() < kMessageInterval) return;
    FLastMessages.start();
    QCoreApplication::processEvents();
}

bool TfmSelfUpdate::eventFilter(QObject* watched, QEvent* event) {
    if (watched == FUi->www) {
        QFont font = FUi->www->font();
        switch (event->type()) {
            case QEvent::MouseButtonRelease:
                // Only a left-button release opens the link, and it consumes the event. Other
                // buttons, and hover changes, still go on to QDialog.
                if (static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton) break;
                wwwClick();
                return true;
            case QEvent::Enter:
                font.setBold(true);
                FUi->www->setFont(font);
                break;
            case QEvent::Leave:
                font.setBold(false);
                FUi->www->setFont(font);
                break;
            default:
                break;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TfmSelfUpdate::wwwClick() {
    // The tooltip holds the offer's product URL. When it is empty, the label text is used as the
    // address.
    const QString address = FUi->www->toolTip().isEmpty() ? FUi->www->text() : FUi->www->toolTip();
    if (FOpenInBrowser) FOpenInBrowser(address);
}
