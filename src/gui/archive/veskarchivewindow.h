#pragma once

#include "vesk_gui_archive_export.h"

#include "veskarchivebackendconversation.h"
#include "veskarchivebackendsearchcriteria.h"
#include "veskarchivebuddy.h"
#include "veskbuddy.h"
#include "veskbuddycontact.h"

#include <QDateTime>
#include <QFont>
#include <QHash>
#include <QIcon>
#include <QList>
#include <QObject>
#include <QStringList>

#include <functional>
#include <memory>

class QAction;
class QActionGroup;
class QDate;
class QDateEdit;
class QLabel;
class QLineEdit;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;
struct VeskArchiveListing;
class VeskChatBrowser;
class VeskStyledChat;

// The history window: archived correspondents on the left, the conversations found by
// the chosen filters on the right, one conversation rendered below them. Not a widget
// itself: it owns the window built from the theme's form "History" and goes away when
// that window is closed.
class VESK_GUI_ARCHIVE_EXPORT VeskArchiveWindow : public QObject
{
    Q_OBJECT

public:
    static VeskArchiveWindow *getInstance();

    void openArchive();
    void openBuddyArchive(VeskBuddy buddy);

    // Where the window reads "now" from; an empty function is the system clock.
    using Clock = std::function<QDateTime()>;
    static void setClock(Clock clock);

    static VeskArchiveWindow *instance;

protected slots:
    void highlightSearchPhrase(bool ok);
    void search();
    void currentConversationChanged(QTreeWidgetItem *current, QTreeWidgetItem *previous);
    void currentBuddyChanged(QTreeWidgetItem *current, QTreeWidgetItem *previous);
    void converstionOpen(QTreeWidgetItem *item, int column);
    void clearSearch();
    void dateChanged(QDate date);
    void removeConversation();
    void trashClicked();
    void addToContacts();

private:
    // Tests look at the window's parts.
    friend class ArchiveWindowProbe;

    explicit VeskArchiveWindow(QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::Window);
    ~VeskArchiveWindow() override;

    void prepare();
    QString getSearchPhrase() const;
    QString timeStampToString(const QDateTime &timeStamp);
    bool eventFilter(QObject *watched, QEvent *event) override;

    void show();
    // Puts a detached conversation frame back below the list.
    void dock();
    // Asks through the modal seam; true only for Yes.
    bool confirm(const char *title, const char *question);
    // Removes the conversations of these rows, then searches again.
    void removeListed(const QList<QTreeWidgetItem *> &rows);
    // Empties the header above the conversation view: no conversation is shown.
    void clearHeader();

    QTreeWidget *m_resultsList = nullptr;
    VeskChatBrowser *m_browser = nullptr;
    QLabel *m_idLabel = nullptr;
    QLabel *m_dateLabel = nullptr;
    QLabel *m_nameLabel = nullptr;
    QLabel *m_avatarLabel = nullptr;
    QTreeWidget *m_buddiesList = nullptr;
    QLabel *m_fromLabel = nullptr;
    QLabel *m_toLabel = nullptr;
    QDateEdit *m_fromDate = nullptr;
    QDateEdit *m_toDate = nullptr;
    QWidget *m_form = nullptr;
    QWidget *m_hostFrame = nullptr;
    QWidget *m_conversationFrame = nullptr;
    std::unique_ptr<VeskStyledChat> m_chat;
    QDateTime m_timeFrom;
    QDateTime m_timeTo;
    QString m_searchPhrase;
    QString m_emoticonProtocol;
    QAction *m_addToContacts = nullptr;
    QList<VeskArchiveBackendConversation> m_conversations;
    // The rows of the list share it; each row knows its place in the listed conversations.
    std::shared_ptr<VeskArchiveListing> m_listing;
    QHash<QTreeWidgetItem *, VeskArchiveBuddy> m_archiveBuddies;
    QHash<QTreeWidgetItem *, VeskBuddyContact> m_rosterBuddies;
    // The name each buddy entry's label was made from, and the font and width it was elided
    // to: a label is made again only when one of them changes.
    QHash<QTreeWidgetItem *, QString> m_buddyLabelNames;
    QFont m_buddyLabelFont;
    int m_buddyLabelWidth = 0;
    QTreeWidgetItem *m_allChats = nullptr;
    QTreeWidgetItem *m_withBuddy = nullptr;
    QTreeWidgetItem *m_withTemporary = nullptr;
    QTreeWidgetItem *m_chats = nullptr;
    QTreeWidgetItem *m_conversationsItem = nullptr;
    QTreeWidgetItem *m_smses = nullptr;
    QActionGroup *m_dateGroup = nullptr;
    QActionGroup *m_modeGroup = nullptr;
    int m_typeFilter = 0;
    QStringList m_recipientsFilter;
    QString m_protocolFilter;
    QString m_ownerFilter;
    QIcon m_chatIcon;
    QIcon m_presenceIcon;
    QLineEdit *m_searchEdit = nullptr;
    // The note over the conversation list after a search that found nothing.
    QLabel *m_nothingFound = nullptr;
    // What the last search asked the archive for.
    VeskArchiveBackendSearchCriteria m_criteria;
};
