#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

class AesCtrCipher;
class VeskP2PDataProcessor;
class VeskP2PSender;

// The digest the authorization request carries: SHA-1 over HEX8(number) + id + numberText
// as Latin-1, its five words written least significant byte first.
QByteArray veskP2PAuthorizationDigest(qint32 number, const QString &id, const QString &numberText);
// The domain part the main network adds to short user ids ("@" included).
QString veskP2PMainIdSuffix();

// The packet layer of a transmission: proves to the peer that both ends belong to the
// same negotiated request, then carries (optionally encrypted) application data.
class VeskP2PAuthorization : public QObject
{
    Q_OBJECT

public:
    enum PacketType : quint32 { Request = 1, Answer = 2, Data = 240, Close = 241 };
    static constexpr int maxHeldPackets = 1024;
    static constexpr qint64 maxHeldBytes = 4 * 1024 * 1024;

    VeskP2PAuthorization(VeskP2PSender *sender, const QString &ownNumber, const QString &id, AesCtrCipher *decryptor,
                         AesCtrCipher *encryptor);
    ~VeskP2PAuthorization() override;

    void requestAuthorization();
    // packet: headerSize() reserved bytes, then the payload.
    void sendPacket(QByteArray &packet);
    void sendClose();
    int headerSize() const { return 8; }
    QList<QByteArray> takePendingPackets();
    void processData(QByteArray &bytes);
    bool isAuthenticated() const { return m_authenticated; }

signals:
    void receiveData(QByteArray &payload);
    void authenticated();

public slots:
    void processPacket(unsigned int type, QByteArray &body);

private slots:
    void streamBroken();

private:
    void handleRequest(const QByteArray &body);
    void handleData(const QByteArray &body);
    qint32 ownNumberValue() const;

    VeskP2PSender *m_sender;
    bool m_authenticated = false;
    QString m_ownNumber;
    QString m_id;
    VeskP2PDataProcessor *m_processor;
    AesCtrCipher *m_decryptor;
    AesCtrCipher *m_encryptor;
    bool m_holding = true;
    QList<QByteArray> m_held;
    qint64 m_heldBytes = 0;
    bool m_closeAsked = false;
};
