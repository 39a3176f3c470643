// The multipart/form-data body of the translation upload.

#include <gtest/gtest.h>

#include "localisation/multipart_form.h"

namespace {

// Quotes and CR LF in field names and file names are written as %22, %0D and %0A. Only the last
// component of the file path is sent as filename. The file's bytes pass through unchanged, even a
// "--" line and a NUL byte.
TEST(MultipartForm, PartsInOrderBetweenBoundariesFileSentUnderItsOwnName) {
    TMultipartFormData form;
    form.AddField("type", "Brovane");
    form.AddField("la\"ng", "Übersetzung");
    form.AddFile("file", "/home/user/.config/my\"lang\r\n.lng", "application/octet-stream",
                 QByteArray("--\r\n\0x", 5));
    const TMultipartFormData::TBody body = form.Build();

    const QByteArray prefix = "multipart/form-data; boundary=";
    ASSERT_TRUE(body.ContentType.startsWith(prefix));
    // The boundary is read back from the content type, since Build chooses it.
    const QByteArray boundary = body.ContentType.mid(prefix.size());
    ASSERT_FALSE(boundary.isEmpty());
    const QByteArray d = "--" + boundary;
    // Each part is the delimiter, CR LF, its headers, an empty line, its content and CR LF. The
    // body ends with the delimiter followed by "--" and CR LF.
    EXPECT_EQ(body.Content,
              d + "\r\nContent-Disposition: form-data; name=\"type\"\r\n\r\nBrovane\r\n" + d +
                  "\r\nContent-Disposition: form-data; name=\"la%22ng\"\r\n\r\n"
                  "\xC3\x9C" "bersetzung\r\n" +
                  d +
                  "\r\nContent-Disposition: form-data; name=\"file\"; "
                  "filename=\"my%22lang%0D%0A.lng\"\r\nContent-Type: application/octet-stream"
                  "\r\n\r\n" +
                  QByteArray("--\r\n\0x", 5) + "\r\n" + d + "--\r\n");
}

}  // namespace
