#pragma once

#include <QByteArray>
#include <QString>

// An Ed25519 key pair made at run time, for tests of signed downloads: nothing signed by
// it verifies against any other key.
class VeskTestSigner
{
public:
    VeskTestSigner();
    ~VeskTestSigner();

    VeskTestSigner(const VeskTestSigner &) = delete;
    VeskTestSigner &operator=(const VeskTestSigner &) = delete;

    QByteArray publicKeyPem() const;
    // The 64-byte detached signature of data.
    QByteArray sign(const QByteArray &data) const;
    // Signs a file and writes the signature beside it, as "<path>.sig"; returns it.
    QByteArray signFile(const QString &path) const;

private:
    void *m_key;
};
