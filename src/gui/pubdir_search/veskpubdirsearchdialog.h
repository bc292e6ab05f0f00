#pragma once

#include "vesk_gui_pubdir_search_export.h"

#include "veskarg.h"
#include "veskbuddy.h"
#include "veskcallout.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QTreeWidget;
class QWidget;
class VeskAccountConnection;
class VeskFieldWidget;
class VeskProtocol;

// The window in which the user searches the networks' public directories: one page per
// protocol that offers directory search, with the user's logged-in accounts of it and the
// protocol's search forms, one result list per protocol with paging, and adding or
// chatting with a person found. Made once at start-up; it lives until the end of the
// process, and closing its window only hides it. The searches themselves are the
// protocols'; their answers come in through showSearchResults.
class VESK_GUI_PUBDIR_SEARCH_EXPORT VeskPubdirSearchDialog : public QObject
{
    Q_OBJECT

public:
    static VeskPubdirSearchDialog *getInstance();
    ~VeskPubdirSearchDialog() override;

    // Looks up the buddy's own directory entry and shows the window.
    void searchForBuddy(const VeskBuddy &buddy);

public slots:
    void readProtocolAccounts(QString name);
    void removeProtocolAccounts(QString name);
    void addAccount(VeskAccountConnection *account);
    void removeAccount(VeskAccountConnection *account);
    // The arguments of "pubdir_search_result_received": Account, Int (unused), FieldList
    // (the rows one after another, each starting with its "id" field), Bool (more pages).
    void showSearchResults(QList<VeskArg> args);

protected slots:
    void clearSearchForm();
    void searchPubdir(int page);
    void searchPubdir();
    void nextPage();
    void previousPage();
    void updateButtons(int index);
    void selectionChanged();
    void addSelectedContact();
    void show();
    void switchAdvanced();
    void startSimpleSearch();

protected:
    VeskPubdirSearchDialog();
    bool eventFilter(QObject *watched, QEvent *event) override;
    void setupGui();
    void connectReturnPressed(QWidget *form);

private:
    struct Page
    {
        QWidget *page = nullptr;
        QComboBox *accounts = nullptr;
        VeskFieldWidget *basicForm = nullptr;
        // Null when the protocol has no advanced search fields.
        VeskFieldWidget *advancedForm = nullptr;
        QGroupBox *advancedBox = nullptr;
        QTreeWidget *results = nullptr;
        QLineEdit *userId = nullptr;
    };

    // Pages are keyed by the protocol name in lower case, as the plug-in manager finds them.
    static QString key(const QString &protocolName);
    Page *pageAt(int index);
    QString protocolNameAt(int index) const;
    int protocolIndex(const QString &protocolName) const;
    // The account chosen on the page when the account manager reports it enabled; else null.
    VeskAccountConnection *chosenAccount(const Page &page, const QString &protocolName) const;
    void informNoResult(const QString &text);
    // Gives each column of the list the width its texts need within the list's width, the
    // window grown for them first when growWindow, within the screen; what still lacks room
    // the columns share in proportion. The list never scrolls sideways.
    void fitColumns(QTreeWidget *list, bool growWindow);
    // Shows the window with the notice above its forms; with none, the window says only
    // what keeps it from searching at all.
    void showWindow(const QString &notice);
    void updateNotice();
    // Opens the chat with the person: their roster entry's, else a new temporary contact's.
    void startChat(VeskAccountConnection *account, const QString &id);

    QWidget *m_window = nullptr;
    // Why the window cannot search for what it was opened for, or at all.
    QLabel *m_notice = nullptr;
    QString m_buddyNotice;
    QComboBox *m_protocolBox = nullptr;
    QStackedWidget *m_optionsStack = nullptr;
    QStackedWidget *m_resultsStack = nullptr;
    QHash<QString, Page> m_pages;
    QHash<QString, QHash<QString, int>> m_columns;
    int m_page = 0;
    QPushButton *m_clearButton = nullptr;
    QPushButton *m_searchButton = nullptr;
    QPushButton *m_nextButton = nullptr;
    QPushButton *m_previousButton = nullptr;
    QPushButton *m_addButton = nullptr;
    QPushButton *m_startChatButton = nullptr;
    QWidget *m_advancedFrame = nullptr;
    QPushButton *m_advancedButton = nullptr;
    QLineEdit *m_simpleInput = nullptr;
    bool m_advanced = false;
    bool m_searchPending = false;
    // The account the pending request went to: its answer alone is shown.
    VeskAccountConnection *m_pendingAccount = nullptr;
    // A new account made where a deleted one was is not the one asked.
    VeskLifeWatch m_pendingAlive;

    static VeskPubdirSearchDialog *instance;
};
