/*
 * Tests the periodic logic of TSelfUpdater::CheckForUpdate with an in-memory settings store, a
 * scripted HTTP server serving a version file, and a fake clock. Check builds the host and
 * periodic-host callbacks on each run and records every question and message. Tests can preset the
 * user's answer and box choices. They then inspect which keys were written and in what order, how
 * often the store was flushed, and whether the server got a request. The last two tests cover the
 * major-version helpers and the upgrade link.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <map>
#include <optional>

#include "tests/support/ScriptedHttpServer.h"
#include "tests/support/TestApplication.h"
#include "update/self_updater.h"

namespace {

// The fraction of a day serial is the time of day, so Now defaults to noon of this day.
constexpr double kToday = 46000;  // a day's date serial

// A settings store in memory that notes what was written.
class MemoryStorage : public IUpdateStorage {
public:
    QString ReadString(const QString& key, const QString& value) const override {
        const auto found = Values.find(key);
        // An absent key yields the default passed in.
        return found == Values.end() ? value : found->second;
    }
    void WriteString(const QString& key, const QString& value) override {
        Values[key] = value;
        // Written keeps order and repeats, so tests can compare the exact sequence of writes.
        Written.push_back(key);
    }
    bool ReadBoolean(const QString& key, bool value) const override {
        const auto found = Values.find(key);
        // Any stored text other than "1" reads as false.
        return found == Values.end() ? value : found->second == "1";
    }
    void WriteBoolean(const QString& key, bool value) override { WriteString(key, value ? "1" : "0"); }
    void Flush() override { ++Flushes; }

    std::map<QString, QString> Values;
    std::vector<QString> Written;
    int Flushes = 0;
};

class PeriodicCheckTest : public ::testing::Test {
protected:
    // The server's version equals the source's "1.0", so by default a check finds nothing newer.
    PeriodicCheckTest() { Server.Answer("/brovane.inf", {.Body = "version=1.0\n"}); }

    // Runs the check at Now; the user answers Answer after setting the boxes to Choice.
    void Check(bool silent, bool atstart) {
        TUpdateHost host;
        host.TempFolder = [this] { return Folder.path() + "/"; };
        host.ShowInformation = [this](const QString& text) { Messages.push_back(text); };
        host.ShowUpdate = ShowUpdate;
        TPeriodicCheckHost periodic;
        periodic.Now = [this] { return Now; };
        periodic.AskToCheck = [this](TUpdateSettings& settings) {
            Asked.push_back(settings);
            // Choice acts as the user changing the boxes before answering; Asked keeps the
            // settings as they were shown, before that change.
            if (Choice) settings = *Choice;
            return Answer;
        };
        const TUpdateSource source{"1.0", Server.Url("/brovane.inf").toString(),
                                   Server.Url("/brovane.zip").toString(), "Brovane.zip",
                                   "https://www.tarnwickel.example/brovane/download"};
        // The check finishes before this returns, so tests read Asked, Messages and Storage right
        // after Check.
        TSelfUpdater::CheckForUpdate(silent, atstart, source, "/opt/brovane/brovane", Storage, host, periodic);
    }

    // Counts every request the server logged since the fixture was made, not just the last
    // check's.
    bool Checked() const { return !Server.Requests().empty(); }

    QApplication& App = TestApplication();
    ScriptedHttpServer Server;
    QTemporaryDir Folder;
    MemoryStorage Storage;
    double Now = kToday + 0.5;
    bool Answer = true;
    std::optional<TUpdateSettings> Choice;
    std::vector<TUpdateSettings> Asked;
    std::vector<QString> Messages;
    std::function<int(const TUpdateOffer&, const TUpdateProceedProc&)> ShowUpdate =
        [](const TUpdateOffer&, const TUpdateProceedProc&) { return 2; };
};

// A check is due only when more than 30 days have passed since the stored day: 30.25 days is due,
// while exactly 30.0 and 29.9 are not. A missing or non-numeric value counts as due. A due check
// stores today's whole day number, "46000", without the fraction.
TEST_F(PeriodicCheckTest, ASilentCheckIsDueAfter30Days) {
    struct Case {
        const char* name;
        std::optional<QString> lastUpdate;
        double now;
        bool due;
    };
    const QString day = QString::number(static_cast<qint64>(kToday));
    const Case cases[] = {
        {"29 days ago", QString::number(kToday - 29), kToday + 0.5, false},
        {"31 days ago", QString::number(kToday - 31), kToday + 0.5, true},
        {"none stored", std::nullopt, kToday + 0.5, true},
        {"not a number", QStringLiteral("soon"), kToday + 0.5, true},
        {"30 days and a quarter", QString::number(kToday - 30), kToday + 0.25, true},
        {"exactly 30 days", QString::number(kToday - 30), kToday, false},
        {"a tenth short of 30 days", QString::number(kToday - 29), kToday + 0.9, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Reset for each row, since one fixture serves them all.
        Storage = MemoryStorage();
        if (c.lastUpdate) Storage.Values["lastupdate"] = *c.lastUpdate;
        Asked.clear();
        Now = c.now;
        Check(true, false);
        EXPECT_EQ(Asked.size(), c.due ? 1u : 0u);
        // When not due, the stored value must be untouched, and a missing one must stay missing.
        EXPECT_EQ(Storage.Values.count("lastupdate") ? Storage.Values["lastupdate"] : QString(),
                  c.due ? day : c.lastUpdate.value_or(QString()));
    }
}

TEST_F(PeriodicCheckTest, DecisionTable) {
    struct Case {
        bool silent, atstart, quietly;
        bool asked, checked, told;
    };
    // Each row reads (silent, atstart, quietly) then (asked, checked, told). A manual check always
    // asks and reports. A silent check at start runs only with quiet mode on, and then neither
    // asks nor tells. A silent check not at start runs, asking and telling, only with quiet mode
    // off.
    const Case cases[] = {
        {false, false, false, true, true, true},   {false, true, true, true, true, true},
        {true, true, true, false, true, false},    {true, true, false, false, false, false},
        {true, false, false, true, true, true},    {true, false, true, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "silent " << c.silent << ", at start " << c.atstart
                                        << ", quietly " << c.quietly);
        Storage = MemoryStorage();
        // "100" is long past, so every silent row is due by date and only the settings decide.
        Storage.Values["lastupdate"] = "100";
        Storage.Values["checkupdatesquietly"] = c.quietly ? "1" : "0";
        Storage.Written.clear();
        Asked.clear();
        Messages.clear();
        const std::size_t requests = Server.Requests().size();

        Check(c.silent, c.atstart);

        EXPECT_EQ(Asked.size(), c.asked ? 1u : 0u);
        EXPECT_EQ(Server.Requests().size() > requests, c.checked);
        EXPECT_EQ(Messages, c.told ? std::vector<QString>{"The application is up to date"} : std::vector<QString>{});
        std::vector<QString> written;
        // Answering writes both boxes before the day is stored, and the single Flush comes only
        // with a check.
        if (c.asked) written = {"checkupdates", "checkupdatesquietly"};
        if (c.checked) written.push_back("lastupdate");
        EXPECT_EQ(Storage.Written, written);
        EXPECT_EQ(Storage.Values["lastupdate"], c.checked ? QString::number(static_cast<qint64>(kToday)) : "100");
        EXPECT_EQ(Storage.Flushes, c.checked ? 1 : 0);
        if (c.asked) {
            // No "checkupdates" is stored, yet the question shows checking as on; quiet mode comes
            // from storage.
            EXPECT_TRUE(Asked[0].DoChecks);
            EXPECT_EQ(Asked[0].DoQuietly, c.quietly);
        }
    }
}

// Declining the question still stores the new choices and today's day, with one Flush, but sends
// no request and shows no message.
TEST_F(PeriodicCheckTest, ClosingTheQuestionStoresTheChoicesAndTheDay) {
    Storage.Values["lastupdate"] = "100";
    Answer = false;
    Choice = TUpdateSettings{false, true};
    Check(false, false);
    EXPECT_EQ(Storage.Values["checkupdates"], "0");
    EXPECT_EQ(Storage.Values["checkupdatesquietly"], "1");
    EXPECT_EQ(Storage.Values["lastupdate"], QString::number(static_cast<qint64>(kToday)));
    EXPECT_EQ(Storage.Flushes, 1);
    EXPECT_FALSE(Checked());
    EXPECT_TRUE(Messages.empty());
}

TEST_F(PeriodicCheckTest, AFailedUpdateIsToldWhenTheUserAsked) {
    // No package on the server: the offer accepted, the download fails.
    Server.Answer("/brovane.inf", {.Body = "version=2.0\n"});
    ShowUpdate = [](const TUpdateOffer&, const TUpdateProceedProc& proceed) {
        // The offer is accepted through proceed, whose download fails because the server has no
        // package.
        return proceed([](int) {}, [] { return false; }, [] {}) ? 1 : 3;
    };
    Check(false, false);
    EXPECT_EQ(Messages, std::vector<QString>{"Updates are not available at this moment"});

    Messages.clear();
    Storage.Values["checkupdatesquietly"] = "1";
    Storage.Values["lastupdate"] = "100";
    const std::size_t requests = Server.Requests().size();
    // A silent start-up check with quiet mode on still reaches the server but shows no message,
    // even when the update fails.
    Check(true, true);
    EXPECT_GT(Server.Requests().size(), requests);
    EXPECT_TRUE(Messages.empty()) << "a quiet check tells nothing";
}

TEST(MajorUpgrade, VersionAndKey) {
    struct Case {
        const char* version;
        const char* major;
    };
    // Only text before a dot counts: "12" with no dot and "" both give "0", and "2.1-beta" gives
    // "2".
    const Case cases[] = {{"3.0.0.5", "3"}, {"12", "0"}, {"", "0"}, {"10.1", "10"}, {"2.1-beta", "2"}};
    for (const Case& c : cases) EXPECT_EQ(TSelfUpdater::MajorVersion(c.version), c.major) << c.version;
    // Computed apart from the code: MD5 of "Brovane" and the phrase, upper-case hex.
    EXPECT_EQ(TSelfUpdater::MajorUpgradeParameters("Brovane"), "?key=38E44C5F4CFBA5F82441B104A8CE6879");
}

TEST(MajorUpgrade, LearnMoreOpensTheUpgradePage) {
    std::vector<QString> opened;
    TUpdateHost host;
    host.OpenInBrowser = [&](const QString& url) { opened.push_back(url); };
    TSelfUpdater updater(host);
    updater.SetUpgrade("https://www.tarnwickel.example/upgrade", TSelfUpdater::MajorUpgradeParameters("Brovane"));
    // LearnMore appends the parameters to the upgrade address as given, opens the result and
    // answers true.
    EXPECT_TRUE(updater.LearnMore({}, {}, {}));
    EXPECT_EQ(opened, std::vector<QString>{
                          "https://www.tarnwickel.example/upgrade?key=38E44C5F4CFBA5F82441B104A8CE6879"});
}

}  // namespace
