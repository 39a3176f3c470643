// The loading window on a clock the tests move: when it shows, how often its count changes,
// how Cancel and the close box stop a read, how rarely it pumps events, and its translation.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QWindow>

#include "presenter_support.h"

namespace {

// Fixture for the loading window, driven by a hand-set clock. SetUp points the window's tick
// source at ManualClock, so test times are exact. TearDown ends any read still open and restores
// the real tick source, so no window or fake clock is left for the next test.
class LoadingWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        App();
        TfmImportLoading::SetTickSource(&ManualClock::Ticks);
        ManualClock::Step = 0;
        // No language file applies, so the texts are the defaults.
        GetTranslator().SetLanguage(QStringLiteral("zz"));
        // The count prefix is reset so that every expected label starts with the default text,
        // whatever an earlier test put there.
        LoadingMessageText = QStringLiteral("Loaded so far: ");
    }
    void TearDown() override {
        // Finishing at time 0 ends any read a test left open, so Current() is null before the tick
        // source is put back.
        At(0);
        TfmImportLoading::Loading(lmFinish, 0);
        TfmImportLoading::SetTickSource(nullptr);
    }

    // Every test time is an offset in milliseconds from the same kStart base.
    static void At(std::int64_t ms) { ManualClock::Now = kStart + ms; }
    // Returns what Loading answers. The tests read true as "go on" and false as "stop", which
    // comes only after Cancel or the close box.
    static bool Report(std::int64_t ms, int progress) {
        At(ms);
        return TfmImportLoading::Loading(lmProgress, progress);
    }
    static void Start(std::int64_t ms) {
        At(ms);
        TfmImportLoading::Loading(lmStart, 0);
    }
    static void Finish(std::int64_t ms) {
        At(ms);
        TfmImportLoading::Loading(lmFinish, 0);
    }
    // Only valid while a window exists; callers check Current() first.
    static QString Label() {
        return TfmImportLoading::Current()->findChild<QLabel*>("laProgress")->text();
    }

    static constexpr std::int64_t kStart = 5'000'000;
};

TEST_F(LoadingWindowTest, ShortReadShowsNoWindow) {
    Start(0);
    // Reports every 50 ms up to and including 500, so the window must stay hidden through exactly
    // half a second.
    for (std::int64_t ms = 0; ms <= 500; ms += 50) {
        EXPECT_TRUE(Report(ms, static_cast<int>(ms)));
        EXPECT_EQ(TfmImportLoading::Current(), nullptr);
    }
    Finish(500);
    EXPECT_EQ(TfmImportLoading::Current(), nullptr);
}

TEST_F(LoadingWindowTest, AppearsAfterHalfASecondAndRefreshesAtMostOnceASecond) {
    Start(0);
    struct Step {
        std::int64_t ms;
        int progress;
        bool window;
        const char* label;
    };
    const Step steps[] = {
        {400, 10, false, nullptr},
        {501, 20, true, "Loaded so far: 20"},   // the first count shows at once
        {900, 30, true, "Loaded so far: 20"},   // within the new half second: not looked at
        {1002, 40, true, "Loaded so far: 20"},  // looked at, but less than a second since 501
        {1503, 50, true, "Loaded so far: 50"},
        {2004, 50, true, "Loaded so far: 50"},  // same count
        {2600, 60, true, "Loaded so far: 60"},
    };
    // The expected labels follow the once-a-second rule: 1002 is only 501 ms after 501, so 20
    // stays; 1503 is 1002 ms after it, so 50 shows; 2600 is 1097 ms after 1503, so 60 shows.
    for (const Step& step : steps) {
        SCOPED_TRACE(step.ms);
        EXPECT_TRUE(Report(step.ms, step.progress));
        // ASSERT, because Label() would dereference a null window.
        ASSERT_EQ(TfmImportLoading::Current() != nullptr, step.window);
        if (step.label != nullptr) {
            EXPECT_EQ(Label(), step.label);
        }
    }
    TfmImportLoading* window = TfmImportLoading::Current();
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(window->isModal());
    EXPECT_EQ(window->windowTitle(), "Loading the file...");
    EXPECT_EQ(window->size(), QSize(365, 88));
    Finish(2700);
    EXPECT_EQ(TfmImportLoading::Current(), nullptr);
}

// The window is painted, with its count, before the read goes on: a busy read pumps events too
// rarely to leave its first painting to them.
TEST_F(LoadingWindowTest, IsPaintedWithItsCountBeforeTheReadGoesOn) {
    struct PaintWatch : QObject {
        QString painted;  // the label's text at its last painting
        // Watches every object in the application and records the label's text at each paint;
        // returning false lets painting go ahead.
        bool eventFilter(QObject* watched, QEvent* event) override {
            if (event->type() == QEvent::Paint && watched->objectName() == "laProgress")
                painted = static_cast<QLabel*>(watched)->text();
            return false;
        }
    } watch;
    App().installEventFilter(&watch);
    Start(0);
    Report(501, 1234);
    // The filter is removed before anything else runs events, so a recorded paint can only have
    // happened inside the Report call.
    App().removeEventFilter(&watch);
    ASSERT_NE(TfmImportLoading::Current(), nullptr);
    EXPECT_TRUE(TfmImportLoading::Current()->windowHandle()->isExposed());
    EXPECT_EQ(watch.painted, "Loaded so far: 1234");
}

TEST_F(LoadingWindowTest, CancelAndCloseStopTheReadAtTheNextLook) {
    for (const bool closeBox : {false, true}) {
        SCOPED_TRACE(closeBox ? "close box" : "Cancel");
        Start(0);
        ASSERT_TRUE(Report(501, 1));
        TfmImportLoading* window = TfmImportLoading::Current();
        ASSERT_NE(window, nullptr);
        if (closeBox) {
            // The close box only hides the window. Current() still returns it until Finish.
            window->close();
            EXPECT_FALSE(window->isVisible());
        } else {
            window->findChild<QPushButton*>("btCancel")->click();
        }
        EXPECT_TRUE(Report(800, 2)) << "the answer is looked at twice a second";
        EXPECT_FALSE(Report(1002, 3));
        EXPECT_EQ(TfmImportLoading::Current(), window) << "freed only when the read ends";
        Finish(1100);
        EXPECT_EQ(TfmImportLoading::Current(), nullptr);
    }
}

TEST_F(LoadingWindowTest, EachReadWaitsItsOwnHalfSecond) {
    Start(0);
    Report(600, 7);
    ASSERT_NE(TfmImportLoading::Current(), nullptr);
    Finish(700);
    // The second read starts at 700. At 1100 it is 400 ms old and shows no window; at 1201 it is
    // 501 ms old and one appears, so the half second is counted from each Start.
    Start(700);
    EXPECT_TRUE(Report(1100, 8));
    EXPECT_EQ(TfmImportLoading::Current(), nullptr);
    EXPECT_TRUE(Report(1201, 9));
    ASSERT_NE(TfmImportLoading::Current(), nullptr);
    EXPECT_EQ(Label(), "Loaded so far: 9");
    // Nothing was pressed on the new window, so it has no stop request.
    EXPECT_FALSE(TfmImportLoading::Current()->StopLoading());
}

class Counter : public QObject {
public:
    // Counts only User events and hands every other kind to QObject.
    bool event(QEvent* e) override {
        if (e->type() != QEvent::User) return QObject::event(e);
        ++count;
        return true;
    }
    int count = 0;
};

TEST_F(LoadingWindowTest, PumpsEventsAtMostEveryThirtyMilliseconds) {
    Counter counter;
    Start(0);  // a start always pumps
    struct Step {
        std::int64_t ms;
        bool post;  // an event is posted before the report
        int delivered;
    };
    // Trace: Start pumps at 0; 10 and 29 are under 30 ms later, so the posted event waits; 30
    // pumps and delivers it; 45 and 59 are within 30 ms of that, and 60 pumps again.
    const Step steps[] = {{10, true, 0}, {29, false, 0}, {30, false, 1},
                          {45, true, 1}, {59, false, 1}, {60, false, 2}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.ms);
        if (step.post) QCoreApplication::postEvent(&counter, new QEvent(QEvent::User));
        Report(step.ms, 1);
        EXPECT_EQ(counter.count, step.delivered);
    }
    // Drops any event still queued, so none outlives the counter that is destroyed at the end of
    // the test.
    QCoreApplication::removePostedEvents(&counter);
}

TEST_F(LoadingWindowTest, TranslationReplacesCaptionsAndTheCountText) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QFile file(folder.path() + "/xx.lng");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(
        "[TfmImportLoading]\n14001=Lade die Datei...\n14002=Abbrechen\n14003=Geladen: \n"
        "14004=ignored\n");
    file.close();
    TVarmothTranslator& translator = GetTranslator();
    // The temporary folder is searched first, so its xx.lng is the file that applies.
    translator.InsertPathFirst(folder.path());
    translator.SetLanguage(QStringLiteral("xx"));

    Start(0);
    Report(501, 42);
    TfmImportLoading* window = TfmImportLoading::Current();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle(), "Lade die Datei...");
    EXPECT_EQ(window->findChild<QPushButton*>("btCancel")->text(), "Abbrechen");
    EXPECT_EQ(Label(), "Geladen:42") << "the engine trims the entry, blank included";
    EXPECT_EQ(window->GetTranslateSectionName(), "TfmImportLoading");
    Finish(600);
    // The language goes back to "zz" so later tests see the default texts again.
    translator.SetLanguage(QStringLiteral("zz"));
}

}  // namespace
