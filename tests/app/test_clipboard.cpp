// The clipboard text of each list: tab-separated lines ended by CR LF, nothing encoded.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>

#include "output_fixture.h"
#include "tests/support/TestApplication.h"

namespace {

using namespace output_test;

// Categories is copied with its header row and Memorized without. Only checked rows appear, so the
// row numbers have gaps (no row 3 in Categories, no row 2 in Memorized).
TEST(ClipboardTest, EachListGivesItsCheckedRowsAsTabSeparatedLines) {
    OutputEnvironment environment(EnglishSettings());
    auto lists = SampleLists();
    // Sorting by date, newest first, makes the clipboard follow this display order, so row 7 comes
    // first below.
    lists->Transactions.sort(tcDate, Qt::DescendingOrder);
    struct Case {
        const TParsedListModel& list;
        bool header;
        QString text;
    } cases[] = {
        {lists->Categories, true,
         QStringLiteral("Row #\tName\tDescription\tType\tBudget\tTax\tTax Schedule\r\n"
                        "1\tGroceries\tFood, mostly\tE\t1,500.00\tNo\t\r\n"
                        "2\tSalary\t\tI\t0.00\tYes\tW-2\r\n"
                        "4\tGifts \"big\"\t\tE\t-75.50\tNo\t\r\n")},
        {lists->Memorized, false,
         QStringLiteral("1\tLandlord\tMonthly; rent\t-950.00\tRent\tPayment\r\n"
                        "3\tEmployer\t\t2,500.00\t\tDeposit\r\n")},
    };
    for (const Case& c : cases) {
        // The trace shows the first ten characters of the expected text to tell the cases apart.
        SCOPED_TRACE(c.text.left(10).toStdString());
        EXPECT_EQ(ClipboardText(lists->Presenter, c.list, c.header), c.text);
    }

    // Transactions in display order; a line break inside a cell stays as it is.
    const QStringList lines =
        ClipboardText(lists->Presenter, lists->Transactions, true).split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), 10);  // the header, seven rows, the memo's line break, the end
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("Row #\tDate\tPayee\tAmount\t")));
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("7\t3/5/2010\tBuy ACME\t-128.46\t")));
    EXPECT_TRUE(lines[5].startsWith(
        QStringLiteral("2\t1/26/2010\tCaf\u00E9 \"Z\u00FCrich\"\t1,234.50\t1,234.50\t\t2,222.00\t"
                       "\t\t\tFood/Lunch\tline one")));
    // The memo's second line starts a piece of its own and the row carries on from there, which
    // shows that cell text is neither quoted nor escaped.
    EXPECT_TRUE(lines[6].startsWith(QStringLiteral("line two\t123456789012\t")));
    EXPECT_TRUE(lines[9].isEmpty());
}

TEST(ClipboardTest, CopyPutsThePagesTextOnTheClipboard) {
    // The application object is created first so that the system clipboard can be reached.
    TestApplication();
    OutputEnvironment environment(EnglishSettings());
    auto lists = SampleLists();
    // Without a header, the clipboard must hold exactly the text ClipboardText builds for the same
    // list.
    ASSERT_TRUE(CopyToClipboard(TListKind::Categories, lists->Source(), false));
    EXPECT_EQ(QGuiApplication::clipboard()->text(),
              ClipboardText(lists->Presenter, lists->Categories, false));
    EXPECT_TRUE(QGuiApplication::clipboard()->text().startsWith(QStringLiteral("1\tGroceries\t")));
}

}  // namespace
