#pragma once

#include "veskp2pnegotiation.h"
#include "veskp2psingleconnectioninfo.h"

#include <QObject>

class AesCtrCipher;
class VeskP2PTransmission;
class VeskProtocol;

// One attempt of a peer-to-peer request: it runs the negotiation with the peer through the
// home network and hands the finished channel to its transmission. The core makes one per
// attempt on each side and feeds it the elements the peer sends for the attempt.
class VeskP2PConnection : public QObject
{
    Q_OBJECT

public:
    explicit VeskP2PConnection(VeskP2PSingleConnectionInfo *info, QObject *parent = nullptr);

    // Driving side: sends the offer.
    virtual void start() = 0;
    // An element of the attempt from the peer (the core has checked its sender).
    virtual void processNode(const VeskXmlNode &element) = 0;
    virtual VeskP2PTransmission *transmission() = 0;

    // The global check box that lets a peer turn encryption off; off unless set.
    static bool unencryptedAllowed();

protected:
    // Writes the element to the record's peer through the home network; false when the
    // record or the protocol is gone.
    bool sendElement(const VeskXmlNode &element);
    // The record, or null once its owner deleted it.
    VeskP2PSingleConnectionInfo *info() const { return m_info.get(); }
    // A stanza of this attempt with the record's attempt number, service and key.
    VeskP2PStanza stanzaFor(VeskP2PStanza::Kind kind, int step) const;

    static AesCtrCipher *makeCipher(const QByteArray &key, const QByteArray &nonce);
    // Lets go of the attempt's transmission when the attempt goes: one handed over keeps
    // running on the ciphers, which then go with it; one never handed over is deleted, and
    // the ciphers with it.
    void releaseTransmission(VeskP2PTransmission *transmission, bool handedOver, AesCtrCipher *&first,
                             AesCtrCipher *&second);

    VeskProtocol *m_protocol = nullptr;
    bool m_allowUnencrypted = false;

private:
    VeskP2PSingleConnectionInfo::Handle m_info;
};
