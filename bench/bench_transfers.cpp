// The transfers window under a heavy stream of size reports: 50 transfers of 20,000
// appendCurrentSize calls each, with a tick every 1,000 rounds and the event loop run as
// often, against setting the same cell texts straight on a QStandardItemModel shown in a
// QTreeView. The ratio is what to compare.
//
// bench_transfers (runs offscreen unless QT_QPA_PLATFORM says otherwise)

#include "benchtiming.h"
#include "veskdataroot.h"
#include "vesktransfersmanager.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QStandardItemModel>
#include <QTreeView>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

const int transfers = 50;
const int reports = benchSize<int>(20000, 2000);
const int tickEvery = 1000;
const quint64 chunk = 4096;

double medianMs(const std::function<void()> &work)
{
    std::vector<double> times;
    for (int run = 0; run < benchSize(5, 1); ++run) {
        QElapsedTimer timer;
        timer.start();
        work();
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

void runManager()
{
    VeskTransfersManager *manager = VeskTransfersManager::getInstance();
    for (int t = 0; t < transfers; ++t) {
        const QString id = QString::number(t);
        manager->start(id, QStringLiteral("peer%1@host").arg(t), false);
        manager->setTotalSize(id, chunk * reports);
        manager->setStatus(id, VeskTransferStatus::Transferring, QString());
    }
    QCoreApplication::processEvents();
    for (int round = 0; round < reports; ++round) {
        for (int t = 0; t < transfers; ++t)
            manager->appendCurrentSize(QString::number(t), chunk);
        if (round % tickEvery == 0) {
            QMetaObject::invokeMethod(manager, "tick");
            QCoreApplication::processEvents();
        }
    }
    delete manager;
}

void runBaseline()
{
    QStandardItemModel model(0, 6);
    QTreeView view;
    view.setModel(&model);
    view.show();
    std::vector<quint64> current(transfers, 0);
    for (int t = 0; t < transfers; ++t) {
        QList<QStandardItem *> row;
        for (int column = 0; column < 6; ++column)
            row << new QStandardItem;
        row[0]->setText(QStringLiteral("peer%1@host").arg(t));
        model.appendRow(row);
    }
    QCoreApplication::processEvents();
    const double total = double(chunk * reports);
    for (int round = 0; round < reports; ++round) {
        for (int t = 0; t < transfers; ++t) {
            current[t] += chunk;
            model.item(t, 3)->setText(QString::number(qint64(double(current[t]) / total * 100.0)));
        }
        if (round % tickEvery == 0) {
            for (int t = 0; t < transfers; ++t) {
                model.item(t, 4)->setText(QStringLiteral("1m2s"));
                model.item(t, 5)->setText(QStringLiteral("1024KB/s"));
            }
            QCoreApplication::processEvents();
        }
    }
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    VeskDataRoot root;
    QApplication app(argc, argv);
    const double figure = medianMs(runManager);
    const double baseline = medianMs(runBaseline);
    std::printf("| %-52s | %10s | %10s | %6s |\n", "operation", "window ms", "model ms", "ratio");
    std::printf("| %-52s | %10.1f | %10.1f | %6.2f |\n", "50 transfers x 20,000 size reports, 20 ticks", figure,
                baseline, figure / baseline);
    return 0;
}
