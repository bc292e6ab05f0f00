/*
 * Gives each callback listed here an empty body that ignores its arguments, so a class deriving
 * from it stays concrete however few callbacks it overrides. None of these overrides keeps state
 * or calls back into the protocol code, so a callback left alone has no effect beyond the call
 * itself.
 */
#pragma once

#include "veskgaduprotocolhandler.h"

// A handler that lets every packet kind pass unnoticed; tests and fuzz targets override
// only what they look at.
class VeskGaduNullHandler : public VeskGaduProtocolHandler
{
public:
    void welcomeReceived(quint32) override { }
    void loginSucceeded() override { }
    void loginFailed() override { }
    void apiReplyReceived(const VeskXmlNode &) override { }
    void contactStatusReceived(const VeskGaduUin &, const VeskGaduStatus &) override { }
    void messageReceived(const VeskGaduUin &, const QString &, quint32, quint32) override { }
    void conferenceMessageReceived(const VeskGaduUin &, const QList<VeskGaduUin> &, const QString &, quint32) override
    { }
    void userlistReplyReceived(const QByteArray &) override { }
    void imageReferenceReceived(const VeskGaduUin &, quint32, quint32) override { }
    void imageRequestReceived(const VeskGaduUin &, quint32, quint32) override { }
    void imageDataReceived(const VeskGaduUin &, const QString &, const QByteArray &) override { }
    void messageAckReceived(const VeskGaduUin &, quint32, quint32) override { }
    void dccIdReceived(quint64, quint32) override { }
    void dccOfferReceived(quint64, const VeskGaduUin &, const QString &, quint64) override { }
    void dccAcceptReceived(quint64, const VeskGaduUin &, quint32) override { }
    void dccRejectReceived(quint64, const VeskGaduUin &) override { }
    void dccAbortedReceived(quint64) override { }
    void dccPeerAddressReceived(quint64, const VeskGaduUin &, const QString &, int) override { }
    void dccRelayRequested(quint64, const VeskGaduUin &) override { }
    void xmlActionReceived(const QByteArray &) override { }
    void typingReceived(const VeskGaduUin &, int) override { }
    void rawPacketReceived(quint32, const QByteArray &) override { }
    void multilogonInfoReceived(const QList<VeskGaduSessionInfo> &) override { }
    void disconnectingReceived() override { }
    void userDataReceived(const QByteArray &) override { }
};
