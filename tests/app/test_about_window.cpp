// The About window: its texts, the copyright years and where its links lead.
#include <gtest/gtest.h>

#include <QLabel>
#include <QMouseEvent>

#include "app/business_model.h"
#include "app/form_about.h"
#include "presenter_support.h"

namespace {

// sendEvent delivers the press and release at once, without an event loop. The point (2, 2) lies
// inside the label.
void Click(QWidget* widget) {
    const QPointF at(2, 2);
    QMouseEvent press(QEvent::MouseButtonPress, at, widget->mapToGlobal(at), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, at, widget->mapToGlobal(at), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &press);
    QCoreApplication::sendEvent(widget, &release);
}

// Two years are shown only when the first is earlier than the current one. A first year later than
// the current one prints alone.
TEST(AboutWindowTest, CopyrightYears) {
    struct Case {
        int first;
        int current;
        const char* expected;
    };
    const Case cases[] = {
        {2008, 2017, "Copyright \u00A9 2008, 2017 Tarnwickel"},
        {2017, 2017, "Copyright \u00A9 2017 Tarnwickel"},
        {2018, 2017, "Copyright \u00A9 2018 Tarnwickel"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TfmAbout::GetCopyright(c.first, c.current), QString::fromUtf8(c.expected));
}

class AboutWindowLinks : public ::testing::Test {
protected:
    // App() ensures the application object exists before any widget is built. SetDesktopServices
    // returns the previous services, which TearDown restores, so the recording fake stays confined
    // to this fixture.
    void SetUp() override {
        App();
        previous = SetDesktopServices(&desktop);
        window = std::make_unique<TfmAbout>();
        window->Fill("Brovane", "1.2.3", "https://www.tarnwickel.example/brovane/", 2008);
    }
    void TearDown() override { SetDesktopServices(previous); }

    QLabel* Label(const char* name) const { return window->findChild<QLabel*>(name); }

    RecordingDesktop desktop;
    IDesktopServices* previous = nullptr;
    std::unique_ptr<TfmAbout> window;
};

TEST_F(AboutWindowLinks, ShowsTheProduct) {
    EXPECT_EQ(window->windowTitle(), "About");
    EXPECT_EQ(window->size(), QSize(334, 190));
    EXPECT_EQ(Label("laProductName")->text(), "Brovane");
    EXPECT_TRUE(Label("laProductName")->font().bold());
    EXPECT_EQ(Label("laVersion")->text(), "Version 1.2.3");
    EXPECT_EQ(Label("www")->text(), "https://www.tarnwickel.example/brovane/");
    EXPECT_EQ(Label("laCopyright")->text(), TfmAbout::GetCopyright(2008));
}

TEST_F(AboutWindowLinks, LinksOpenInTheBrowser) {
    struct Case {
        const char* label;
        const char* opened;
    };
    const Case cases[] = {
        {"www", "https://www.tarnwickel.example/brovane/?version=1.2.3"},
        {"laTarnwickelURL", kMakerWebSite},
        {"laCopyright", kMakerWebSite},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Cleared for each label, so the count of one means exactly one open per click.
        desktop.Opened.clear();
        Click(Label(c.label));
        ASSERT_EQ(desktop.Opened.size(), 1u);
        EXPECT_EQ(desktop.Opened[0], QUrl(QString::fromUtf8(c.opened)));
    }
}

// Entering the label underlines it, and leaving removes the underline again.
TEST_F(AboutWindowLinks, HoverUnderlinesLinks) {
    QLabel* link = Label("www");
    QEvent enter(QEvent::Enter);
    QCoreApplication::sendEvent(link, &enter);
    EXPECT_TRUE(link->font().underline());
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(link, &leave);
    EXPECT_FALSE(link->font().underline());
}

}  // namespace
