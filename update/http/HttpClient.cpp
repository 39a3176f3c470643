/*
 * Runs one HTTP transfer at a time, synchronously, on top of QNetworkAccessManager. Get and Post
 * build the request in MakeRequest and pass the reply to Run. Run spins a local event loop until
 * the reply finishes and streams the body into the sink. An idle timer that every sign of activity
 * restarts aborts a stalled transfer, and a 200 ms poll asks IsCancelled. After the loop ends, the
 * outcome is judged in a fixed order: cancel, timeout, failed write, HTTP status of 400 or more,
 * network error, then a body shorter than its Content-Length. StatusCode and ErrorText describe
 * the last transfer.
 */
#include "update/http/HttpClient.h"

#include <QBuffer>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

namespace {

constexpr std::chrono::milliseconds CancelPollInterval{200};

// The reply goes when the transfer ends, whichever way it ends.
struct TReplyDeleter {
    // deleteLater leaves the deletion to the event loop instead of freeing the QObject inside the
    // call that ends the transfer.
    void operator()(QNetworkReply* reply) const { reply->deleteLater(); }
};

}  // namespace

THttpClient::THttpClient() : FManager(std::make_unique<QNetworkAccessManager>()) {}

THttpClient::~THttpClient() = default;

void THttpClient::SetReadTimeout(std::chrono::milliseconds timeout) { FReadTimeout = timeout; }

int THttpClient::StatusCode() const { return FStatusCode; }

QString THttpClient::ErrorText() const { return FErrorText; }

bool THttpClient::Cancelled() const { return FCancelled; }

bool THttpClient::TimedOut() const { return FTimedOut; }

QNetworkRequest THttpClient::MakeRequest(const QUrl& url) const {
    QNetworkRequest request(url);
    // A secure address must never be followed to a plain one.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    // Without compression the Content-Length counts the bytes we receive, so a short body shows.
    request.setRawHeader("Accept-Encoding", "identity");
    return request;
}

bool THttpClient::Get(const QUrl& url, QIODevice& sink) {
    return Run(FManager->get(MakeRequest(url)), sink, false);
}

bool THttpClient::Post(const QUrl& url, const QByteArray& body, const QByteArray& contentType,
                       QByteArray& response) {
    QNetworkRequest request = MakeRequest(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
    request.setHeader(QNetworkRequest::ContentLengthHeader, body.size());
    // keepErrorBody is true for Post, so the body of an error answer also lands in response.
    response.clear();
    QBuffer buffer(&response);
    buffer.open(QIODevice::WriteOnly);
    return Run(FManager->post(request, body), buffer, true);
}

bool THttpClient::Run(QNetworkReply* rawReply, QIODevice& sink, bool keepErrorBody) {
    const std::unique_ptr<QNetworkReply, TReplyDeleter> reply(rawReply);
    // Every call resets the outcome fields, so they never carry over from an earlier transfer.
    FStatusCode = 0;
    FErrorText.clear();
    FCancelled = false;
    FTimedOut = false;

    QEventLoop loop;
    QTimer idle;
    idle.setSingleShot(true);
    idle.setInterval(FReadTimeout);
    QTimer poll;
    poll.setInterval(CancelPollInterval);
    qint64 received = 0;
    qint64 contentLength = -1;
    bool writeFailed = false;

    const auto cancelRequested = [&] {
        // The callback is asked only while the reply is still running. abort makes the reply
        // finish, which quits the loop. IsCancelled may be empty.
        if (!FCancelled && !reply->isFinished() && IsCancelled && IsCancelled()) {
            FCancelled = true;
            reply->abort();
        }
        return FCancelled;
    };
    const auto statusCode = [&] {
        return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    };
    const auto take = [&] {
        const QByteArray chunk = reply->readAll();
        // When keepErrorBody is false, the body of a status 400 or higher is read and thrown away,
        // so the sink receives only successful bodies.
        if (chunk.isEmpty() || (!keepErrorBody && statusCode() >= 400))
            return;
        if (sink.write(chunk) != chunk.size()) {
            writeFailed = true;
            reply->abort();
            return;
        }
        received += chunk.size();
        if (OnWork)
            OnWork(received, contentLength);
        // Checking after each chunk notices a cancellation between polls on a fast download.
        cancelRequested();
    };

    QObject::connect(reply.get(), &QNetworkReply::metaDataChanged, &loop, [&] {
        idle.start();
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        // The length is -1 when the header is missing, and OnWork then receives -1 as the total.
        contentLength = length.isValid() ? length.toLongLong() : -1;
    });
    QObject::connect(reply.get(), &QNetworkReply::readyRead, &loop, [&] {
        idle.start();
        if (!writeFailed && !FCancelled && !FTimedOut)
            take();
    });
    QObject::connect(reply.get(), &QNetworkReply::uploadProgress, &loop, [&] { idle.start(); });
    // Fires only after FReadTimeout with no metadata, data or upload progress. For example, a
    // 30000 ms timeout leads to "Nothing was received for 30000 ms.".
    QObject::connect(&idle, &QTimer::timeout, &loop, [&] {
        FTimedOut = true;
        reply->abort();
    });
    QObject::connect(&poll, &QTimer::timeout, &loop, cancelRequested);
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);

    // The loop is skipped when the transfer was cancelled before it started or has already
    // finished, since waiting for finished would then be pointless.
    if (!cancelRequested() && !reply->isFinished()) {
        idle.start();
        poll.start();
        loop.exec();
    }
    idle.stop();
    poll.stop();
    // This collects any data still buffered when finished arrived.
    if (!writeFailed && !FCancelled && !FTimedOut)
        take();

    // The status is 0 when no HTTP answer came at all.
    FStatusCode = statusCode();
    if (FCancelled) {
        FErrorText = QStringLiteral("The transfer was cancelled.");
        return false;
    }
    if (FTimedOut) {
        FErrorText = QStringLiteral("Nothing was received for %1 ms.").arg(FReadTimeout.count());
        return false;
    }
    if (writeFailed) {
        FErrorText = QStringLiteral("The received data could not be written: %1").arg(sink.errorString());
        return false;
    }
    if (FStatusCode >= 400) {
        FErrorText = QStringLiteral("The server answered %1 %2.")
                         .arg(FStatusCode)
                         .arg(reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString());
        return false;
    }
    if (reply->error() != QNetworkReply::NoError) {
        FErrorText = reply->errorString();
        return false;
    }
    // For example, with Content-Length 1000 and 600 bytes received, this reports "ended after 600
    // of 1000 bytes". The check is skipped when no length was sent.
    if (contentLength >= 0 && received != contentLength) {
        FErrorText = QStringLiteral("The answer ended after %1 of %2 bytes.").arg(received).arg(contentLength);
        return false;
    }
    return true;
}
