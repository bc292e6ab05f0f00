// A protocol's "message_received" dispatched on the bus with the blocker subscribed, its
// five lists holding 10,000 entries each, against the same dispatch with a receiver that
// does nothing in its place. The sender is on no list, so every event takes the filter's
// whole road. Times are the main thread's processor time (the dispatch runs there alone),
// so other programs on the machine do not count. Rounds of each kind alternate, which of
// the two goes first changing every pair, after one pair out of the count; the figure is
// the median of the per-pair ratios. Target: at most 1.2 x.
//
// bench_blocker (runs offscreen unless QT_QPA_PLATFORM says otherwise)
#include "benchtiming.h"
#include "veskbusrecorder.h"
#include "veskplugindata.h"
#include "veskpluginlibrary.h"
#include "veskpluginmanager.h"
#include "veskpluginmanager_p.h"
#include "veskprofilefixture.h"
#include "vesksettingsmanager.h"
#include "vesktestaccounts.h"
#include "vesktestprotocol.h"

#include <QApplication>
#include <QFile>

#include <cstdio>
#include <vector>

namespace {

const int entriesPerList = benchSize<int>(10000, 100);
const int events = benchSize<int>(50000, 500);
const int rounds = benchSize<int>(21, 1);

// Receives every event and does nothing with it.
class EmptyReceiver : public VeskPlugin
{
public:
    QString name() const override { return QStringLiteral("EmptyReceiver"); }
    QString icon(int) const override { return QString(); }
    QString author() const override { return QString(); }
    QString description() const override { return QString(); }
    int version() const override { return 0x010000; }
    QString web() const override { return QString(); }
    QString email() const override { return QString(); }
    bool load() override { return true; }
    void unload() override { }
    void receive(const QString &, QList<VeskArg> &) { }

    bool connectTo(const QString &owner)
    {
        return slotConnect(owner, signal(), static_cast<Slot>(&EmptyReceiver::receive));
    }
    void disconnectFrom(const QString &owner)
    {
        slotDisconnect(owner, signal(), static_cast<Slot>(&EmptyReceiver::receive));
    }

private:
    static QString signal() { return QStringLiteral("message_received"); }
};

void writeLists()
{
    const char *const tags[] = {"buddy", "ignored", "archive", "notify", "hide_status"};
    QByteArray file = "<blocked>";
    for (const char *tag : tags) {
        for (int i = 0; i < entriesPerList; ++i)
            file += "<" + QByteArray(tag) + "><protocol>Test</protocol><id>user" + QByteArray::number(i)
                + "@host</id></" + QByteArray(tag) + ">";
    }
    file += "</blocked>";
    QFile out(VeskSettingsManager::getInstance()->getSettingsDir() + QStringLiteral("blocker.config"));
    if (!out.open(QIODevice::WriteOnly) || out.write(file) != file.size())
        std::fprintf(stderr, "cannot write the list file\n");
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    VeskProfileFixture profile;
    {
        VeskTestAccounts accounts;
        VeskAccountConnection *account = accounts.add(QStringLiteral("me@host"));
        // The GUI plug-in's two signals the blocker subscribes to.
        VeskBusRecorder gui(QStringLiteral("__VeskPluginGui"));
        gui.enterTable();
        gui.signalRegister(QStringLiteral("context_menu_requested"), {VeskArg::Pointer, VeskArg::Int, VeskArg::Int});
        gui.signalRegister(QStringLiteral("chat_window_created"), {VeskArg::Pointer});
        writeLists();

        EmptyReceiver empty;
        VeskPluginManagerPrivate::instance->pluginsById.insert(empty.name(), &empty);
        // The standard loader scans the program's plug-ins folder, which lies beside this
        // program: it may find and load the blocker itself. Loaded again, it reads the lists.
        VeskPluginManagerPrivate *manager = VeskPluginManagerPrivate::instance;
        VeskPluginLibrary library(QStringLiteral(VESK_BLOCKER_PLUGIN));
        _VeskPluginData *record =
            VeskPluginManager::getInstance()->getPluginInfoById(QStringLiteral("VeskPluginLoader.Blocker"));
        if (record) {
            if (record->loaded)
                manager->pluginUnload(record, true);
            manager->pluginLoad(record);
        } else if (library.load()) {
            record = library.record();
        }
        if (!record || !record->loaded) {
            std::fprintf(stderr, "the blocker did not load: %s\n", VESK_BLOCKER_PLUGIN);
            return 1;
        }
        const QList<VeskArg> args {VeskArg(account),
                                   VeskArg(QStringLiteral("stranger@host")),
                                   VeskArg(QStringLiteral("hi")),
                                   VeskArg(QStringLiteral("01022026101112")),
                                   VeskArg(QString()),
                                   VeskArg(QString())};
        const QString owner = accounts.protocol().getPluginId();
        auto dispatch = [&] {
            for (int i = 0; i < events; ++i)
                manager->signalEmit(owner, QStringLiteral("message_received"), args);
        };
        // The protocol's own signal both times, with whatever else hears it: once the empty
        // receiver in the blocker's place, once the blocker (loaded again, out of the timing).
        const auto withEmpty = [&]() -> double {
            if (record->loaded)
                manager->pluginUnload(record, true);
            if (!empty.connectTo(owner))
                return -1;
            const double time = threadSeconds(dispatch);
            empty.disconnectFrom(owner);
            return time;
        };
        const auto withBlocker = [&]() -> double {
            if (record->loaded)
                manager->pluginUnload(record, true);
            if (!manager->pluginLoad(record))
                return -1;
            return threadSeconds(dispatch);
        };
        std::vector<double> ratios, baselines, filters;
        for (int round = -1; round < rounds; ++round) {
            double baseline, filtered;
            if (round % 2 == 0) {
                baseline = withEmpty();
                filtered = withBlocker();
            } else {
                filtered = withBlocker();
                baseline = withEmpty();
            }
            if (baseline < 0 || filtered < 0) {
                std::fprintf(stderr, "the blocker or the empty receiver could not be set up again\n");
                return 1;
            }
            if (round < 0)
                continue;
            ratios.push_back(filtered / baseline);
            baselines.push_back(baseline);
            filters.push_back(filtered);
        }
        manager->pluginUnload(record, true);
        VeskPluginManagerPrivate::instance->pluginsById.remove(empty.name());
        std::printf("%-40s %10s\n", "figure", "ratio");
        std::printf("%-40s %10.0f\n", "empty receiver, ns per event", median(baselines) * 1e9 / events);
        std::printf("%-40s %10.0f\n", "blocker filter, ns per event", median(filters) * 1e9 / events);
        std::printf("%-40s %10.3f  (target <= 1.2)\n", "blocker filter / empty receiver", median(ratios));
        std::printf("%-40s %10.3f\n", "  ratio of the two medians", median(filters) / median(baselines));
        gui.leaveTable();
    }
    return 0;
}
