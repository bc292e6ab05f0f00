#pragma once

#include <QByteArray>
#include <QString>

// Message text travels twice: as escaped HTML in UTF-8 and as plain Windows-1250. The rest
// of the client only ever sees plain Unicode text.

// "&", "<", ">" and "'" become entities, the ampersand first; quotes and line breaks stay.
QString veskGaduEscapeHtml(const QString &text);

// Characters the code page lacks become "?".
QByteArray veskGaduToWindows1250(const QString &text);
QString veskGaduFromWindows1250(const QByteArray &bytes);

// A received message's text: "<br>" becomes a line feed, tags go, five entities are decoded.
QString veskGaduPlainFromHtml(const QString &html);

// The translated heading put before the description of a graphic status.
QString veskGaduGraphicStatusHeading();
