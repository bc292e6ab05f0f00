#pragma once

#include "vesk_network_export.h"

#include <QAbstractSocket>
#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QSslCertificate>
#include <QSslError>
#include <QString>

class VeskSocketPrivate;
class VeskXmlNode;

// A client connection, plain or TLS, for classes that derive from it and react to its
// events through the protected callbacks. The callbacks arrive on the thread that
// created the socket (the GUI thread), in the order the events happen. A derived object
// may delete itself from inside any of its callbacks.
class VESK_NETWORK_EXPORT VeskSocket
{
public:
    // Same members and values as QAbstractSocket::SocketError.
    enum Error {
        ConnectionRefusedError = QAbstractSocket::ConnectionRefusedError,
        RemoteHostClosedError = QAbstractSocket::RemoteHostClosedError,
        HostNotFoundError = QAbstractSocket::HostNotFoundError,
        SocketAccessError = QAbstractSocket::SocketAccessError,
        SocketResourceError = QAbstractSocket::SocketResourceError,
        SocketTimeoutError = QAbstractSocket::SocketTimeoutError,
        DatagramTooLargeError = QAbstractSocket::DatagramTooLargeError,
        NetworkError = QAbstractSocket::NetworkError,
        AddressInUseError = QAbstractSocket::AddressInUseError,
        SocketAddressNotAvailableError = QAbstractSocket::SocketAddressNotAvailableError,
        UnsupportedSocketOperationError = QAbstractSocket::UnsupportedSocketOperationError,
        UnfinishedSocketOperationError = QAbstractSocket::UnfinishedSocketOperationError,
        ProxyAuthenticationRequiredError = QAbstractSocket::ProxyAuthenticationRequiredError,
        SslHandshakeFailedError = QAbstractSocket::SslHandshakeFailedError,
        ProxyConnectionRefusedError = QAbstractSocket::ProxyConnectionRefusedError,
        ProxyConnectionClosedError = QAbstractSocket::ProxyConnectionClosedError,
        ProxyConnectionTimeoutError = QAbstractSocket::ProxyConnectionTimeoutError,
        ProxyNotFoundError = QAbstractSocket::ProxyNotFoundError,
        ProxyProtocolError = QAbstractSocket::ProxyProtocolError,
        OperationError = QAbstractSocket::OperationError,
        SslInternalError = QAbstractSocket::SslInternalError,
        SslInvalidUserDataError = QAbstractSocket::SslInvalidUserDataError,
        TemporaryError = QAbstractSocket::TemporaryError,
        UnknownSocketError = QAbstractSocket::UnknownSocketError
    };

    // Same members and values as QSslError::SslError.
    enum SslError {
        NoError = QSslError::NoError,
        UnableToGetIssuerCertificate = QSslError::UnableToGetIssuerCertificate,
        UnableToDecryptCertificateSignature = QSslError::UnableToDecryptCertificateSignature,
        UnableToDecodeIssuerPublicKey = QSslError::UnableToDecodeIssuerPublicKey,
        CertificateSignatureFailed = QSslError::CertificateSignatureFailed,
        CertificateNotYetValid = QSslError::CertificateNotYetValid,
        CertificateExpired = QSslError::CertificateExpired,
        InvalidNotBeforeField = QSslError::InvalidNotBeforeField,
        InvalidNotAfterField = QSslError::InvalidNotAfterField,
        SelfSignedCertificate = QSslError::SelfSignedCertificate,
        SelfSignedCertificateInChain = QSslError::SelfSignedCertificateInChain,
        UnableToGetLocalIssuerCertificate = QSslError::UnableToGetLocalIssuerCertificate,
        UnableToVerifyFirstCertificate = QSslError::UnableToVerifyFirstCertificate,
        CertificateRevoked = QSslError::CertificateRevoked,
        InvalidCaCertificate = QSslError::InvalidCaCertificate,
        PathLengthExceeded = QSslError::PathLengthExceeded,
        InvalidPurpose = QSslError::InvalidPurpose,
        CertificateUntrusted = QSslError::CertificateUntrusted,
        CertificateRejected = QSslError::CertificateRejected,
        SubjectIssuerMismatch = QSslError::SubjectIssuerMismatch,
        AuthorityIssuerSerialNumberMismatch = QSslError::AuthorityIssuerSerialNumberMismatch,
        NoPeerCertificate = QSslError::NoPeerCertificate,
        HostNameMismatch = QSslError::HostNameMismatch,
        NoSslSupport = QSslError::NoSslSupport,
        CertificateBlacklisted = QSslError::CertificateBlacklisted,
        CertificateStatusUnknown = QSslError::CertificateStatusUnknown,
        OcspNoResponseFound = QSslError::OcspNoResponseFound,
        OcspMalformedRequest = QSslError::OcspMalformedRequest,
        OcspMalformedResponse = QSslError::OcspMalformedResponse,
        OcspInternalError = QSslError::OcspInternalError,
        OcspTryLater = QSslError::OcspTryLater,
        OcspSigRequred = QSslError::OcspSigRequred,
        OcspUnauthorized = QSslError::OcspUnauthorized,
        OcspResponseCannotBeTrusted = QSslError::OcspResponseCannotBeTrusted,
        OcspResponseCertIdUnknown = QSslError::OcspResponseCertIdUnknown,
        OcspResponseExpired = QSslError::OcspResponseExpired,
        OcspStatusUnknown = QSslError::OcspStatusUnknown,
        UnspecifiedError = QSslError::UnspecifiedError
    };

    // The protocol choices callers have always passed. SSL 2 and 3 no longer exist: every
    // choice negotiates a secure TLS version.
    enum SslProtocol { SslV3 = 0, SslV2 = 1, TlsV1 = 2, AnyProtocol = 3 };

    VeskSocket();
    // Closes whatever is open, without calling any callback.
    virtual ~VeskSocket();

    VeskSocket(const VeskSocket &) = delete;
    VeskSocket &operator=(const VeskSocket &) = delete;

    // Sends the node's serialised form.
    virtual void writeData(const VeskXmlNode &node);
    // Sends the first length bytes of data unchanged; -1 sends the whole array.
    virtual void writeData(const QByteArray &data, qint64 length);

    // Both drop a connection still open, without calling disconnected.
    void connectToHost(const QString &host, quint16 port);
    void connectToHostEncrypted(const QString &host, quint16 port, SslProtocol protocol = AnyProtocol);
    // Switches an open plain connection to TLS as the client (STARTTLS).
    void startClientEncryption(SslProtocol protocol = AnyProtocol);
    // The name the server certificate is checked against instead of the host name, for
    // this and later connections until overridden again (an empty name ends it).
    void overridePeerName(const QString &name);

    bool isConnectedToHost() const;
    void disconnectFromHost();
    // Up to maxSize received bytes not read yet (-1: all of them), possibly none.
    QByteArray readRawData(qint64 maxSize = -1);

    // The name the server is verified as: the overriding name, else the host name. Like the
    // peer's certificates, it stays readable after the connection has ended.
    QString peerName() const;
    QSslCertificate peerCertificate() const;
    // Server certificate first.
    QList<QSslCertificate> peerCertificateChain() const;
    QHostAddress peerAddress() const;
    QHostAddress localAddress() const;

    // Trusts this chain (server certificate first) for connections to this peer name until
    // the program ends: a handshake in which the server presents that certificate and
    // every verification error concerns a certificate of the chain goes on. Other names,
    // and other certificates of the same authority, stay refused.
    static void trustCertificates(const QString &peerName, const QList<QSslCertificate> &chain);

protected:
    virtual void connected();
    virtual void disconnected();
    virtual void error(VeskSocket::Error socketError);
    // The server's certificate did not verify. Unless the chain was trusted, the handshake
    // then fails: error and disconnected follow.
    virtual void peerVerifyError(const QList<VeskSocket::SslError> &errors);
    virtual void connectionEncrypted();
    virtual void readyRead();

private:
    VeskSocketPrivate *d;
    friend class VeskSocketPrivate;
};
