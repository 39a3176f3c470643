#include "app/form_import_loading.h"

#include <QApplication>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QWindow>
#include <ctime>

#include "statement/ParsedTransaction.h"
#include "ui_form_import_loading.h"

QString LoadingMessageText = QStringLiteral("Loaded so far: ");

namespace {

// The readers report before every line; a coarse clock keeps that nearly free.
std::int64_t SystemTicks() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC_COARSE, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

constexpr std::int64_t kPumpInterval = 30;
constexpr std::int64_t kShowAfter = 500;
constexpr std::int64_t kRefreshInterval = 1000;

TfmImportLoading::TTickSource gTicks = &SystemTicks;
std::unique_ptr<TfmImportLoading> gCurrent;
std::int64_t gWaitStart = 0;
std::int64_t gLastPump = 0;
bool gPumped = false;

void ProcessEvents(std::int64_t now) {
    gLastPump = now;
    gPumped = true;
    if (QCoreApplication::instance() != nullptr) QCoreApplication::processEvents();
}

void PumpThrottled(std::int64_t now) {
    if (!gPumped || now - gLastPump >= kPumpInterval) ProcessEvents(now);
}

constexpr int kExposeWaitMs = 200;

// Shown and painted before the read goes on: a window that is only mapped stays an empty (often
// black) box until the next events are processed, which a busy read does rarely.
void ShowCentred(QWidget& window) {
    if (const QWidget* main = QApplication::activeWindow()) {
        window.move(main->frameGeometry().center() - window.rect().center());
    }
    window.show();
    QElapsedTimer waited;
    waited.start();
    while ((window.windowHandle() == nullptr || !window.windowHandle()->isExposed()) &&
           waited.elapsed() < kExposeWaitMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    window.repaint();
}

}  // namespace

TfmImportLoading::TfmImportLoading(QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TfmImportLoading>()) {
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    connect(ui->btCancel, &QPushButton::clicked, this, &TfmImportLoading::btCancelClick);
    try {
        GetTranslator().Translate(this);
    } catch (const std::exception&) {
        // An unreadable language file leaves the window in English; the read goes on.
    }
}

TfmImportLoading::~TfmImportLoading() {
    GetTranslator().RemoveForm(this);
}

void TfmImportLoading::SetTickSource(TTickSource ticks) {
    gTicks = ticks != nullptr ? ticks : &SystemTicks;
    gPumped = false;
}

TfmImportLoading* TfmImportLoading::Current() {
    return gCurrent.get();
}

bool TfmImportLoading::Loading(int loadmode, int progress) {
    const std::int64_t now = gTicks();
    if (loadmode != lmProgress) {
        ProcessEvents(now);
        // Each read starts its own waiting period without a window; the end frees the window.
        if (loadmode == lmStart) gWaitStart = now;
        gCurrent.reset();
        return true;
    }
    PumpThrottled(now);
    if (now - gWaitStart <= kShowAfter) return true;
    gWaitStart = now;
    // Without a windowed application there is nothing to show and nothing to cancel.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) return true;
    const bool created = !gCurrent;
    if (created) gCurrent = std::make_unique<TfmImportLoading>();
    gCurrent->ShowProgress(progress, now);
    if (created) ShowCentred(*gCurrent);
    ProcessEvents(now);
    return !gCurrent || !gCurrent->FStopLoading;
}

void TfmImportLoading::ShowProgress(int progress, std::int64_t now) {
    if (progress == current_progress || (last_update && now - *last_update <= kRefreshInterval))
        return;
    ui->laProgress->setText(LoadingMessageText + QString::number(progress));
    current_progress = progress;
    last_update = now;
}

void TfmImportLoading::btCancelClick() {
    FStopLoading = true;
}

void TfmImportLoading::closeEvent(QCloseEvent* event) {
    FStopLoading = true;
    QDialog::closeEvent(event);
}

void TfmImportLoading::reject() {
    FStopLoading = true;
    hide();
}

void TfmImportLoading::Translate(quint16 iKey, const QString& value) {
    switch (iKey) {
        case 14001:
            setWindowTitle(value);
            break;
        case 14002:
            ui->btCancel->setText(value);
            break;
        case 14003:
            ui->laProgress->setText(value);
            LoadingMessageText = value;
            break;
        default:
            break;
    }
}

QString TfmImportLoading::GetTranslateSectionName() const {
    return QStringLiteral("TfmImportLoading");
}

void TfmImportLoading::PostTranslate() {}
