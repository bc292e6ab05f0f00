// Emissions per second on the named-signal bus against the same fan-out through plain Qt
// signals: one owner, 10 receivers, 6 arguments. The figure is the ratio of the two rates,
// both measured in this run.
#include "benchtiming.h"
#include "veskplugin.h"
#include "veskpluginmanager.h"
#include "veskpluginmanager_p.h"

#include <QCoreApplication>
#include <QObject>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <vector>

namespace {
// Both benchmarks use the same fan-out, and the summary line prints this count, so a change here
// applies to the bus, the Qt signals and the report alike.
constexpr int receiverCount = 10;
// The bus benchmark registers, connects to and emits this one name, so all three must agree.
const QString signalName = QStringLiteral("message_received");

// The argument types follow the registration list in BM_VeskBus: three strings, an int, a bool and
// a string list. Index 3 holds the int 42, which every receiver reads. Both benchmarks send this
// same list.
QList<VeskArg> sixArguments()
{
    return {VeskArg("account"), VeskArg("buddy@example.org"),   VeskArg("Hello there"), VeskArg(42),
            VeskArg(true),      VeskArg(QStringList {"a", "b"})};
}

// One class serves as the owner that registers and emits, and as each of the receivers.
class BenchPlugin : public VeskPlugin
{
public:
    explicit BenchPlugin(const QString &name)
        : m_name(name)
    { }
    QString name() const override { return m_name; }
    QString icon(int) const override { return QString(); }
    QString author() const override { return QString(); }
    QString description() const override { return QString(); }
    int version() const override { return 0; }
    QString web() const override { return QString(); }
    QString email() const override { return QString(); }
    bool load() override { return true; }
    void unload() override { }

    // Reading the fourth argument's type and adding it up gives each call a little work on the
    // arguments. It assumes at least four arguments arrive.
    void receive(const QString &, QList<VeskArg> &args) { received += args.at(3).getType(); }
    bool connectTo(const QString &owner)
    {
        return slotConnect(owner, signalName, static_cast<Slot>(&BenchPlugin::receive));
    }
    using VeskPlugin::signalEmit;
    using VeskPlugin::signalRegister;

    qint64 received = 0;

private:
    QString m_name;
};

class QtEmitter : public QObject
{
    Q_OBJECT
signals:
    // Takes the same six VeskArg values by const reference, so the Qt path passes the same data as
    // the bus.
    void messageReceived(const VeskArg &a, const VeskArg &b, const VeskArg &c, const VeskArg &d, const VeskArg &e,
                         const VeskArg &f);
};

class QtReceiver : public QObject
{
    Q_OBJECT
public slots:
    // Adds up the fourth argument's type, the same work as BenchPlugin::receive.
    void receive(const VeskArg &, const VeskArg &, const VeskArg &, const VeskArg &d, const VeskArg &, const VeskArg &)
    {
        received += d.getType();
    }

public:
    qint64 received = 0;
};

// All setup stays outside the timed loop, so the figure covers emission and delivery alone. The
// owner goes into pluginsById before registering, and each receiver is inserted before it connects
// to the owner's id.
void BM_VeskBus(benchmark::State &state)
{
    VeskPluginManagerPrivate *bus = VeskPluginManager::getInstance()->d;
    BenchPlugin owner(QStringLiteral("Owner"));
    bus->pluginsById.insert(owner.getPluginId(), &owner);
    owner.signalRegister(
        signalName,
        {VeskArg::String, VeskArg::String, VeskArg::String, VeskArg::Int, VeskArg::Bool, VeskArg::StringList});
    std::vector<std::unique_ptr<BenchPlugin>> receivers;
    for (int i = 0; i < receiverCount; ++i) {
        receivers.push_back(std::make_unique<BenchPlugin>(QStringLiteral("Receiver%1").arg(i)));
        bus->pluginsById.insert(receivers.back()->getPluginId(), receivers.back().get());
        receivers.back()->connectTo(owner.getPluginId());
    }
    const QList<VeskArg> args = sixArguments();
    for (auto _ : state)
        owner.signalEmit(signalName, args);
    // Gives the library an items_per_second counter, one item per emission; RateReporter picks it
    // up.
    state.SetItemsProcessed(state.iterations());
    benchmark::DoNotOptimize(receivers.front()->received);
    // The manager instance is deleted here, while the owner and the receivers are still in scope.
    delete VeskPluginManager::instance;
}

void BM_QtSignals(benchmark::State &state)
{
    QtEmitter emitter;
    std::vector<std::unique_ptr<QtReceiver>> receivers;
    for (int i = 0; i < receiverCount; ++i) {
        receivers.push_back(std::make_unique<QtReceiver>());
        // Emitter and receivers share one thread, so the default connection type delivers each
        // emission directly.
        QObject::connect(&emitter, &QtEmitter::messageReceived, receivers.back().get(), &QtReceiver::receive);
    }
    const QList<VeskArg> args = sixArguments();
    for (auto _ : state)
        emit emitter.messageReceived(args.at(0), args.at(1), args.at(2), args.at(3), args.at(4), args.at(5));
    state.SetItemsProcessed(state.iterations());
    benchmark::DoNotOptimize(receivers.front()->received);
}

BENCHMARK(BM_VeskBus);
BENCHMARK(BM_QtSignals);

// Prints the table as usual and keeps each benchmark's rate for the ratio.
class RateReporter : public benchmark::ConsoleReporter
{
public:
    // After the usual table is printed, each run's items_per_second is stored under its benchmark
    // name. A later run with the same name replaces the earlier value.
    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs) {
            const auto rate = run.counters.find("items_per_second");
            if (rate != run.counters.end())
                rates[run.benchmark_name()] = rate->second.value;
        }
    }
    std::map<std::string, double> rates;
};
} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // A smoke run times each benchmark as briefly as the library allows.
    std::vector<char *> arguments(argv, argv + argc);
    // A writable array, because the library takes the argument list as plain char pointers.
    char briefly[] = "--benchmark_min_time=0.001";
    if (benchSmoke())
        arguments.push_back(briefly);
    int count = int(arguments.size());
    // The library reads its own flags from the copied list and updates count through the pointer.
    benchmark::Initialize(&count, arguments.data());
    RateReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    // operator[] yields 0 for a benchmark that did not report. The check below then skips the
    // summary rather than dividing by zero. Example: bus 2,000,000 and Qt 10,000,000 give a ratio
    // of 0.200.
    const double bus = reporter.rates["BM_VeskBus"];
    const double qt = reporter.rates["BM_QtSignals"];
    if (bus > 0 && qt > 0) {
        std::printf("\nemissions per second, 6 arguments, %d receivers: bus %.0f, Qt signals %.0f\n", receiverCount,
                    bus, qt);
        std::printf("bus / Qt signals ratio: %.3f\n", bus / qt);
    }
    return 0;
}

#include "bench_bus.moc"
