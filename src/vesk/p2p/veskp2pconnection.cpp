/*
 * Shared base for both sides of a peer-to-peer attempt. At construction it looks up the VeskNet
 * protocol, reads the global encryption setting once, and keeps a handle to the attempt's record,
 * so info() becomes null once the record is deleted. sendElement, stanzaFor and makeCipher serve
 * the subclasses, and releaseTransmission decides who deletes the ciphers.
 */
#include "veskp2pconnection.h"

#include "veskfield.h"
#include "veskp2paes.h"
#include "veskp2ptransmission.h"
#include "veskpluginmanager.h"
#include "veskprotocol.h"
#include "vesksettingsmanager.h"

VeskP2PConnection::VeskP2PConnection(VeskP2PSingleConnectionInfo *info, QObject *parent)
    : QObject(parent)
    , m_protocol(VeskPluginManager::getInstance()->getProtocolByName(QStringLiteral("VeskNet")))
    , m_allowUnencrypted(unencryptedAllowed())
    , m_info(info ? info->handle() : VeskP2PSingleConnectionInfo::Handle())
{ }

bool VeskP2PConnection::unencryptedAllowed()
{
    return VeskSettingsManager::getInstance()
        ->readGlobalSetting(VeskField::checkBox(QString(), QStringLiteral("p2p_allow_unencrypted"), false))
        .isChecked();
}

bool VeskP2PConnection::sendElement(const VeskXmlNode &element)
{
    VeskP2PSingleConnectionInfo *record = info();
    // Without a record or an account there is no route to the peer, so nothing is written.
    VeskAccountConnection *account = record ? record->account() : nullptr;
    if (!account || !m_protocol)
        return false;
    m_protocol->writeData(account, vesk_p2pWrapElement(record->peerId, element));
    return true;
}

VeskP2PStanza VeskP2PConnection::stanzaFor(VeskP2PStanza::Kind kind, int step) const
{
    VeskP2PStanza stanza;
    stanza.kind = kind;
    stanza.step = step;
    if (VeskP2PSingleConnectionInfo *record = info()) {
        stanza.attempt = record->authNumber;
        stanza.service = record->service;
        stanza.key = record->key;
        stanza.method = record->method;
        // encrypt is stored as a bool, so any non-zero value in the record counts as on.
        stanza.encrypt = record->encrypt != 0;
    }
    return stanza;
}

AesCtrCipher *VeskP2PConnection::makeCipher(const QByteArray &key, const QByteArray &nonce)
{
    return new AesCtrCipher(reinterpret_cast<const unsigned char *>(key.constData()), key.size(),
                            reinterpret_cast<const unsigned char *>(nonce.constData()));
}

void VeskP2PConnection::releaseTransmission(VeskP2PTransmission *transmission, bool handedOver, AesCtrCipher *&first,
                                            AesCtrCipher *&second)
{
    if (transmission) {
        // All signal links from the transmission to this object are cut first, so the departing
        // attempt gets no further calls.
        disconnect(transmission, nullptr, this, nullptr);
        if (handedOver) {
            // The lambda holds its own copies of the pointers. The references are cleared so the
            // caller does not delete the ciphers a second time.
            connect(transmission, &QObject::destroyed, [first, second] {
                delete first;
                delete second;
            });
            first = nullptr;
            second = nullptr;
            return;
        }
        // The transmission is deleted before the ciphers it was given.
        delete transmission;
    }
    delete first;
    delete second;
    first = nullptr;
    second = nullptr;
}
