/*
 * Builds and tears down the world the archive view tests run in: a profile, the roster singleton,
 * two test accounts and an archive store loaded from the profile's data directory, with the
 * archive window's clock pinned to a settable instant. ArchiveWindowProbe helpers read the
 * window's tree widgets and trigger its date filter. conversation writes whole records through the
 * archive manager. The destructor closes any open window first, then releases the clock, the
 * emoticon sets, the archive manager, the accounts, the roster and the profile, in that order.
 */
#include "archiveworld.h"

#include "veskarchiveconversation.h"
#include "veskarchivemanager.h"
#include "veskstyledchat.h"
#include "vesksubscriptiontype.h"

#include <QAction>
#include <QActionGroup>
#include <QCoreApplication>
#include <QTreeWidget>
#include <QWidget>

namespace {
// Kept at file scope so the clock lambda captures nothing and always returns the value of the
// latest setNow.
QDateTime fixedNow;  // clazy:exclude=non-pod-global-static test data; no static initialiser reads it
}

QStringList ArchiveWindowProbe::children(QTreeWidgetItem *group) const
{
    QStringList texts;
    for (int i = 0; i < group->childCount(); ++i)
        texts << group->child(i)->text(0);
    return texts;
}

QStringList ArchiveWindowProbe::rows(int column) const
{
    QStringList texts;
    for (int i = 0; i < results()->topLevelItemCount(); ++i)
        texts << results()->topLevelItem(i)->text(column);
    return texts;
}

// Matches column 0 exactly and returns the first hit; tests use the nullptr result to assert that
// an entry is absent.
QTreeWidgetItem *ArchiveWindowProbe::child(QTreeWidgetItem *group, const QString &text) const
{
    for (int i = 0; i < group->childCount(); ++i)
        if (group->child(i)->text(0) == text)
            return group->child(i);
    return nullptr;
}

void ArchiveWindowProbe::chooseDate(int filter)
{
    // `filter` is a position in the group's action list, not a stored value, so it must be below
    // the group's action count.
    dateGroup()->actions().at(filter)->trigger();
}

ArchiveWorld::ArchiveWorld()
    : profile(std::make_unique<VeskProfileFixture>())
    , roster(VeskRoster::getInstance())
    , accounts(std::make_unique<VeskTestAccounts>())
{
    me = accounts->add(QStringLiteral("me@host"));
    alt = accounts->add(QStringLiteral("alt@host"));
    VeskArchiveManager::load(profile->dataDir() + QStringLiteral("/archive.db"), 30);
    // Just after midnight local, so in a zone east of UTC the local date is a day later than the
    // UTC date.
    setNow(local(2026, 3, 10, 0, 30));
}

ArchiveWorld::~ArchiveWorld()
{
    // The window goes first, while the archive manager and roster it reads are still alive.
    closeArchiveWindow();
    // Cleared so no later window calls a lambda belonging to this world.
    VeskArchiveWindow::setClock(nullptr);
    // The renderers' shared emoticon sets, as the program drops them when it ends.
    VeskStyledChat::clear();
    delete VeskArchiveManager::instance;
    // Nulled so no stale pointer remains for the next world.
    VeskArchiveManager::instance = nullptr;
    accounts.reset();
    roster->unload();
    delete roster;
    profile.reset();
}

void ArchiveWorld::conversation(const QStringList &recipients, const QDateTime &local,
                                VeskArchiveBackendConversation::Type type, const QString &owner,
                                const QString &protocol, const QString &properties, const QString &text)
{
    // The stored instant is UTC; the entry below gets the same instant as the conversation start.
    const QDateTime utc = local.toUTC();
    VeskArchiveConversation *record =
        VeskArchiveManager::getInstance()->startConversation(recipients, owner, protocol, type, utc, properties);
    // Only a null text skips the entry; an empty but non-null text still adds one.
    if (!text.isNull())
        record->addEntry(VeskArchiveBackendConversationEntry::Type(0), recipients.value(0), text, utc, QString());
    record->finishConversation();
    delete record;
}

VeskBuddyContact ArchiveWorld::contact(VeskAccountConnection *account, const QString &id, const QString &display,
                                       const QString &meta)
{
    // Every contact made here starts unavailable, in the "Friends" group.
    return roster->addContact(account, id, display,
                              accounts->protocol().createPresenceWithFlag(VeskPresence::Unavailable, QString()),
                              QStringLiteral("Friends"), meta, VeskSubscriptionType());
}

QDateTime ArchiveWorld::local(int year, int month, int day, int hour, int minute)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute), Qt::LocalTime);
}

void ArchiveWorld::setNow(const QDateTime &now)
{
    fixedNow = now;
    VeskArchiveWindow::setClock([] { return fixedNow; });
}

void closeArchiveWindow()
{
    if (VeskArchiveWindow::instance)
        ArchiveWindowProbe(VeskArchiveWindow::instance).form()->close();
    // Deferred deletions are not run outside an event loop, so they are sent here to delete a
    // closed window before the caller checks the instance.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
