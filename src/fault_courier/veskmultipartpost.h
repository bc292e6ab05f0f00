#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

#include <functional>

using VeskMultipartParameters = QList<QPair<QString, QString>>;

// The largest file a crash report carries.
constexpr qint64 veskMaxReportFile = 16 * 1024 * 1024;

// The bytes of path when it is the user's own regular file (not a link) of at most
// veskMaxReportFile bytes; false otherwise.
bool vesk_readOwnFile(const QString &path, QByteArray *bytes);

// Appends the parameter parts and one file part of a multipart/form-data body. False, with
// nothing appended, when a parameter name is not allowed, the file is empty or unreadable,
// or its path or the part name is empty. filter, when given, rewrites the file's bytes.
bool buildMultipartBody(const VeskMultipartParameters &parameters, const QString &file, const QString &partName,
                        const QString &boundary, QByteArray *body,
                        const std::function<QByteArray(const QByteArray &)> &filter = {});

// Posts the parameters, file1 as part1 and, when it can be read, file2 (filtered by
// filter2) as part2. True on status 200 with the whole answer read. Only https, or http to
// this machine, is accepted.
bool sendMultipartPost(const QUrl &url, const VeskMultipartParameters &parameters, const QString &file1,
                       const QString &part1, const QString &file2, const QString &part2, QString *response = nullptr,
                       int *status = nullptr, const std::function<QByteArray(const QByteArray &)> &filter2 = {});

// A new boundary: 27 hyphens and two random numbers as eight upper-case hex digits each.
QString vesk_multipartBoundary();

// Whether a URL may carry a crash report: https, or http to a loopback address.
bool vesk_isReportUrlAllowed(const QUrl &url);
