#pragma once

#include <QByteArray>
#include <QString>

// Plain text rules of the softphone's SIP engine, kept free of the SIP library so that
// they can be checked on their own.

// The user part of a caller's address as the remote side wrote it: the text between the
// first "sip:" and the first "@" after it ("<sip:bob@host>" gives "bob"). No "sip:" gives
// an empty text; no "@" after it gives the rest of the text.
QString parlavoxCallerNumber(const QString &remote);

// A registrar's reason phrase made safe to enter the error box, which shows markup.
QString parlavoxReasonHtml(const QString &phrase);

// Whether a typed number may become the user part of a call's address: 1 to 64 of
// digits, letters and "+*#._-".
bool parlavoxIsDialable(const QString &number);

// The text in UTF-8, cut to at most maxBytes bytes without splitting a character.
QByteArray parlavoxCutUtf8(const QString &text, int maxBytes);

// A volume control's value (0..100, out of range values clamped) as a gain 0..1.
double parlavoxLevel(int value);
