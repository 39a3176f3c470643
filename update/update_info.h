// The update information file and what is decided from it: whether an offered version is newer
// than the running one, and how far a download has come.
#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

// The value of key in the update information: the file is decoded as the system's ANSI text and
// cut into lines at CR LF, LF or CR; a line's key is the text before its first "=" (compared
// without case, blanks included), its value all that follows, untrimmed. The first line with the
// key counts; empty when none has it.
QString UpdateInfoValue(const QByteArray& information, const QString& key);

// Versions are dotted numbers compared field by field as numbers, a missing field counting as 0
// (3.0.0.10 is newer than 3.0.0.9, 3.1 equals 3.1.0). What follows the leading digits and dots
// (an origin suffix such as "-beta") takes no part. A version without a leading number is never
// newer than anything.
bool IsNewerVersion(const QString& offered, const QString& running);

// The percentage of a download: received * 100 / contentLength rounded to the nearest integer,
// halves to the even neighbour; 100 when the length is unknown (-1 or 0) or smaller than received.
int DownloadPercent(qint64 received, qint64 contentLength);
