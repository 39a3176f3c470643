// A multipart/form-data request body (RFC 7578): text fields and files, in the order added.
#pragma once

#include <QByteArray>
#include <QString>
#include <vector>

class TMultipartFormData {
public:
    // A text field, its value as UTF-8.
    void AddField(const QString& name, const QString& value);
    // A file part sent under fileName (without its folder) with the given content type.
    void AddFile(const QString& name, const QString& fileName, const QByteArray& contentType,
                 const QByteArray& content);

    // The body, and the request's Content-Type naming the boundary that separates its parts.
    // The boundary is chosen afresh so that it occurs in no part.
    struct TBody {
        QByteArray Content;
        QByteArray ContentType;
    };
    TBody Build() const;

private:
    struct TPart {
        QByteArray Headers;
        QByteArray Content;
    };
    std::vector<TPart> FParts;
};
