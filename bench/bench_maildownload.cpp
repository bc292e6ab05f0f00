// A 200 MB web-mail attachment saved through the main window: the link clicked in the mail
// view, the save dialog answered at once, the reply moved to the file through the view's
// network manager, until the transfers window reports it received.
//
// - Throughput against a plain QNetworkAccessManager download of the same file to disk in
//   the same run (target: at least 0.8), medians of 3 runs.
// - Peak memory growth during the window's download as a share of the file size (target:
//   at most 0.05).
// The attachment comes from a loopback server in a thread of its own that writes the body
// as the socket drains, so the server holds no copy of the file.
//
// bench_maildownload (runs offscreen unless QT_QPA_PLATFORM says otherwise)
#include "benchtiming.h"
#include "veskmainwindowloader.h"
#include "veskaccountconnection.h"
#include "veskdataroot.h"
#include "veskguifixture.h"
#include "veskhttpstub.h"
#include "veskmainwindowprivate.h"
#include "veskscriptedmodals.h"
#include "vesktestaccounts.h"
#include "vesktimescale.h"
#include "vesktransfersmanager.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QWebView>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

const qint64 fileSize = benchSize<qint64>(200LL * 1024 * 1024, 2LL * 1024 * 1024);
const int runs = benchSize<int>(3, 1);
const qint64 chunk = 256 * 1024;

// Answers every request with the attachment's headers and fileSize bytes, written a chunk
// at a time as the socket takes them.
class AttachmentServer : public QTcpServer
{
public:
    AttachmentServer() { m_chunk.fill('a', int(chunk)); }

protected:
    void incomingConnection(qintptr descriptor) override
    {
        auto *socket = new QTcpSocket(this);
        socket->setSocketDescriptor(descriptor);
        auto *sent = new qint64(-1);
        connect(socket, &QObject::destroyed, [sent] { delete sent; });
        auto feed = [this, socket, sent] {
            while (*sent >= 0 && *sent < fileSize && socket->bytesToWrite() < 4 * chunk) {
                const qint64 part = qMin(chunk, fileSize - *sent);
                socket->write(m_chunk.constData(), part);
                *sent += part;
            }
            if (*sent >= fileSize && socket->bytesToWrite() == 0)
                socket->disconnectFromHost();
        };
        connect(socket, &QTcpSocket::readyRead, this, [socket, sent, feed] {
            if (*sent >= 0 || !socket->readAll().contains("\r\n\r\n"))
                return;
            socket->write("HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(fileSize)
                          + "\r\nContent-Type: application/octet-stream\r\n"
                            "Content-Disposition: attachment; filename=\"big.bin\"\r\nConnection: close\r\n\r\n");
            *sent = 0;
            feed();
        });
        connect(socket, &QTcpSocket::bytesWritten, this, feed);
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }

private:
    QByteArray m_chunk;
};

// The plain download: a manager of its own, each arrival written to the file.
double plainDownload(const QUrl &url, const QString &path)
{
    QNetworkAccessManager network;
    QFile file(path);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    return seconds([&] {
        QEventLoop loop;
        QNetworkReply *reply = network.get(QNetworkRequest(url));
        QObject::connect(reply, &QNetworkReply::readyRead, [&] { file.write(reply->readAll()); });
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
        file.write(reply->readAll());
        file.close();
        delete reply;
    });
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    VeskDataRoot dataRoot;
    QApplication app(argc, argv);
    VeskTimeScale::setFactor(0.01);
    QTemporaryDir target;

    QThread serverThread;
    AttachmentServer server;
    server.moveToThread(&serverThread);
    serverThread.start();
    QMetaObject::invokeMethod(
        &server, [&server] { server.listen(QHostAddress::LocalHost); }, Qt::BlockingQueuedConnection);
    const QUrl link(QStringLiteral("http://127.0.0.1:%1/?cmd=getpart&part=2").arg(server.serverPort()));

    VeskHttpStub inbox;
    inbox.listen();
    inbox.queue(QStringLiteral("/mail"), VeskHttpStub::Answer::ok("<html><body>inbox</body></html>", "text/html"));

    auto world = std::make_unique<VeskGuiFixture>();
    VeskTestAccounts &accounts = world->accounts(QStringLiteral("VeskNet"));
    VeskAccountConnection *account = accounts.add(QStringLiteral("me@vesk"));
    accounts.protocol().accountLoggedIn(account);
    VeskScriptedModals modals;
    std::unique_ptr<VeskMainWindowPrivate> window(loadMainWindow(*world));
    if (!window) {
        std::fprintf(stderr, "the main window did not load\n");
        return 2;
    }
    window->openMail(account, inbox.url(QStringLiteral("/mail")).toString(), "ssid=B");
    VeskTransfersManager *transfers = VeskTransfersManager::getInstance();

    std::vector<double> plain;
    std::vector<double> own;
    double growth = 0;
    for (int run = 0; run < runs; ++run) {
        const QString plainPath = target.filePath(QStringLiteral("plain%1.bin").arg(run));
        plain.push_back(plainDownload(link, plainPath));
        QFile::remove(plainPath);

        const QString path = target.filePath(QStringLiteral("own%1.bin").arg(run));
        modals.enqueue(VeskScriptedModals::choose({path}));
        QEventLoop loop;
        QString title;
        const QMetaObject::Connection ended = QObject::connect(transfers, &VeskTransfersManager::transferStopped, &loop,
                                                               [&](QList<VeskArg> args, QString) {
                                                                   title = args.value(1).toString();
                                                                   loop.quit();
                                                               });
        resetPeak();
        const qint64 before = statusKb("VmRSS:");
        own.push_back(seconds([&] {
            QMetaObject::invokeMethod(window.get(), "linkClicked", Q_ARG(QUrl, link));
            loop.exec();
        }));
        growth = qMax(growth, double(statusKb("VmHWM:") - before) * 1024 / double(fileSize));
        QObject::disconnect(ended);
        if (title != QLatin1String("File received") || QFileInfo(path).size() != fileSize) {
            std::fprintf(stderr, "the download ended as \"%s\" with %lld bytes\n", qPrintable(title),
                         QFileInfo(path).size());
            return 2;
        }
        QFile::remove(path);
    }

    const double ratio = median(plain) / median(own);
    std::printf("| Case | Figure | Target |\n|---|---:|---:|\n");
    std::printf("| throughput through the window / plain download | %.2f | >= 0.80 |\n", ratio);
    std::printf("| peak memory growth / file size | %.3f | <= 0.05 |\n", growth);
    std::printf("plain download %.0f ms, through the window %.0f ms (%.0f MB/s)\n", median(plain) * 1000,
                median(own) * 1000, double(fileSize) / median(own) / 1e6);

    window.reset();
    world.reset();
    QMetaObject::invokeMethod(
        &server, [&server] { server.close(); }, Qt::BlockingQueuedConnection);
    serverThread.quit();
    serverThread.wait();
    return benchVerdict(ratio >= 0.8 && growth <= 0.05);
}
