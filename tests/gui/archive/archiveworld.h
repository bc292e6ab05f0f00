#pragma once

#include "veskarchivebackendconversation.h"
#include "veskarchivewindow.h"
#include "veskbuddycontact.h"
#include "veskprofilefixture.h"
#include "veskroster.h"
#include "vesktestaccounts.h"

#include <QDateTime>
#include <QStringList>

#include <memory>

class QAction;
class QTreeWidget;
class QTreeWidgetItem;
class VeskAccountConnection;

// Test access to the history window's parts.
class ArchiveWindowProbe
{
public:
    explicit ArchiveWindowProbe(VeskArchiveWindow *window)
        : w(window)
    { }
    VeskArchiveWindow *w;

    QWidget *form() const { return w->m_form; }
    QTreeWidget *buddies() const { return w->m_buddiesList; }
    QTreeWidget *results() const { return w->m_resultsList; }
    QTreeWidgetItem *allChats() const { return w->m_allChats; }
    QTreeWidgetItem *withBuddy() const { return w->m_withBuddy; }
    QTreeWidgetItem *withTemporary() const { return w->m_withTemporary; }
    QTreeWidgetItem *chats() const { return w->m_chats; }
    QTreeWidgetItem *conversations() const { return w->m_conversationsItem; }
    QTreeWidgetItem *smses() const { return w->m_smses; }
    const VeskArchiveBackendSearchCriteria &criteria() const { return w->m_criteria; }
    QDateTime timeFrom() const { return w->m_timeFrom; }
    QDateTime timeTo() const { return w->m_timeTo; }
    QActionGroup *dateGroup() const { return w->m_dateGroup; }
    QActionGroup *modeGroup() const { return w->m_modeGroup; }
    QLabel *fromLabel() const { return w->m_fromLabel; }
    QLabel *toLabel() const { return w->m_toLabel; }
    QDateEdit *fromDate() const { return w->m_fromDate; }
    QDateEdit *toDate() const { return w->m_toDate; }
    QLabel *idLabel() const { return w->m_idLabel; }
    QLabel *nameLabel() const { return w->m_nameLabel; }
    QLabel *dateLabel() const { return w->m_dateLabel; }
    QLineEdit *searchEdit() const { return w->m_searchEdit; }
    VeskArchiveBuddy archived(QTreeWidgetItem *item) const { return w->m_archiveBuddies.value(item); }
    int typeFilter() const { return w->m_typeFilter; }
    VeskChatBrowser *browser() const { return w->m_browser; }
    VeskStyledChat *chat() const { return w->m_chat.get(); }
    QWidget *conversationFrame() const { return w->m_conversationFrame; }
    QWidget *hostFrame() const { return w->m_hostFrame; }
    QAction *addAction() const { return w->m_addToContacts; }
    QLabel *avatarLabel() const { return w->m_avatarLabel; }
    QLabel *nothingFound() const { return w->m_nothingFound; }
    void clearSearch() { w->clearSearch(); }
    void search() { w->search(); }

    // The texts of a buddy-list group's children, in order.
    QStringList children(QTreeWidgetItem *group) const;
    // Column 0 of every row, in order.
    QStringList rows(int column = 0) const;
    QTreeWidgetItem *child(QTreeWidgetItem *group, const QString &text) const;
    // Triggers the date-filter entry with this value.
    void chooseDate(int filter);
};

// A loaded profile, the roster, accounts of the test protocol ("me@host", "alt@host") and an
// archive file of the real storage module, with the window's clock at a fixed local instant.
class ArchiveWorld
{
public:
    ArchiveWorld();
    ~ArchiveWorld();

    // Stores a finished conversation starting at `local` (stored as UTC) with one entry of
    // `text`, none for a null text.
    void conversation(const QStringList &recipients, const QDateTime &local,
                      VeskArchiveBackendConversation::Type type = VeskArchiveBackendConversation::Chat,
                      const QString &owner = QStringLiteral("me@host"),
                      const QString &protocol = QStringLiteral("Test"), const QString &properties = QString(),
                      const QString &text = QStringLiteral("hello"));
    VeskBuddyContact contact(VeskAccountConnection *account, const QString &id, const QString &display,
                             const QString &meta = QString());

    static QDateTime local(int year, int month, int day, int hour, int minute);
    static void setNow(const QDateTime &now);

    std::unique_ptr<VeskProfileFixture> profile;
    VeskRoster *roster = nullptr;
    std::unique_ptr<VeskTestAccounts> accounts;
    VeskAccountConnection *me = nullptr;
    VeskAccountConnection *alt = nullptr;
};

// Closes a window left open and runs its deletion.
void closeArchiveWindow();
