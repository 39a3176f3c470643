#include "app/form_about.h"

#include <QApplication>
#include <QDate>
#include <QEvent>
#include <QMouseEvent>

#include "app/business_model.h"
#include "app/utils.h"
#include "ui_form_about.h"

TfmAbout::TfmAbout(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::TfmAbout>()) {
    ui->setupUi(this);
    // The flags leave the window a title and a close button only, with no resize or minimise
    // controls.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    ui->laTarnwickelURL->setText(QString::fromLatin1(kMakerWebSite));
    for (QLabel* label : {ui->www, ui->laTarnwickelURL, ui->laCopyright})
        label->installEventFilter(this);
}

TfmAbout::~TfmAbout() = default;

void TfmAbout::ShowForm(const QString& ProductName, const QString& ProductVersion,
                        const QString& ProductURL, int FirstYear) {
    // A stack object, so it is freed as soon as exec returns.
    TfmAbout window(QApplication::activeWindow());
    window.Fill(ProductName, ProductVersion, ProductURL, FirstYear);
    window.exec();
}

QString TfmAbout::GetCopyright(int FirstYear) {
    return GetCopyright(FirstYear, QDate::currentDate().year());
}

QString TfmAbout::GetCopyright(int FirstYear, int CurrentYear) {
    // With FirstYear 5 and CurrentYear 7 the years read "5, 7". A current year equal to or before
    // FirstYear shows FirstYear alone.
    const QString years = CurrentYear > FirstYear
                              ? QStringLiteral("%1, %2").arg(FirstYear).arg(CurrentYear)
                              : QString::number(FirstYear);
    return QStringLiteral("Copyright \u00A9 %1 Tarnwickel").arg(years);
}

void TfmAbout::Fill(const QString& ProductName, const QString& ProductVersion,
                    const QString& ProductURL, int FirstYear) {
    ui->laProductName->setText(ProductName);
    // Appends to the caption from the form file, so Fill must run once per window; a second call
    // would add the version again.
    ui->laVersion->setText(ui->laVersion->text() + ProductVersion);
    ui->www->setText(ProductURL);
    // wwwClick prefers the hint, so clicking the product link opens the address with the version
    // query attached.
    ui->www->setToolTip(ProductURL + QStringLiteral("?version=") + ProductVersion);
    ui->laCopyright->setText(GetCopyright(FirstYear));
    ui->Image1->setPixmap(ProductIcon().pixmap(48, 48));
}

bool TfmAbout::eventFilter(QObject* watched, QEvent* event) {
    QLabel* label = qobject_cast<QLabel*>(watched);
    const bool isLink = label == ui->www || label == ui->laTarnwickelURL;
    switch (event->type()) {
        case QEvent::MouseButtonRelease:
            // Other buttons leave the switch and go on to the base filter.
            if (static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton) break;
            if (isLink) wwwClick(label);
            if (label == ui->laCopyright) laCopyrightClick();
            // The release is consumed only for the labels acted on; other watched objects pass it
            // on.
            return isLink || label == ui->laCopyright;
        case QEvent::Enter:
            if (isLink) wwwMouseEnter(label);
            break;
        case QEvent::Leave:
            if (isLink) wwwMouseLeave(label);
            break;
        default:
            break;
    }
    return QDialog::eventFilter(watched, event);
}

void TfmAbout::wwwClick(const QLabel* link) {
    OpenInBrowser(link->toolTip().isEmpty() ? link->text() : link->toolTip());
}

void TfmAbout::laCopyrightClick() {
    wwwClick(ui->laTarnwickelURL);
}

void TfmAbout::wwwMouseEnter(QLabel* link) {
    QFont font = link->font();
    font.setUnderline(true);
    link->setFont(font);
}

void TfmAbout::wwwMouseLeave(QLabel* link) {
    QFont font = link->font();
    font.setUnderline(false);
    link->setFont(font);
}
