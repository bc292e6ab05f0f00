// 100 MB through a Gadu-Gadu direct transfer connection on loopback (a sending and a
// receiving VeskGaduDcc, file to file, progress and status on the bus with a receiver
// subscribed as the transfers window would be) against a plain QTcpSocket copy of the same
// file in 8192-byte blocks, written ahead as far as the connection writes ahead, the
// receiver writing what arrives to a file; against the same plain copy from memory to
// nowhere; and against the plain file copy that writes one block per bytesWritten. Median
// of 7 runs of each, alternating; the ratio is the median of the runs' ratios. Target: at
// least 0.8 of the plain file copy's rate.
//
// bench_gadu_dcc [folder for the temporary files]
#include "benchtcppair.h"
#include "benchtiming.h"
#include "veskbusrecorder.h"
#include "veskgadudcc.h"
#include "veskgaduprotocolnew.h"
#include "veskpluginmanager.h"
#include "veskpluginmanager_p.h"
#include "veskprofilefixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace {

const qint64 total = benchSize<qint64>(100LL * 1000 * 1000, 1000LL * 1000);
constexpr int block = 8192;
const int runs = benchSize<int>(7, 1);

bool sameFile(const QString &a, const QString &b)
{
    QFile left(a), right(b);
    if (!left.open(QIODevice::ReadOnly) || !right.open(QIODevice::ReadOnly) || left.size() != right.size())
        return false;
    while (!left.atEnd()) {
        if (left.read(1 << 20) != right.read(1 << 20))
            return false;
    }
    return true;
}

// Seconds for the file through bare sockets in 8192-byte blocks, kept written up to ahead
// bytes beyond what the socket sent (0: one block per bytesWritten); from and into files
// unless withFiles is false. Negative on failure.
double plainSeconds(const QString &source, const QString &target, bool withFiles, qint64 ahead)
{
    TcpPair pair;
    if (!pair.accepted)
        return -1;
    QTcpSocket *from = pair.client.get();
    QTcpSocket *to = pair.accepted.get();
    QFile in(source), out(target);
    if (withFiles && (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly | QIODevice::Truncate)))
        return -1;
    QByteArray data(block, 'p');
    QByteArray buffer(block, Qt::Uninitialized);
    qint64 written = 0;
    qint64 received = 0;
    bool failed = false;
    auto feed = [&] {
        while (written < total && !failed && from->bytesToWrite() <= qMax<qint64>(0, ahead - 1)) {
            const qint64 size = qMin<qint64>(block, total - written);
            if (withFiles && in.read(data.data(), size) != size) {
                failed = true;
                return;
            }
            from->write(data.constData(), size);
            written += size;
        }
    };
    QObject::connect(from, &QTcpSocket::bytesWritten, feed);
    QObject::connect(to, &QTcpSocket::readyRead, [&] {
        while (to->bytesAvailable() > 0) {
            const qint64 got = to->read(buffer.data(), block);
            if (got <= 0)
                return;
            if (withFiles && out.write(buffer.constData(), got) != got)
                failed = true;
            received += got;
        }
    });
    QElapsedTimer timer;
    timer.start();
    feed();
    if (!spin([&] { return received >= total || failed; }, 300000) || received != total || failed)
        return -1;
    if (withFiles)
        out.close();
    return double(timer.nsecsElapsed()) / 1e9;
}

// Seconds for the file through a sending and a receiving transfer connection, until the
// receiver put the file in place. Negative on failure.
double dccSeconds(VeskGaduProtocolNew *protocol, VeskBusRecorder &window, VeskBusRecorder &progress,
                  const QString &source, const QString &target, quint64 id)
{
    const QString idText = QString::number(qint64(id));
    int completed = 0;
    bool aborted = false;
    window.reaction = [&](VeskBusRecorder *, const QString &, QList<VeskArg> &args) {
        if (args.size() > 1 && args.at(0).toString() == idText && args.at(1).toInt() == 5)
            ++completed;
        else if (args.size() > 1 && args.at(0).toString() == idText && args.at(1).toInt() == 4)
            aborted = true;
    };
    VeskGaduTransfer sending;
    sending.id = id;
    sending.path = source;
    sending.size = quint64(total);
    sending.direction = 0;
    VeskGaduTransfer receiving = sending;
    receiving.path = target;
    receiving.direction = 1;
    QFile::remove(target);
    auto sender = std::make_unique<VeskGaduDcc>(sending, protocol);
    auto receiver = std::make_unique<VeskGaduDcc>(receiving, protocol);
    if (!sender->openFile() || !receiver->openFile())
        return -1;
    const int port = receiver->listen(QStringLiteral("127.0.0.1"), 0);
    if (!port)
        return -1;
    QElapsedTimer timer;
    timer.start();
    sender->connectTo(QStringLiteral("127.0.0.1"), port);
    if (!spin([&] { return completed == 2 || aborted; }, 300000) || aborted)
        return -1;
    const double elapsed = double(timer.nsecsElapsed()) / 1e9;
    window.reaction = nullptr;
    window.log->clear();
    progress.log->clear();
    return elapsed;
}

// Rates from the medians of the times; the ratio is the median of the runs' own ratios,
// each run's figures taken side by side, which a machine whose load drifts disturbs less.
void row(const char *name, const std::vector<double> &seconds, const std::vector<double> &baseSeconds, const char *goal)
{
    const double mb = double(total) / 1e6;
    std::vector<double> ratios;
    for (size_t i = 0; i < seconds.size(); ++i)
        ratios.push_back(baseSeconds.at(i) / seconds.at(i));
    std::printf("| %-44s | %9.1f | %9.1f | %5.2f | %-6s |\n", name, mb / median(seconds), mb / median(baseSeconds),
                median(ratios), goal);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTemporaryDir scratch(argc > 1 ? QDir(QString::fromLocal8Bit(argv[1])).filePath(QStringLiteral("dcc-XXXXXX"))
                                   : QDir::temp().filePath(QStringLiteral("dcc-XXXXXX")));
    if (!scratch.isValid()) {
        std::fprintf(stderr, "no folder for the temporary files\n");
        return 1;
    }
    const QString source = scratch.filePath(QStringLiteral("source.bin"));
    {
        QFile file(source);
        if (!file.open(QIODevice::WriteOnly)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(source));
            return 1;
        }
        QByteArray chunk(1 << 20, '\0');
        quint32 x = 12345;
        for (qint64 done = 0; done < total; done += chunk.size()) {
            for (char &c : chunk) {
                x = x * 1103515245u + 12345u;
                c = char(x >> 24);
            }
            const qint64 size = qMin<qint64>(chunk.size(), total - done);
            if (file.write(chunk.constData(), size) != size) {
                std::fprintf(stderr, "cannot write %s\n", qPrintable(source));
                return 1;
            }
        }
    }

    VeskProfileFixture profile;
    VeskPluginManagerPrivate *manager = VeskPluginManager::getInstance()->d;
    auto protocol = std::make_unique<VeskGaduProtocolNew>();
    manager->pluginsById.insert(protocol->getPluginId(), protocol.get());
    // Registers the transfer signals (the load itself fails without the GUI and the core).
    protocol->load();
    // Hear status and progress as the transfers window does.
    VeskBusRecorder window(QStringLiteral("__VeskPluginGui"));
    VeskBusRecorder progress(QStringLiteral("progress"));
    window.enterTable();
    progress.enterTable();
    if (!window.connectTo(protocol->getPluginId(), QStringLiteral("transfer_manager_set_status"))
        || !progress.connectTo(protocol->getPluginId(), QStringLiteral("transfer_manager_set_current_size"))) {
        std::fprintf(stderr, "the transfer signals are not registered\n");
        return 1;
    }

    const QString target = scratch.filePath(QStringLiteral("target.bin"));
    std::vector<double> dcc, plainFiles, plainMemory, pacedFiles;
    for (int run = 0; run < runs; ++run) {
        const double copy = plainSeconds(source, target, true, VeskGaduDcc::sendAhead);
        const double bare = plainSeconds(source, target, false, VeskGaduDcc::sendAhead);
        const double paced = plainSeconds(source, target, true, 0);
        const double direct = dccSeconds(protocol.get(), window, progress, source, target, 0x1000 + quint64(run));
        if (copy < 0 || bare < 0 || paced < 0 || direct < 0) {
            std::fprintf(stderr, "a run failed (plain %.3f, bare %.3f, paced %.3f, direct %.3f)\n", copy, bare, paced,
                         direct);
            return 1;
        }
        if (!sameFile(source, target)) {
            std::fprintf(stderr, "the transferred file differs\n");
            return 1;
        }
        plainFiles.push_back(copy);
        plainMemory.push_back(bare);
        pacedFiles.push_back(paced);
        dcc.push_back(direct);
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    progress.leaveTable();
    window.leaveTable();
    protocol->unload();
    manager->pluginsById.remove(protocol->getPluginId());

    std::printf("| %-44s | %9s | %9s | %5s | %-6s |\n", "transfer of 100 MB", "MB/s", "base MB/s", "ratio", "goal");
    std::printf("|%s|%s|%s|%s|%s|\n", std::string(46, '-').c_str(), std::string(11, '-').c_str(),
                std::string(11, '-').c_str(), std::string(7, '-').c_str(), std::string(8, '-').c_str());
    row("direct connection vs plain file copy", dcc, plainFiles, ">= 0.8");
    row("direct connection vs plain memory copy", dcc, plainMemory, "");
    row("direct connection vs one-block plain copy", dcc, pacedFiles, "");
    return 0;
}
