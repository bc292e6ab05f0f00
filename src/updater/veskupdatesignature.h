#pragma once

#include <QByteArray>
#include <QString>

// Detached Ed25519 signatures of update packages: 64 raw bytes in the file beside the
// package, checked against a public key in PEM form.
namespace VeskUpdateSignature {

constexpr int size = 64;
// Largest package the updater accepts; a signature is checked over the whole file at once.
constexpr qint64 maxPackageSize = qint64(256) * 1024 * 1024;

bool verify(const QByteArray &data, const QByteArray &signature, const QByteArray &publicKeyPem);
bool verifyFile(const QString &packagePath, const QString &signaturePath, const QByteArray &publicKeyPem);

} // namespace VeskUpdateSignature
