// The two costs the bus value types promise: copying an argument is one atomic increment
// whatever it holds, and filling a roster group grows linearly with its size. Each figure
// stands beside a baseline measured in the same run; the ratio is what to compare.
//
// bench_data

#include "benchtiming.h"
#include "veskdata.h"

#include <QElapsedTimer>
#include <QList>
#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

// The roster model is the one maker of roster items; this stand-in reaches the same doors.
class VeskRoster
{
public:
    static VeskBuddyGroup group(const QString &name) { return VeskBuddyGroup(name); }
    static VeskBuddyContact contact(const QString &id)
    {
        return VeskBuddyContact(nullptr, id, id, VeskPresence(), VeskSubscriptionType());
    }
    static bool add(VeskBuddyGroup group, const VeskBuddy &buddy) { return group.addBuddy(buddy); }
    static int remove(VeskBuddyGroup group, const VeskBuddy &buddy) { return group.removeBuddy(buddy); }
};

namespace {

// Median of a few runs, in nanoseconds per item.
double nsPerItem(int items, const std::function<void()> &work)
{
    std::vector<double> times;
    for (int run = 0; run < benchSize(7, 1); ++run) {
        QElapsedTimer timer;
        timer.start();
        work();
        times.push_back(double(timer.nsecsElapsed()) / items);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

void row(const char *what, double figure, double baseline, const char *note)
{
    std::printf("| %-48s | %10.2f | %10.2f | %6.2f | %s |\n", what, figure, baseline, figure / baseline, note);
}

// Copy-constructs into reserved room and destroys again, so that only the copy and its
// release are timed. (Assigning would not do: an argument refuses a value of another type.)
template<typename T> double copyCost(const T &value)
{
    const int count = benchSize(1000000, 1000);
    std::vector<T> copies;
    copies.reserve(count);
    return nsPerItem(count, [&] {
        for (int i = 0; i < count; ++i)
            copies.push_back(value);
        copies.clear();
    });
}

// Fills a fresh group with n contacts and takes them out again; per contact.
double fillCost(int full)
{
    const int n = benchSize(full, 100);
    QList<VeskBuddyContact> contacts;
    for (int i = 0; i < n; ++i)
        contacts.append(VeskRoster::contact(QString::number(i)));
    return nsPerItem(n, [&] {
        const VeskBuddyGroup group = VeskRoster::group("Everyone");
        for (const VeskBuddyContact &contact : contacts)
            VeskRoster::add(group, contact);
        for (const VeskBuddyContact &contact : contacts)
            VeskRoster::remove(group, contact);
    });
}

} // namespace

int main()
{
    QStringList words;
    for (int i = 0; i < 10000; ++i)
        words.append(QString("word %1").arg(i));
    QList<VeskArg> args;
    for (int i = 0; i < 1000; ++i)
        args.append(VeskArg(i));

    std::printf("| %-48s | %10s | %10s | %6s | %s |\n", "operation", "ns", "base ns", "ratio", "baseline");
    std::printf("|%s|%s|%s|%s|%s|\n", "--------------------------------------------------", "------------",
                "------------", "--------", "------");
    const double sharedCopy = copyCost(QByteArray("shared"));
    row("copy VeskArg(Int)", copyCost(VeskArg(1)), sharedCopy, "copy of a QByteArray");
    row("copy VeskArg(StringList of 10,000)", copyCost(VeskArg(words)), sharedCopy, "copy of a QByteArray");
    row("copy VeskArg(ArgList of 1,000)", copyCost(VeskArg(args)), sharedCopy, "copy of a QByteArray");
    row("copy VeskField", copyCost(VeskField::lineEdit("L", "id", "text")), sharedCopy, "copy of a QByteArray");

    const double small = fillCost(1000);
    row("fill and empty a group of 10,000, per contact", fillCost(10000), small, "the same in a group of 1,000");
    row("fill and empty a group of 100,000, per contact", fillCost(100000), small, "the same in a group of 1,000");
    return 0;
}
