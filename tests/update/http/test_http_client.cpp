/*
 * Drives THttpClient against the in-process ScriptedHttpServer, which the client's own local event
 * loop serves. Each test scripts answers first, then calls Get or Post and checks the body, status
 * code and the TimedOut and Cancelled flags. The fixture starts a fresh server on a free port and
 * gives the client a 5 s read time-out. Get clears Received and writes into it through a QBuffer.
 * The cases cover progress, redirects, HTTP and transport failures, inactivity time-outs,
 * cancellation through the polled IsCancelled callback, an unwritable sink and posting.
 */
#include "update/http/HttpClient.h"

#include "tests/support/ScriptedHttpServer.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// One core application for every test, created at first use and never deleted, so sockets and
// timers always have one to run under.
QCoreApplication& CoreApplication() {
    static int argc = 1;
    static char name[] = "http_test";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app = new QCoreApplication(argc, argv);
    return *app;
}

class HttpClientTest : public ::testing::Test {
protected:
    HttpClientTest() { Client.SetReadTimeout(5s); }

    bool Get(const QString& path) {
        Received.clear();
        QBuffer sink(&Received);
        sink.open(QIODevice::WriteOnly);
        return Client.Get(Server.Url(path), sink);
    }

    // Declared first, so it is initialised before the server member starts listening.
    QCoreApplication& App = CoreApplication();
    ScriptedHttpServer Server;
    THttpClient Client;
    QByteArray Received;
};

// Bytes cycling through a to z, so a lost, doubled or reordered piece changes the content.
QByteArray Payload(int size) {
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i)
        bytes[i] = char('a' + i % 26);
    return bytes;
}

// Four pieces of 2500 bytes, 20 ms apart, make the client report progress several times. Each
// report must exceed the one before, and the last must pair the 10000 bytes received with the
// 10000 announced.
TEST_F(HttpClientTest, GetDeliversTheBodyWithProgress) {
    const QByteArray body = Payload(10000);
    Server.Answer("/file.zip", {.Body = body, .ChunkSize = 2500, .ChunkDelayMs = 20});
    std::vector<std::pair<qint64, qint64>> work;
    Client.OnWork = [&](qint64 received, qint64 length) { work.emplace_back(received, length); };

    ASSERT_TRUE(Get("/file.zip?v=1")) << Client.ErrorText().toStdString();
    EXPECT_EQ(Received, body);
    EXPECT_EQ(Client.StatusCode(), 200);
    ASSERT_FALSE(work.empty());
    EXPECT_EQ(work.back(), std::make_pair(qint64(10000), qint64(10000)));
    for (size_t i = 1; i < work.size(); ++i)
        EXPECT_GT(work[i].first, work[i - 1].first);
    ASSERT_EQ(Server.Requests().size(), 1u);
    EXPECT_EQ(Server.Requests()[0].Method, "GET");
    EXPECT_EQ(Server.Requests()[0].Path, "/file.zip?v=1");
}

// With no Content-Length the closed connection ends the body, and every progress report passes -1
// as the length.
TEST_F(HttpClientTest, BodyWithoutContentLengthIsComplete) {
    Server.Answer("/plain", {.Body = "hello", .ContentLength = -1});
    std::vector<qint64> lengths;
    Client.OnWork = [&](qint64, qint64 length) { lengths.push_back(length); };
    ASSERT_TRUE(Get("/plain")) << Client.ErrorText().toStdString();
    EXPECT_EQ(Received, "hello");
    ASSERT_FALSE(lengths.empty());
    EXPECT_EQ(lengths.back(), -1);
}

// The 302 carries its own body, which must be dropped; only the final 200 body reaches the sink.
TEST_F(HttpClientTest, RedirectIsFollowedAndOnlyTheFinalBodyKept) {
    Server.Answer("/old", {.Status = 302, .Body = "moved", .Headers = {{"Location", Server.Url("/new").toEncoded()}}});
    Server.Answer("/new", {.Body = "the file"});
    ASSERT_TRUE(Get("/old")) << Client.ErrorText().toStdString();
    EXPECT_EQ(Received, "the file");
    EXPECT_EQ(Client.StatusCode(), 200);
}

// Each case replaces the script for the same path. HTTP errors keep their status but write nothing
// to the sink. A Content-Length of 5000 with 1000 bytes sent makes the server close early, which
// fails with status 200 and no time-out.
TEST_F(HttpClientTest, FailuresAreReported) {
    struct Case {
        const char* name;
        TScriptedAnswer answer;
        int status;
    };
    const Case cases[] = {
        {"not found", {.Status = 404, .Body = "<html>missing</html>"}, 404},
        {"server error", {.Status = 500, .Body = "oops"}, 500},
        {"closed early", {.Body = Payload(1000), .ContentLength = 5000}, 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Server.Answer("/f", c.answer);
        EXPECT_FALSE(Get("/f"));
        EXPECT_EQ(Client.StatusCode(), c.status);
        EXPECT_FALSE(Client.ErrorText().isEmpty());
        EXPECT_FALSE(Client.TimedOut());
        EXPECT_FALSE(Client.Cancelled());
        if (c.status >= 400) {
            EXPECT_TRUE(Received.isEmpty()) << "an error page must not end up in the download";
        }
    }
}

// Close stops listening, so the connection is refused, no response arrives and the status stays 0.
TEST_F(HttpClientTest, ServerDownFailsWithoutStatus) {
    Server.Close();
    EXPECT_FALSE(Get("/f"));
    EXPECT_EQ(Client.StatusCode(), 0);
    EXPECT_FALSE(Client.ErrorText().isEmpty());
}

TEST_F(HttpClientTest, StalledTransferTimesOutAfterInactivity) {
    // The body trickles in for longer than the time-out: only silence counts, not the duration.
    Server.Answer("/slow", {.Body = Payload(15), .ChunkSize = 1, .ChunkDelayMs = 100});
    // Fifteen one-byte pieces 100 ms apart take about 1.5 s in all, longer than the 1 s time-out,
    // yet no single gap reaches it.
    Client.SetReadTimeout(1000ms);
    ASSERT_TRUE(Get("/slow")) << Client.ErrorText().toStdString();

    // 100 of 1000 announced bytes arrive, then the open connection falls silent; the time-out must
    // fire, well within 3 s.
    Server.Answer("/stall", {.Body = Payload(100), .ContentLength = 1000, .Stall = true});
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(Get("/stall"));
    EXPECT_TRUE(Client.TimedOut());
    EXPECT_FALSE(Client.Cancelled());
    EXPECT_LT(clock.elapsed(), 3000);
}

// IsCancelled is polled during the transfer and turns true once 3000 bytes have been reported, so
// the download stops short of 100000 bytes.
TEST_F(HttpClientTest, CancelAfterProgressAborts) {
    Server.Answer("/big", {.Body = Payload(100000), .ChunkSize = 1000, .ChunkDelayMs = 10});
    qint64 seen = 0;
    Client.OnWork = [&](qint64 received, qint64) { seen = received; };
    Client.IsCancelled = [&] { return seen >= 3000; };
    EXPECT_FALSE(Get("/big"));
    EXPECT_TRUE(Client.Cancelled());
    EXPECT_LT(Received.size(), 100000);
}

// With a 30 s time-out, only IsCancelled can end the silent wait. It turns true after 300 ms, so
// the client must poll it even while no data arrive.
TEST_F(HttpClientTest, StalledTransferCanBeCancelledByPolling) {
    Server.Answer("/stall", {.Body = "x", .ContentLength = 10, .Stall = true});
    Client.SetReadTimeout(30s);
    QElapsedTimer clock;
    clock.start();
    Client.IsCancelled = [&] { return clock.elapsed() > 300; };
    EXPECT_FALSE(Get("/stall"));
    EXPECT_TRUE(Client.Cancelled());
    EXPECT_FALSE(Client.TimedOut());
    EXPECT_LT(clock.elapsed(), 3000);
}

// A callback that is true from the start stops the request before any body reaches the sink.
TEST_F(HttpClientTest, CancelledBeforeTheStartReceivesNothing) {
    Server.Answer("/f", {.Body = "data"});
    Client.IsCancelled = [] { return true; };
    EXPECT_FALSE(Get("/f"));
    EXPECT_TRUE(Client.Cancelled());
    EXPECT_TRUE(Received.isEmpty());
}

// A buffer opened read-only cannot take the body, and that must count as failure with an error
// text.
TEST_F(HttpClientTest, SinkThatCannotBeWrittenFails) {
    Server.Answer("/f", {.Body = "data"});
    QByteArray target;
    QBuffer sink(&target);
    sink.open(QIODevice::ReadOnly);
    EXPECT_FALSE(Client.Get(Server.Url("/f"), sink));
    EXPECT_FALSE(Client.ErrorText().isEmpty());
}

// Post sends the body with its content type and Content-Length, and returns the answer's body in
// response.
TEST_F(HttpClientTest, PostSendsTheBodyAndReturnsTheAnswer) {
    const QByteArray body = "--b\r\nfield\r\n--b--\r\n";
    Server.Answer("/upload", {.Body = "thanks"});
    QByteArray response;
    ASSERT_TRUE(Client.Post(Server.Url("/upload"), body, "multipart/form-data; boundary=b", response))
        << Client.ErrorText().toStdString();
    EXPECT_EQ(response, "thanks");
    ASSERT_EQ(Server.Requests().size(), 1u);
    const TRecordedRequest& request = Server.Requests()[0];
    EXPECT_EQ(request.Method, "POST");
    EXPECT_EQ(request.Body, body);
    EXPECT_EQ(request.Headers.value("content-type"), "multipart/form-data; boundary=b");
    EXPECT_EQ(request.Headers.value("content-length"), QByteArray::number(body.size()));

    // Rescripting the path changes the next answer; even for status 413 the answer's body is
    // handed back in response.
    Server.Answer("/upload", {.Status = 413, .Body = "too large"});
    EXPECT_FALSE(Client.Post(Server.Url("/upload"), body, "text/plain", response));
    EXPECT_EQ(Client.StatusCode(), 413);
    EXPECT_EQ(response, "too large");
}

}  // namespace
