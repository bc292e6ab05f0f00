// 10 MB of presence stanzas encrypted as the home network's server sends them (each
// stanza padded to whole blocks, one AES-CBC chain), fed in 1,460-byte pieces (one TCP
// segment) through the home-network plug-in's socketReadyRead (decrypt, strip the
// padding, parse, onNode), beside the same plain text through the plain XML protocol
// base, in the same run. The figure is the ratio of the rates; the goal is 0.85 or more.
#include "benchaccount.h"
#include "benchtiming.h"
#include "veskaccountconnection.h"
#include "veskpluginmanager.h"
#include "veskpluginmanager_p.h"
#include "veskprotocolplugin.h"
#include "veskquietprotocol.h"
#include "veskxmlnode.h"
#include "veskxmlprotocol.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/rsa.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {
constexpr int contactCount = 5000;
const int streamSize = benchSize<int>(10 * 1000 * 1000, 1);
constexpr int pieceSize = 1460;
const int runs = benchSize<int>(11, 1);

QList<QByteArray> presenceStanzas()
{
    static const char *const shows[] = {"chat", "away", "xa", "dnd", nullptr};
    static const char *const statuses[] = {"", "At+work+until+five", "Za%BF%F3%B3%E6+g%EA%B6l%B1", "Back+soon"};
    QList<QByteArray> round;
    for (int i = 0; i < contactCount; ++i) {
        QByteArray stanza = "<presence from=\"contact" + QByteArray::number(i) + "@vesk.example/Home\">";
        if (const char *show = shows[i % 5])
            stanza += QByteArray("<show>") + show + "</show>";
        if (const char *status = statuses[i % 4]; *status)
            stanza += QByteArray("<status>") + status + "</status>";
        if (i % 4 == 0)
            stanza += "<avatar><a type=\"0\" md5=\"" + QByteArray::number(qHash(i) * 2654435761u, 16) + "\"/></avatar>";
        stanza += "</presence>";
        round.append(stanza);
    }
    QList<QByteArray> all;
    int size = 0;
    while (size < streamSize) {
        all += round;
        for (const QByteArray &s : qAsConst(round))
            size += s.size();
    }
    return all;
}

std::vector<QByteArray> cut(const QByteArray &data)
{
    std::vector<QByteArray> pieces;
    for (int at = 0; at < data.size(); at += pieceSize)
        pieces.push_back(data.mid(at, pieceSize));
    return pieces;
}

// The server's side: an RSA key of its own, AES-CBC over the stream.
struct Server
{
    EVP_PKEY *key = EVP_RSA_gen(2048);

    ~Server() { EVP_PKEY_free(key); }

    QByteArray parameter(const char *name) const
    {
        BIGNUM *n = nullptr;
        EVP_PKEY_get_bn_param(key, name, &n);
        char *hex = BN_bn2hex(n);
        const QByteArray out(hex);
        OPENSSL_free(hex);
        BN_free(n);
        return out;
    }

    QByteArray recoverKey(const QByteArray &hex) const
    {
        QByteArray in = QByteArray::fromHex(hex);
        in.prepend(QByteArray(EVP_PKEY_get_size(key) - in.size(), '\0'));
        EVP_PKEY_CTX *ctx = EVP_PKEY_CTX_new(key, nullptr);
        QByteArray out(in.size(), '\0');
        size_t size = out.size();
        EVP_PKEY_decrypt_init(ctx);
        EVP_PKEY_CTX_set_rsa_padding(ctx, RSA_NO_PADDING);
        EVP_PKEY_decrypt(ctx, reinterpret_cast<unsigned char *>(out.data()), &size,
                         reinterpret_cast<const unsigned char *>(in.constData()), in.size());
        EVP_PKEY_CTX_free(ctx);
        return out.right(16);
    }

    static QByteArray encrypt(const QByteArray &key, const QByteArray &iv, const QByteArray &plain)
    {
        EVP_CIPHER_CTX *ctx = EVP_CIPHER_CTX_new();
        EVP_EncryptInit_ex(ctx, EVP_aes_128_cbc(), nullptr, reinterpret_cast<const unsigned char *>(key.constData()),
                           reinterpret_cast<const unsigned char *>(iv.constData()));
        EVP_CIPHER_CTX_set_padding(ctx, 0);
        QByteArray out(plain.size() + 16, '\0');
        int size = 0;
        EVP_EncryptUpdate(ctx, reinterpret_cast<unsigned char *>(out.data()), &size,
                          reinterpret_cast<const unsigned char *>(plain.constData()), plain.size());
        EVP_CIPHER_CTX_free(ctx);
        out.resize(size);
        return out;
    }
};

class BenchPlugin : public VeskProtocolPlugin
{
public:
    using VeskXmlProtocol::reset;
    void writeData(VeskAccountConnection *connection, const VeskXmlNode &node) override
    {
        if (node.name() == QLatin1String("cipher") && node.hasAttribute(QStringLiteral("k1")))
            keyHex = node.getAttribute(QStringLiteral("k1")).toLatin1();
        VeskProtocolPlugin::writeData(connection, node);
    }
    using VeskProtocolPlugin::writeData;

    QByteArray keyHex;
    qint64 stanzas = 0;

protected:
    // The same work as the baseline's per stanza; only the key answer goes on, so the
    // figure is the stream's own cost (decrypting, dropping the padding), not the roster's.
    void onNode(const VeskXmlNode &node, VeskAccountConnection *connection) override
    {
        if (node.name() == QLatin1String("cipher"))
            VeskProtocolPlugin::onNode(node, connection);
        else
            stanzas += node.name() == QLatin1String("presence") && node.hasAttribute(QStringLiteral("from"));
    }
};

class PlainProtocol : public VeskQuietProtocol<VeskXmlProtocol>
{
public:
    PlainProtocol()
        : VeskQuietProtocol(QStringLiteral("Plain"), false)
    { }
    using VeskXmlProtocol::reset;
    qint64 stanzas = 0;

protected:
    void onNode(const VeskXmlNode &node, VeskAccountConnection *) override
    {
        stanzas += node.name() == QLatin1String("presence") && node.hasAttribute(QStringLiteral("from"));
    }
    void onRootOpen(const VeskXmlNode &, VeskAccountConnection *) override { }
    void onRootClose(const VeskXmlNode &, VeskAccountConnection *) override { }
    void onError(VeskXmlProtocol::Error, VeskAccountConnection *) override { }
};

} // namespace

int main(int argc, char *argv[])
{
    QTemporaryDir dataRoot;
    qputenv("APPDATA", dataRoot.path().toUtf8());
    QCoreApplication app(argc, argv);

    const QList<QByteArray> stanzas = presenceStanzas();
    QByteArray plain, padded;
    for (const QByteArray &stanza : stanzas) {
        plain += stanza;
        const int padding = 16 - stanza.size() % 16;
        padded += stanza + QByteArray(padding, char(padding));
    }
    const std::vector<QByteArray> plainPieces = cut("<s i=\"BENCH\">" + plain);

    VeskPluginManagerPrivate *manager = VeskPluginManager::getInstance()->d;
    auto *plugin = new BenchPlugin;
    manager->pluginsById.insert(plugin->getPluginId(), plugin);
    manager->protocolRegister(plugin);
    PlainProtocol baseline;
    manager->pluginsById.insert(baseline.getPluginId(), &baseline);
    manager->protocolRegister(&baseline);
    VeskAccountConnection *account = benchAccount(plugin, QStringLiteral("bench"));
    VeskAccountConnection *plainConnection = benchAccount(&baseline, QStringLiteral("plain"));

    Server server;
    const QByteArray iv = QByteArray::fromHex("000102030405060708090A0B0C0D0E0F");
    std::vector<double> plainTimes, cipherTimes, ratios;
    for (int i = 0; i < runs; ++i) {
        // A new stream and key each run, set up outside the timing.
        plugin->socketDisconnected(account);
        plugin->reset(account);
        plugin->socketReadyRead(account,
                                "<s i=\"BENCH\" s=\"1\" k1=\"" + server.parameter(OSSL_PKEY_PARAM_RSA_E) + "\" k2=\""
                                    + server.parameter(OSSL_PKEY_PARAM_RSA_N) + "\" k3=\"" + iv.toHex() + "\">");
        plugin->socketReadyRead(account, "<cipher type=\"ok\"/>");
        const std::vector<QByteArray> cipherPieces =
            cut(Server::encrypt(server.recoverKey(plugin->keyHex), iv, padded));

        plainTimes.push_back(seconds([&] {
            baseline.reset(plainConnection);
            for (const QByteArray &piece : plainPieces)
                baseline.socketReadyRead(plainConnection, piece);
        }));
        cipherTimes.push_back(seconds([&] {
            for (const QByteArray &piece : cipherPieces)
                plugin->socketReadyRead(account, piece);
        }));
        ratios.push_back(plainTimes.back() / cipherTimes.back());
    }

    const qint64 expected = qint64(stanzas.size()) * runs;
    if (plugin->stanzas != expected || baseline.stanzas != expected) {
        std::fprintf(stderr, "wrong result: %lld and %lld stanzas of %lld\n", plugin->stanzas, baseline.stanzas,
                     expected);
        return 1;
    }
    const double megabytes = plain.size() / 1e6;
    std::printf("stream %.1f MB, %d presence stanzas, read in pieces of %d bytes; medians of %d runs, ratio of rates "
                "run by run\n\n",
                megabytes, int(stanzas.size()), pieceSize, runs);
    std::printf("| reader                                   |     MB/s | stanzas/s |  ratio |\n");
    std::printf("|------------------------------------------|----------|-----------|--------|\n");
    std::printf("| plain text, VeskXmlProtocol to onNode    | %8.1f | %9.0f |   1.00 |\n",
                megabytes / median(plainTimes), stanzas.size() / median(plainTimes));
    std::printf("| encrypted, VeskProtocolPlugin to onNode  | %8.1f | %9.0f | %6.2f |\n",
                megabytes / median(cipherTimes), stanzas.size() / median(cipherTimes), median(ratios));

    manager->protocolUnregister(&baseline);
    manager->protocolUnregister(plugin);
    manager->pluginsById.remove(baseline.getPluginId());
    manager->pluginsById.remove(plugin->getPluginId());
    delete plugin;
    delete VeskPluginManager::instance;
    return 0;
}
