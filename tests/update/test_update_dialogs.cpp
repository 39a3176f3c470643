/*
 * Drives the update dialogs with key, mouse and close events and button clicks, then checks texts,
 * visibility and finished results. TfmSelfUpdate is filled with an offer and a proceed callback
 * standing in for the download. The tests check how Update Now, Later, Escape and closing lead to
 * srLater, srUpdated and srFailed. TfmUpdateCheck is checked for which answers write its two boxes
 * back. Both dialogs' translation entries are checked, and screenshots go to the build folder.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTextBlock>
#include <stdexcept>

#include "tests/support/TestApplication.h"
#include "ui_form_selfupdate.h"
#include "ui_form_updatecheck.h"
#include "update/form_selfupdate.h"
#include "update/form_updatecheck.h"

namespace {

const QString kScreenshots = QStringLiteral(BROVANE_BINARY_DIR);

// Sends the key straight to the window, where QDialog takes Escape as reject.
void PressEscape(QWidget& window) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&window, &press);
}

// A QLabel has no clicked signal, so the link gets a raw left press and release at (2, 2) inside
// it.
void Click(QWidget* widget) {
    const QPointF at(2, 2);
    QMouseEvent press(QEvent::MouseButtonPress, at, widget->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, at, widget->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    QApplication::sendEvent(widget, &release);
}

class SelfUpdateDialogTest : public ::testing::Test {
protected:
    // Offers version 3.1.0 with a download page link, and records every URL the dialog asks to
    // open and every finished result.
    void Fill(const TUpdateProceedProc& proceed, const QString& description = QStringLiteral("Faster"),
              bool upgrade = false) {
        Dialog.Fill({QStringLiteral("3.1.0"), description, QStringLiteral("Download page"),
                     QStringLiteral("https://www.tarnwickel.example/brovane/download"), upgrade},
                    proceed, [this](const QString& url) { Opened.push_back(url); });
        Dialog.show();
        QObject::connect(&Dialog, &QDialog::finished, [this](int result) { Finished.push_back(result); });
    }

    QApplication& App = TestApplication();
    TfmSelfUpdate Dialog;
    std::vector<QString> Opened;
    std::vector<int> Finished;
};

// Each description line becomes its own text block, and the progress bar stays hidden until a
// download reports progress.
TEST_F(SelfUpdateDialogTest, ShowsTheOffer) {
    Fill({}, QStringLiteral("Faster reading\nSmaller files"));
    Ui::TfmSelfUpdate& ui = Dialog.ui();
    EXPECT_EQ(Dialog.windowTitle(), "Auto Update");
    EXPECT_EQ(ui.laVersion->text(), "New version 3.1.0 is available!");
    EXPECT_EQ(ui.meDescription->document()->blockCount(), 2);
    EXPECT_EQ(ui.meDescription->document()->findBlockByNumber(1).text(), "Smaller files");
    EXPECT_TRUE(ui.meDescription->isReadOnly());
    EXPECT_EQ(ui.www->text(), "Download page");
    EXPECT_TRUE(ui.ProgressBar1->isHidden());
    EXPECT_EQ(ui.btUpdate->text(), "Update Now");
    EXPECT_TRUE(ui.btUpdate->isDefault());
    EXPECT_TRUE(Dialog.grab().save(kScreenshots + "/update_dialog.png"));
}

TEST_F(SelfUpdateDialogTest, MajorUpgradeOffersToLearnMore) {
    Fill({}, QStringLiteral("Faster"), true);
    EXPECT_EQ(Dialog.ui().meDescription->toPlainText(),
              "Faster\nThis is the major version upgrade. Please click the link below to upgrade");
    EXPECT_EQ(Dialog.ui().btUpdate->text(), "Learn more");
}

// Before Update Now, Escape and the close button both finish as srLater and never run proceed; the
// dialog is shown again to check closing on its own.
TEST_F(SelfUpdateDialogTest, EscapeOrCloseBeforeTheUpdateIsLater) {
    bool proceeded = false;
    Fill([&](auto&&...) { return proceeded = true; });
    PressEscape(Dialog);
    EXPECT_EQ(Finished, std::vector<int>{TfmSelfUpdate::srLater});
    EXPECT_FALSE(Dialog.isVisible());

    Finished.clear();
    Dialog.show();
    Dialog.close();
    EXPECT_EQ(Finished, std::vector<int>{TfmSelfUpdate::srLater});
    EXPECT_FALSE(proceeded);
}

// Update Now disables itself before proceed runs, and the bar appears with the first progress. The
// button stays disabled after success, with the result srUpdated.
TEST_F(SelfUpdateDialogTest, UpdateNowRunsTheUpdateWithProgress) {
    std::vector<int> values;
    QObject::connect(Dialog.ui().ProgressBar1, &QProgressBar::valueChanged, [&](int value) { values.push_back(value); });
    Fill([&](const TUpdateProgressProc& progress, const TUpdateCancelProc& cancel, const TUpdateFailureProc&) {
        EXPECT_FALSE(Dialog.ui().btUpdate->isEnabled());
        progress(40);
        EXPECT_TRUE(Dialog.ui().ProgressBar1->isVisible());
        progress(40);
        progress(100);
        EXPECT_FALSE(cancel());
        EXPECT_TRUE(Dialog.grab().save(kScreenshots + "/update_dialog_downloading.png"));
        return true;
    });
    Dialog.ui().btUpdate->click();
    EXPECT_EQ(Finished, std::vector<int>{TfmSelfUpdate::srUpdated});
    EXPECT_EQ(values, std::vector<int>({40, 100})) << "the same position twice sets the bar once";
    EXPECT_FALSE(Dialog.ui().btUpdate->isEnabled());
}

// Later, Escape or the close button during the download stop it at the next cancel query; the
// dialog stays open until the update has returned, and ends as failed.
TEST_F(SelfUpdateDialogTest, PuttingOffDuringTheDownloadIsRecorded) {
    const std::vector<std::pair<const char*, std::function<void(TfmSelfUpdate&)>>> ways = {
        {"Later", [](TfmSelfUpdate& d) { d.ui().btLater->click(); }},
        {"Escape", [](TfmSelfUpdate& d) { PressEscape(d); }},
        {"close button", [](TfmSelfUpdate& d) { d.close(); }},
    };
    for (const auto& [name, putOff] : ways) {
        SCOPED_TRACE(name);
        TfmSelfUpdate dialog;
        std::vector<int> finished;
        QObject::connect(&dialog, &QDialog::finished, [&](int result) { finished.push_back(result); });
        // cancel answers false until the dialog is put off and true afterwards, while the dialog
        // stays open with no finished result. The result arrives only once proceed has reported
        // failure and returned false.
        dialog.Fill({}, [&](const TUpdateProgressProc&, const TUpdateCancelProc& cancel,
                            const TUpdateFailureProc& failure) {
            EXPECT_FALSE(cancel());
            putOff(dialog);
            EXPECT_TRUE(dialog.isVisible());
            EXPECT_TRUE(finished.empty());
            EXPECT_TRUE(cancel());
            failure();
            return false;
        }, {});
        dialog.show();
        dialog.ui().btUpdate->click();
        EXPECT_EQ(finished, std::vector<int>{TfmSelfUpdate::srFailed});
        EXPECT_FALSE(dialog.isVisible());
    }
}

// An exception out of proceed is caught by the dialog and ends it as srFailed; a plain false with
// no failure report ends it the same way.
TEST_F(SelfUpdateDialogTest, AFailingUpdateEndsAsFailed) {
    Fill([](auto&&...) -> bool { throw std::runtime_error("disk full"); });
    Dialog.ui().btUpdate->click();
    EXPECT_EQ(Finished, std::vector<int>{TfmSelfUpdate::srFailed});

    TfmSelfUpdate dialog;
    dialog.Fill({}, [](auto&&...) { return false; }, {});
    dialog.show();
    dialog.ui().btUpdate->click();
    EXPECT_EQ(dialog.result(), TfmSelfUpdate::srFailed) << "no start without a failure report is a failure too";
}

// Enter makes the link bold and underlined, and Leave removes the bold. A click opens the
// tooltip's address; with the tooltip cleared, the click opens the label text instead.
TEST_F(SelfUpdateDialogTest, TheLinkOpensItsAddressAndBoldensUnderThePointer) {
    Fill({});
    QLabel* www = Dialog.ui().www;
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(www, &enter);
    EXPECT_TRUE(www->font().bold());
    EXPECT_TRUE(www->font().underline());
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(www, &leave);
    EXPECT_FALSE(www->font().bold());
    Click(www);
    www->setToolTip(QString());
    Click(www);
    EXPECT_EQ(Opened, std::vector<QString>({"https://www.tarnwickel.example/brovane/download", "Download page"}));
}

// Entries 12001 to 12005 set the title, the version text with %s replaced by the version, the
// description caption and the Update and Later buttons. The version text is kept in
// NewVersionText(), beyond this dialog, so it is put back at the end.
TEST_F(SelfUpdateDialogTest, TranslationEntries) {
    const QString original = NewVersionText();
    Dialog.Translate(12001, "Mise à jour");
    Dialog.Translate(12002, "Version %s disponible");
    Dialog.Translate(12003, "Détails");
    Dialog.Translate(12004, "Mettre à jour");
    Dialog.Translate(12005, "Plus tard");
    Fill({});
    EXPECT_EQ(Dialog.GetTranslateSectionName(), "TfmSelfUpdate");
    EXPECT_EQ(Dialog.windowTitle(), "Mise à jour");
    EXPECT_EQ(Dialog.ui().laVersion->text(), "Version 3.1.0 disponible");
    EXPECT_EQ(Dialog.ui().laDescription->text(), "Détails");
    EXPECT_EQ(Dialog.ui().btUpdate->text(), "Mettre à jour");
    EXPECT_EQ(Dialog.ui().btLater->text(), "Plus tard");
    NewVersionText() = original;
}

class UpdateCheckDialogTest : public ::testing::Test {
protected:
    // Every test starts with checks on and quiet off.
    UpdateCheckDialogTest() {
        Dialog.SetSettings({true, false});
        Dialog.show();
    }
    QApplication& App = TestApplication();
    TfmUpdateCheck Dialog;
};

TEST_F(UpdateCheckDialogTest, ShowsTheChoices) {
    EXPECT_EQ(Dialog.windowTitle(), "Check for updates");
    EXPECT_TRUE(Dialog.ui().ckDoChecks->isChecked());
    EXPECT_FALSE(Dialog.ui().ckDoQuietly->isChecked());
    EXPECT_TRUE(Dialog.ui().btCheck->isDefault());
    EXPECT_TRUE(Dialog.grab().save(kScreenshots + "/update_check_dialog.png"));
}

// Each case unchecks DoChecks and checks DoQuietly, then answers. TakeAnswer gives true only for
// Check. It copies the boxes into settings for Check, Close and Escape, but not when the window is
// closed, where settings stay true and false.
TEST_F(UpdateCheckDialogTest, BoxesAreWrittenBackOnCheckAndCloseOnly) {
    struct Case {
        const char* name;
        std::function<void(TfmUpdateCheck&)> answer;
        bool check;
        bool written;
    };
    const Case cases[] = {
        {"Check", [](TfmUpdateCheck& d) { d.ui().btCheck->click(); }, true, true},
        {"Close", [](TfmUpdateCheck& d) { d.ui().btClose->click(); }, false, true},
        {"Escape", [](TfmUpdateCheck& d) { PressEscape(d); }, false, true},
        {"window closed", [](TfmUpdateCheck& d) { d.close(); }, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Dialog.SetSettings({true, false});
        Dialog.show();
        Dialog.ui().ckDoChecks->setChecked(false);
        Dialog.ui().ckDoQuietly->setChecked(true);
        c.answer(Dialog);
        EXPECT_FALSE(Dialog.isVisible());
        TUpdateSettings settings{true, false};
        EXPECT_EQ(Dialog.TakeAnswer(Dialog.result(), settings), c.check);
        EXPECT_EQ(settings.DoChecks, !c.written);
        EXPECT_EQ(settings.DoQuietly, c.written);
    }
}

// Entries 64001 to 64006 set, in order, the caption, the message, the quiet box, the checks box
// and the two buttons.
TEST_F(UpdateCheckDialogTest, TranslationEntries) {
    const char* texts[] = {"Caption", "Message", "Quietly", "Remind", "Check now", "Close it"};
    for (int i = 0; i < 6; ++i) Dialog.Translate(static_cast<quint16>(64001 + i), texts[i]);
    EXPECT_EQ(Dialog.GetTranslateSectionName(), "TfmUpdateCheck");
    EXPECT_EQ(Dialog.windowTitle(), "Caption");
    EXPECT_EQ(Dialog.ui().laMessage->text(), "Message");
    EXPECT_EQ(Dialog.ui().ckDoQuietly->text(), "Quietly");
    EXPECT_EQ(Dialog.ui().ckDoChecks->text(), "Remind");
    EXPECT_EQ(Dialog.ui().btCheck->text(), "Check now");
    EXPECT_EQ(Dialog.ui().btClose->text(), "Close it");
}

}  // namespace
