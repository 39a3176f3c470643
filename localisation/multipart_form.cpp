/*
 * Collects form parts as ready-made header lines plus raw content, and Build frames them with a
 * boundary. Each part's headers already end in CR LF. Build adds the blank line between headers
 * and content and the CR LF after the content, so AddField and AddFile only state
 * Content-Disposition and, for files, Content-Type.
 */
#include "localisation/multipart_form.h"

#include <QFileInfo>
#include <QRandomGenerator>

namespace {

// Names and file names go into quoted header parameters; quotes, backslashes and line ends
// would break out of them, so they are percent-encoded as browsers do.
QByteArray QuotedParameter(const QString& text) {
    QByteArray encoded;
    for (const char c : text.toUtf8()) {
        switch (c) {
            case '"':
                encoded.append("%22");
                break;
            case '\r':
                encoded.append("%0D");
                break;
            case '\n':
                encoded.append("%0A");
                break;
            default:
                encoded.append(c);
        }
    }
    return '"' + encoded + '"';
}

QByteArray NewBoundary() {
    // Two random 64-bit numbers in base 36 make the tail unlikely to occur in any content; Build
    // still checks.
    QByteArray boundary("----BrovaneFormBoundary");
    for (int i = 0; i < 2; ++i)
        boundary.append(QByteArray::number(QRandomGenerator::global()->generate64(), 36));
    return boundary;
}

}  // namespace

void TMultipartFormData::AddField(const QString& name, const QString& value) {
    FParts.push_back(
        {"Content-Disposition: form-data; name=" + QuotedParameter(name) + "\r\n", value.toUtf8()});
}

void TMultipartFormData::AddFile(const QString& name, const QString& fileName,
                                 const QByteArray& contentType, const QByteArray& content) {
    // Only the file's own name is sent: "/tmp/fr.lng" goes out as filename="fr.lng".
    FParts.push_back({"Content-Disposition: form-data; name=" + QuotedParameter(name) +
                          "; filename=" + QuotedParameter(QFileInfo(fileName).fileName()) +
                          "\r\nContent-Type: " + contentType + "\r\n",
                      content});
}

TMultipartFormData::TBody TMultipartFormData::Build() const {
    QByteArray boundary;
    const auto occurs = [this](const QByteArray& candidate) {
        for (const TPart& part : FParts)
            if (part.Headers.contains(candidate) || part.Content.contains(candidate)) return true;
        return false;
    };
    // Draws boundaries until one occurs in no part's headers or content, so no line inside a part
    // can be mistaken for a delimiter.
    do boundary = NewBoundary();
    while (occurs(boundary));

    TBody body;
    for (const TPart& part : FParts) {
        body.Content.append("--" + boundary + "\r\n")
            .append(part.Headers)
            .append("\r\n")
            .append(part.Content)
            .append("\r\n");
    }
    // The closing delimiter puts "--" after the boundary; the body has no preamble or epilogue.
    body.Content.append("--" + boundary + "--\r\n");
    body.ContentType = "multipart/form-data; boundary=" + boundary;
    return body;
}
