// A synchronous HTTP client over QNetworkAccessManager with a local event loop, for the update
// download and the translation upload.
#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <QtGlobal>
#include <chrono>
#include <functional>
#include <memory>

class QIODevice;
class QNetworkAccessManager;
class QNetworkReply;
class QNetworkRequest;

class THttpClient {
public:
    THttpClient();
    ~THttpClient();
    THttpClient(const THttpClient&) = delete;
    THttpClient& operator=(const THttpClient&) = delete;

    // Inactivity time-out: a transfer that receives nothing for this long fails.
    void SetReadTimeout(std::chrono::milliseconds timeout);
    // Called as data arrives: bytes received so far, the response's Content-Length (-1 unknown).
    std::function<void(qint64 received, qint64 contentLength)> OnWork;
    // Polled about every 200 ms while a transfer runs and after each OnWork; true aborts it.
    std::function<bool()> IsCancelled;
    // GET into sink. True only for a status below 400 and a body as long as its Content-Length.
    bool Get(const QUrl& url, QIODevice& sink);
    // POST body with the given Content-Type (Content-Length set). True only for a status below
    // 400; the server's answer in response.
    bool Post(const QUrl& url, const QByteArray& body, const QByteArray& contentType, QByteArray& response);
    int StatusCode() const;        // 0 when no answer came
    QString ErrorText() const;     // the reason of the last failure
    bool Cancelled() const;
    bool TimedOut() const;

private:
    QNetworkRequest MakeRequest(const QUrl& url) const;
    // Runs the reply to its end, passing the body to sink; false with FErrorText set on failure.
    // keepErrorBody: the body of an answer of 400 or more still goes to sink.
    bool Run(QNetworkReply* reply, QIODevice& sink, bool keepErrorBody);

    std::unique_ptr<QNetworkAccessManager> FManager;
    std::chrono::milliseconds FReadTimeout{30000};
    int FStatusCode = 0;
    QString FErrorText;
    bool FCancelled = false;
    bool FTimedOut = false;
};
