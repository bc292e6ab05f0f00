/*
 * GUI tests of the archive window's conversation view and its removal actions. Each test gets a
 * fresh ArchiveWorld and scripted message-box answers in init. cleanup tears the world down, then
 * fails if any box came up that no test had queued, or if a window instance survived. Tests store
 * conversations through the archive manager and open the window with all chats selected. They then
 * inspect the window through ArchiveWindowProbe and the renderer's page variables through
 * ChatVariables. A box is answered by enqueueing a press before the action that raises it, and
 * checked afterwards through the recorded seen list.
 */
#include "vesktest.h"

#include "archiveworld.h"
#include "chatfixture.h"
#include "veskaccountconnection.h"
#include "veskarchiveconversation.h"
#include "veskarchivemanager.h"
#include "veskbuddyfunctions.h"
#include "veskcataloguewatch.h"
#include "veskchatbrowser.h"
#include "veskconstrange.h"
#include "veskdisplaytext.h"
#include "veskfield.h"
#include "veskscriptedmodals.h"
#include "vesksettingsmanager.h"
#include "veskstyledchat.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QSignalSpy>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrlQuery>
#include <QWebElement>
#include <QWebFrame>

#include <ctime>
#include <memory>

using Type = VeskArchiveBackendConversation::Type;

namespace {

// The renderer's page variables, read through members it shares with its kind.
class ChatVariables : public VeskStyledChat
{
public:
    // `&ChatVariables::buddyId` names the base class's member, so `->*` reads it from any
    // VeskStyledChat without a ChatVariables object ever being made.
    static QString otherId(const VeskStyledChat *chat) { return chat->*(&ChatVariables::buddyId); }
    static QString otherName(const VeskStyledChat *chat) { return chat->*(&ChatVariables::buddyName); }
    static QString ownName(const VeskStyledChat *chat) { return chat->*(&ChatVariables::myName); }
    static QString ownAvatar(const VeskStyledChat *chat) { return chat->*(&ChatVariables::myAvatar); }
    static int lastStyleOf(const VeskStyledChat *chat) { return chat->*(&ChatVariables::lastStyle); }
    static QStringList participants(const VeskStyledChat *chat)
    {
        // Sorted so comparisons don't depend on the container's key order.
        QStringList ids = (chat->*(&ChatVariables::buddies)).keys();
        ids.sort();
        return ids;
    }
};

} // namespace

class tst_ArchiveView : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void twoRecipients();
    void singleContactWithdrawsAdding();
    void removedAccount();
    void ownNameAsInTheChat_data();
    void ownNameAsInTheChat();
    void entryStyles_data();
    void entryStyles();
    void emoticonsOff();
    void phraseSelected();
    void markupShownAsText();
    void hugeMessageShownShortened();
    void everyShortenedMessageCopiesWhole();
    void shortenedTwinsCopyTheirOwn();
    void listEntriesWholeBesideDateFields();
    void detachAndDock();
    void closingWhileDetached();
    void removeSelected();
    void removeAllDisplayed();
    void removeWholeArchive();
    void removeNothingSelected();
    void declining();
    void addToContacts();

private:
    ArchiveWindowProbe open();
    // 1 March 2026 at hour:00 local, nine days before the world's clock; t() is noon.
    QDateTime t(int hour = 12) const { return ArchiveWorld::local(2026, 3, 1, hour, 0); }
    int archived() const;
    // One conversation with "ann" of these received messages, a second apart from t().
    void receivedFromAnn(const QStringList &texts) const;
    std::unique_ptr<ArchiveWorld> m_world;
    std::unique_ptr<VeskScriptedModals> m_modals;
};

void tst_ArchiveView::initTestCase()
{
    // A POSIX zone two hours east of UTC, so t() at 12:00 local is stored as 10:00 UTC, and the
    // world's 00:30 on 10 March is 22:30 on 9 March UTC; tzset makes the C library reread it.
    qputenv("TZ", "XST-2");
    tzset();
}

void tst_ArchiveView::init()
{
    m_world = std::make_unique<ArchiveWorld>();
    m_modals = std::make_unique<VeskScriptedModals>();
}

void tst_ArchiveView::cleanup()
{
    // The world goes first, so any box raised while its window closes is counted below.
    m_world.reset();
    QCOMPARE(m_modals->unexpected, 0);
    m_modals.reset();
    // Checked after the world's teardown, which ran the window's deferred deletion.
    QVERIFY(!VeskArchiveWindow::instance);
}

ArchiveWindowProbe tst_ArchiveView::open()
{
    VeskArchiveWindow::getInstance()->openArchive();
    ArchiveWindowProbe p(VeskArchiveWindow::instance);
    // Selecting the all-chats entry lists every stored conversation, whatever its buddy.
    p.buddies()->setCurrentItem(p.allChats());
    return p;
}

int tst_ArchiveView::archived() const
{
    VeskArchiveBackendSearchCriteria all;
    // Default criteria filter nothing, so this counts every stored conversation.
    return VeskArchiveManager::getInstance()->searchForConversations(all, false).size();
}

void tst_ArchiveView::receivedFromAnn(const QStringList &texts) const
{
    // Each entry is i seconds after the start, so texts keep their order in the view.
    const QDateTime start = t().toUTC();
    VeskArchiveConversation *record = VeskArchiveManager::getInstance()->startConversation(
        {QStringLiteral("ann")}, QStringLiteral("me@host"), QStringLiteral("Test"), Type::Chat, start, QString());
    for (int i = 0; i < texts.size(); ++i)
        record->addEntry(VeskArchiveBackendConversationEntry::Received, QStringLiteral("ann"), texts.at(i),
                         start.addSecs(i), QString());
    record->finishConversation();
    delete record;
}

void tst_ArchiveView::twoRecipients()
{
    // Only ann is a contact, so carl keeps the add-to-contacts action available.
    m_world->contact(m_world->me, QStringLiteral("ann"), QStringLiteral("Ann"));
    // No entries: rendering would move the renderer's current speaker.
    m_world->conversation({QStringLiteral("ann"), QStringLiteral("carl")}, t(), Type::Chat, QStringLiteral("me@host"),
                          QStringLiteral("Test"), QString(), QString());
    ArchiveWindowProbe p = open();
    QCOMPARE(p.nameLabel()->text(), QStringLiteral("ann, carl"));
    QVERIFY(p.idLabel()->isHidden());
    // Both are participants, but the single other speaker ends on the last recipient.
    QCOMPARE(ChatVariables::otherId(p.chat()), QStringLiteral("carl"));
    QCOMPARE(ChatVariables::otherName(p.chat()), QStringLiteral("carl"));
    QCOMPARE(ChatVariables::participants(p.chat()), (QStringList {"ann", "carl"}));
    QVERIFY(p.results()->actions().contains(p.addAction()));
}

void tst_ArchiveView::singleContactWithdrawsAdding()
{
    m_world->contact(m_world->me, QStringLiteral("ann"), QStringLiteral("Ann"));
    m_world->conversation({QStringLiteral("ann")}, t(10));
    m_world->conversation({QStringLiteral("carl")}, t(11));
    ArchiveWindowProbe p = open();
    // Rows of non-contacts show the id, and a contact's row shows its display name, so carl is
    // found as "carl" and ann as "Ann".
    p.results()->setCurrentItem(p.results()->findItems(QStringLiteral("carl"), Qt::MatchExactly).value(0));
    QVERIFY(p.results()->actions().contains(p.addAction()));
    p.results()->setCurrentItem(p.results()->findItems(QStringLiteral("Ann"), Qt::MatchExactly).value(0));
    QVERIFY(!p.results()->actions().contains(p.addAction()));
    QCOMPARE(ChatVariables::otherName(p.chat()), QStringLiteral("Ann"));
}

void tst_ArchiveView::removedAccount()
{
    // An owner that matches no account: own name falls back to the address and the renderer gets
    // no own avatar, yet the label still shows a pixmap.
    m_world->conversation({QStringLiteral("ann")}, t(), Type::Chat, QStringLiteral("gone@host"));
    ArchiveWindowProbe p = open();
    QCOMPARE(ChatVariables::participants(p.chat()), QStringList {"ann"});
    QCOMPARE(ChatVariables::ownName(p.chat()), QStringLiteral("gone@host"));
    QCOMPARE(ChatVariables::ownAvatar(p.chat()), QString());
    QVERIFY(!p.avatarLabel()->pixmap(Qt::ReturnByValue).isNull());

    VeskSettingsManager::getInstance()->writeGlobalSetting(
        VeskField::lineEdit(QString(), QStringLiteral("chat_nick"), QStringLiteral("Me myself"), 32767));
    // Searching again re-renders, picking up the nick written just above.
    p.search();
    QCOMPARE(ChatVariables::ownName(p.chat()), QStringLiteral("Me myself"));
}

void tst_ArchiveView::ownNameAsInTheChat_data()
{
    QTest::addColumn<QString>("alias");
    QTest::addColumn<QString>("nick");
    QTest::addColumn<QString>("shown");
    // The alias equals the address, so the part before "@" is shown; the next row shows the same
    // holds regardless of case.
    QTest::newRow("alias is the address") << "me@host" << QString() << "me";
    QTest::newRow("alias is the address, other case") << "Me@Host" << QString() << "me";
    QTest::newRow("alias of its own") << "Ally" << QString() << "Ally";
    QTest::newRow("chat nick first") << "Ally" << "Me myself" << "Me myself";
}

// The user's own lines are headed with the name the chat window gives them for the account.
void tst_ArchiveView::ownNameAsInTheChat()
{
    QFETCH(QString, alias);
    QFETCH(QString, nick);
    QFETCH(QString, shown);
    // Set before opening so the window reads them when it renders.
    m_world->me->setAlias(alias);
    VeskSettingsManager::getInstance()->writeGlobalSetting(
        VeskField::lineEdit(QString(), QStringLiteral("chat_nick"), nick, 32767));
    m_world->conversation({QStringLiteral("ann")}, t());
    ArchiveWindowProbe p = open();
    QCOMPARE(ChatVariables::ownName(p.chat()), shown);
}

void tst_ArchiveView::entryStyles_data()
{
    QTest::addColumn<int>("entryType");
    QTest::addColumn<int>("style");
    QTest::newRow("received") << 0 << 1;
    QTest::newRow("sent") << 1 << 2;
    QTest::newRow("presence") << 4 << 4;
    // Type 7 gets the same style as the presence row.
    QTest::newRow("type 7") << 7 << 4;
}

void tst_ArchiveView::entryStyles()
{
    QFETCH(int, entryType);
    QFETCH(int, style);
    VeskArchiveManager *archive = VeskArchiveManager::getInstance();
    VeskArchiveConversation *record = archive->startConversation(
        {QStringLiteral("ann")}, QStringLiteral("me@host"), QStringLiteral("Test"), Type::Chat, t().toUTC(), QString());
    record->addEntry(VeskArchiveBackendConversationEntry::Type(entryType), QStringLiteral("ann"),
                     QStringLiteral("went away"), t().toUTC(), QString());
    record->finishConversation();
    delete record;
    ArchiveWindowProbe p = open();
    QCOMPARE(ChatVariables::lastStyleOf(p.chat()), style);
    // QTRY_VERIFY keeps processing events until the text turns up in the page or it times out.
    QTRY_VERIFY(p.browser()->page()->mainFrame()->toPlainText().contains(QStringLiteral("went away")));
}

void tst_ArchiveView::emoticonsOff()
{
    // Different protocols, so each conversation's emoticon set can be told apart by protocol name.
    m_world->conversation({QStringLiteral("ann")}, t(10), Type::Chat, QStringLiteral("me@host"),
                          QStringLiteral("ProtoA"));
    m_world->conversation({QStringLiteral("bea")}, t(11), Type::Chat, QStringLiteral("me@host"),
                          QStringLiteral("ProtoB"));
    VeskSettingsManager::getInstance()->writeGlobalSetting(
        VeskField::checkBox(QString(), QStringLiteral("archive_show_emoticons"), false));
    ArchiveWindowProbe p = open();
    QCOMPARE(p.results()->topLevelItemCount(), 2);
    p.results()->setCurrentItem(p.results()->topLevelItem(1));
    QVERIFY(!StyleProbe::hasPattern(QStringLiteral("ProtoA")));
    QVERIFY(!StyleProbe::hasPattern(QStringLiteral("ProtoB")));

    VeskSettingsManager::getInstance()->writeGlobalSetting(
        VeskField::checkBox(QString(), QStringLiteral("archive_show_emoticons"), true));
    // Setting the current item to the one already current would change nothing, so moving away and
    // back makes row 1 render again under the new setting.
    p.results()->setCurrentItem(p.results()->topLevelItem(0));
    p.results()->setCurrentItem(p.results()->topLevelItem(1));
    // Row order isn't fixed by the test, so the protocol expected is picked from the selected
    // row's name.
    QVERIFY(StyleProbe::hasPattern(p.results()->topLevelItem(1)->text(0) == "ann" ? QStringLiteral("ProtoA")
                                                                                  : QStringLiteral("ProtoB")));
}

void tst_ArchiveView::phraseSelected()
{
    m_world->conversation({QStringLiteral("ann")}, t(), Type::Chat, QStringLiteral("me@host"), QStringLiteral("Test"),
                          QString(), QStringLiteral("well Hello there"));
    ArchiveWindowProbe p = open();
    // Lower case finds "Hello", and the page selects the match in its stored case.
    p.searchEdit()->setText(QStringLiteral("hello"));
    p.search();
    QCOMPARE(p.results()->topLevelItemCount(), 1);
    QTRY_VERIFY(p.browser()->page()->mainFrame()->toPlainText().contains(QStringLiteral("well Hello")));
    QTRY_COMPARE(p.browser()->selectedText(), QStringLiteral("Hello"));
}

void tst_ArchiveView::markupShownAsText()
{
    // Used as both recipient and text; the label must show it as plain text and the page must hold
    // the literal characters without making an element from them.
    const QString markup = QStringLiteral("<img src=x>");
    m_world->conversation({markup}, t(), Type::Chat, QStringLiteral("gone@host"), QStringLiteral("Test"), QString(),
                          markup);
    ArchiveWindowProbe p = open();
    QCOMPARE(p.nameLabel()->text(), markup);
    QCOMPARE(p.nameLabel()->textFormat(), Qt::PlainText);
    QWebFrame *frame = p.browser()->page()->mainFrame();
    QTRY_VERIFY(frame->toPlainText().contains(markup));
    QCOMPARE(frame->findAllElements(QStringLiteral("img[src=x]")).count(), 0);
}

void tst_ArchiveView::hugeMessageShownShortened()
{
    // 3 * 1024 * 1024 = 3,145,728 'x' characters between the two phrases.
    const QString text = QStringLiteral("first words ") + QString(3 * 1024 * 1024, QLatin1Char('x'))
        + QStringLiteral(" last words");
    m_world->conversation({QStringLiteral("ann")}, t(), Type::Chat, QStringLiteral("me@host"), QStringLiteral("Test"),
                          QString(), text);
    ArchiveWindowProbe p = open();
    // Upper case still finds the lower-case end of the message.
    p.searchEdit()->setText(QStringLiteral("LAST WORDS"));
    p.search();
    // Found by the words at its end, though only its start is shown.
    QCOMPARE(p.results()->topLevelItemCount(), 1);
    QWebFrame *frame = p.browser()->page()->mainFrame();
    QTRY_VERIFY(frame->toPlainText().contains(VeskDisplayText::shortenedNotice(text)));
    QVERIFY(frame->toPlainText().contains(QStringLiteral("first words")));
    QVERIFY(!frame->toPlainText().contains(QStringLiteral("last words")));
    // Allows the shown part plus 1000 characters for everything else on the page.
    QVERIFY(frame->toPlainText().size() < VeskDisplayText::ViewLimit + 1000);

    // The archive keeps it whole, and the link under it copies it whole.
    const QList<VeskArchiveBackendConversation> found =
        VeskArchiveManager::getInstance()->searchForConversations(VeskArchiveBackendSearchCriteria(), true);
    QCOMPARE(found.size(), 1);
    QCOMPARE(found.constFirst().getEntries().constFirst()->getMessage(), text);
    const QWebElement link = frame->findFirstElement(QStringLiteral("span.shortened a"));
    QCOMPARE(link.toPlainText(), VeskDisplayText::copyWholeLabel());
    QApplication::clipboard()->clear();
    // Emitting the signal stands for the click; the clipboard was cleared first so stale text
    // can't satisfy the comparison.
    emit p.browser()->linkClicked(QUrl(link.attribute(QStringLiteral("href"))));
    QCOMPARE(QApplication::clipboard()->text(), text);
}

// More huge messages than the view keeps whole: each link still copies its message whole,
// the older ones read back from the archive; one the archive no longer holds is said so.
void tst_ArchiveView::everyShortenedMessageCopiesWhole()
{
    QStringList texts;
    // Alike in length and start: only the whole text tells them apart.
    for (int i = 0; i < 20; ++i)
        texts << QString(VeskDisplayText::ViewLimit + 100, QLatin1Char('x')) + QString::number(10 + i);
    receivedFromAnn(texts);

    ArchiveWindowProbe p = open();
    QWebFrame *frame = p.browser()->page()->mainFrame();
    // Waits until all 20 links have been rendered.
    QTRY_COMPARE(frame->findAllElements(QStringLiteral("span.shortened a")).count(), 20);
    const QWebElementCollection links = frame->findAllElements(QStringLiteral("span.shortened a"));
    const auto click = [&](int i) {
        QApplication::clipboard()->clear();
        emit p.browser()->linkClicked(QUrl(links.at(i).attribute(QStringLiteral("href"))));
        return QApplication::clipboard()->text();
    };
    QCOMPARE(click(0), texts.at(0));
    QCOMPARE(click(3), texts.at(3));
    QCOMPARE(click(19), texts.at(19));

    // With the archive emptied, the first link can't be read back and raises one box.
    VeskArchiveManager::getInstance()->removeAll();
    m_modals->enqueue(VeskScriptedModals::press(QMessageBox::Ok));
    QCOMPARE(click(0), QString());
    QCOMPARE(m_modals->seen.size(), 1);
    QCOMPARE(m_modals->seen.first().title, VeskDisplayText::copyWholeLabel());
    QVERIFY2(m_modals->seen.first().text.contains(QLatin1String("archive")), qPrintable(m_modals->seen.first().text));
    // The archive is empty, so this text must come from the view's own copy.
    QCOMPARE(click(19), texts.at(19));
}

// Two shortened messages of one length that a 32-bit string hash cannot tell apart ("Aa" and
// "BB" hash alike): read back from the archive, each link copies its own text, and a link
// dated far from the message finds nothing.
void tst_ArchiveView::shortenedTwinsCopyTheirOwn()
{
    const QString base(VeskDisplayText::ViewLimit + 100, QLatin1Char('x'));
    // Equal length and equal hash, so only a full comparison tells them apart.
    const QString first = QString(base).replace(5000, 2, QStringLiteral("Aa"));
    const QString second = QString(base).replace(5000, 2, QStringLiteral("BB"));
    QVERIFY(first != second);
    QCOMPARE(qHash(first), qHash(second));
    receivedFromAnn({first, second});

    ArchiveWindowProbe p = open();
    QWebFrame *frame = p.browser()->page()->mainFrame();
    QTRY_COMPARE(frame->findAllElements(QStringLiteral("span.shortened a")).count(), 2);
    const QWebElementCollection links = frame->findAllElements(QStringLiteral("span.shortened a"));
    // With the view's whole texts dropped, both clicks below must read back from the archive.
    p.browser()->forgetWholeTexts();
    const auto click = [&](const QUrl &link) {
        QApplication::clipboard()->clear();
        emit p.browser()->linkClicked(link);
        return QApplication::clipboard()->text();
    };
    const QUrl secondLink(links.at(1).attribute(QStringLiteral("href")));
    QVERIFY(click(secondLink) == second);
    QVERIFY(click(QUrl(links.at(0).attribute(QStringLiteral("href")))) == first);

    QUrl dayLater = secondLink;
    QUrlQuery query(dayLater);
    // The link carries its message time in the "at" query item; a zero or missing value would make
    // the shift below meaningless.
    const qint64 at = query.queryItemValue(QStringLiteral("at")).toLongLong();
    QVERIFY(at > 0);
    query.removeQueryItem(QStringLiteral("at"));
    // Adds 86,400,000, a day in milliseconds.
    query.addQueryItem(QStringLiteral("at"), QString::number(at + 24 * 3600 * 1000));
    dayLater.setQuery(query);
    m_modals->enqueue(VeskScriptedModals::press(QMessageBox::Ok));
    // Nothing is copied, and one box is shown instead.
    QVERIFY(click(dayLater).isEmpty());
    QCOMPARE(m_modals->seen.size(), 1);
}

// In Polish, with "Between" showing both date fields, the buddy list's own entries are shown
// whole, in a window that fits a 1280x800 screen.
void tst_ArchiveView::listEntriesWholeBesideDateFields()
{
    const VeskPolishCatalogue polish;
    // Checked so the test can't pass on the shorter English texts.
    QVERIFY(polish.isLoaded());
    ArchiveWindowProbe p = open();
    p.chooseDate(7);
    QVERIFY(QTest::qWaitForWindowExposed(p.form()));
    // Runs pending layout requests so the sizes read below are final.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QVERIFY2(p.form()->width() <= 1280 && p.form()->height() <= 800,
             qPrintable(QStringLiteral("%1x%2").arg(p.form()->width()).arg(p.form()->height())));
    QTreeWidget *list = p.buddies();
    const QAbstractItemModel *model = list->model();
    // The all-chats entry's index is the parent for its children's indexes below.
    const QModelIndex all = model->index(list->indexOfTopLevelItem(p.allChats()), 0);
    QList<QPair<QTreeWidgetItem *, QModelIndex>> entries;
    for (QTreeWidgetItem *item : {p.allChats(), p.withBuddy(), p.withTemporary()})
        entries.append({item, model->index(list->indexOfTopLevelItem(item), 0)});
    for (QTreeWidgetItem *item : {p.conversations(), p.chats(), p.smses()})
        entries.append({item, model->index(p.allChats()->indexOfChild(item), 0, all)});
    for (const auto &entry : qAsConst(entries)) {
        const QRect rect = list->visualItemRect(entry.first);
        // The visible width is clipped at the viewport: a rect from 10 to 209 in a 150 px viewport
        // gives min(209, 149) - 10 + 1 = 140 px.
        const int shown = qMin(rect.right(), list->viewport()->width() - 1) - rect.left() + 1;
        const int needed = static_cast<QAbstractItemView *>(list)->sizeHintForIndex(entry.second).width();
        QVERIFY2(shown >= needed,
                 qPrintable(QStringLiteral("\"%1\": %2 px of %3").arg(entry.first->text(0)).arg(shown).arg(needed)));
    }
}

void tst_ArchiveView::detachAndDock()
{
    m_world->conversation({QStringLiteral("ann"), QStringLiteral("bob")}, t());
    ArchiveWindowProbe p = open();
    QTreeWidgetItem *row = p.results()->topLevelItem(0);
    // Double-clicking a row detaches the conversation frame into its own window and hides the host
    // frame.
    emit p.results()->itemDoubleClicked(row, 0);
    QWidget *frame = p.conversationFrame();
    QVERIFY(frame->isWindow());
    QVERIFY(frame->isVisible());
    QCOMPARE(frame->windowTitle(), QStringLiteral("conversation with ann, bob"));
    QVERIFY(p.hostFrame()->isHidden());

    // Closing the detached window docks the frame back into the host frame's layout.
    frame->close();
    QVERIFY(!frame->isWindow());
    QCOMPARE(frame->parentWidget(), p.hostFrame());
    QVERIFY(!p.hostFrame()->isHidden());
    QVERIFY(p.hostFrame()->layout()->indexOf(frame) >= 0);
}

void tst_ArchiveView::closingWhileDetached()
{
    m_world->conversation({QStringLiteral("ann")}, t());
    ArchiveWindowProbe p = open();
    emit p.results()->itemDoubleClicked(p.results()->topLevelItem(0), 0);
    // A QPointer nulls itself when the frame is deleted along with the window.
    QPointer<QWidget> frame(p.conversationFrame());
    closeArchiveWindow();
    QVERIFY(!frame);
    // No top-level widget may stay visible after the window closes.
    for (QWidget *widget : vesk_constRange(QApplication::topLevelWidgets()))
        QVERIFY2(!widget->isVisible(), qPrintable(widget->objectName()));
}

// The removal questions read in Polish.
void tst_ArchiveView::removeSelected()
{
    const VeskPolishCatalogue polish;
    QVERIFY(polish.isLoaded());
    // Five conversations, u8 to u12, one an hour.
    for (int hour = 8; hour < 13; ++hour)
        m_world->conversation({QStringLiteral("u%1").arg(hour)}, t(hour));
    ArchiveWindowProbe p = open();
    QCOMPARE(p.results()->topLevelItemCount(), 5);
    QStringList removed;
    // Names are recorded instead of assuming any row order.
    for (int i : {0, 2, 4}) {
        p.results()->topLevelItem(i)->setSelected(true);
        removed << p.results()->topLevelItem(i)->text(0);
    }
    m_modals->enqueue(VeskScriptedModals::press(QMessageBox::Yes));
    // The window must be active and focused for the Delete key to reach it.
    QApplication::setActiveWindow(p.form());
    p.form()->setFocus();
    QTest::keyClick(p.form(), Qt::Key_Delete);
    QCOMPARE(m_modals->seen.size(), 1);
    QCOMPARE(m_modals->seen.at(0).title, QStringLiteral("Usuwanie zaznaczonych rozmów"));
    QCOMPARE(m_modals->seen.at(0).text, QStringLiteral("Czy chcesz usunąć zaznaczone rozmowy?"));
    const QStringList left = p.rows();
    QCOMPARE(left.size(), 2);
    for (const QString &name : qAsConst(removed))
        QVERIFY(!left.contains(name));
    // Two of the five remain in the archive, too.
    QCOMPARE(archived(), 2);
}

void tst_ArchiveView::removeAllDisplayed()
{
    const VeskPolishCatalogue polish;
    QVERIFY(polish.isLoaded());
    // Two conversations with ann on the world's current day (00:10 and 00:20), one on 1 March, and
    // one with bea.
    const QDateTime today = ArchiveWorld::local(2026, 3, 10, 0, 10);
    m_world->conversation({QStringLiteral("ann")}, today);
    m_world->conversation({QStringLiteral("ann")}, today.addSecs(600));
    m_world->conversation({QStringLiteral("ann")}, t());
    m_world->conversation({QStringLiteral("bea")}, today);
    ArchiveWindowProbe p = open();
    // ann is no contact, so she is listed under temporary buddies.
    p.buddies()->setCurrentItem(p.child(p.withTemporary(), QStringLiteral("ann")));
    p.chooseDate(1);
    // With this date filter only ann's two conversations of 10 March are listed.
    QCOMPARE(p.results()->topLevelItemCount(), 2);
    m_modals->enqueue(VeskScriptedModals::press(QMessageBox::Yes));
    auto *button = p.form()->findChild<QToolButton *>(QStringLiteral("History_DeleteButton"));
    button->menu()->actions().at(1)->trigger();
    QCOMPARE(m_modals->seen.size(), 1);
    QCOMPARE(m_modals->seen.at(0).title, QStringLiteral("Usuwanie wszystkich wyświetlonych rozmów"));
    QCOMPARE(m_modals->seen.at(0).text, QStringLiteral("Czy chcesz usunąć wszystkie wyświetlone rozmowy?"));
    QCOMPARE(p.results()->topLevelItemCount(), 0);
    // ann's 1 March conversation and bea's one stay in the archive.
    QCOMPARE(archived(), 2);
    // The buddy list is as it was.
    QVERIFY(p.child(p.withTemporary(), QStringLiteral("ann")));
}

void tst_ArchiveView::removeWholeArchive()
{
    const VeskPolishCatalogue polish;
    QVERIFY(polish.isLoaded());
    m_world->conversation({QStringLiteral("ann")}, t());
    // A conference and another account's chat: the whole-archive removal must take every type and
    // owner.
    m_world->conversation({QStringLiteral("room")}, t(), Type::Conference);
    m_world->conversation({QStringLiteral("bea")}, t(), Type::Chat, QStringLiteral("alt@host"));
    ArchiveWindowProbe p = open();
    m_modals->enqueue(VeskScriptedModals::press(QMessageBox::Yes));
    auto *button = p.form()->findChild<QToolButton *>(QStringLiteral("History_DeleteButton"));
    button->menu()->actions().at(2)->trigger();
    QCOMPARE(m_modals->seen.value(0).title, QStringLiteral("Usuwanie całego archiwum"));
    QCOMPARE(m_modals->seen.value(0).text, QStringLiteral("Czy chcesz usunąć całe archiwum?"));
    QCOMPARE(archived(), 0);
    QCOMPARE(p.results()->topLevelItemCount(), 0);
}

void tst_ArchiveView::removeNothingSelected()
{
    m_world->conversation({QStringLiteral("ann")}, t());
    ArchiveWindowProbe p = open();
    p.results()->clearSelection();
    // The list is emptied so no row can be selected; the question is still asked.
    p.results()->clear();
    m_modals->enqueue(VeskScriptedModals::press(QMessageBox::Yes));
    auto *button = p.form()->findChild<QToolButton *>(QStringLiteral("History_DeleteButton"));
    button->menu()->actions().at(0)->trigger();
    QCOMPARE(m_modals->seen.size(), 1);
    QCOMPARE(archived(), 1);
    // Searched again.
    QCOMPARE(p.results()->topLevelItemCount(), 1);
}

void tst_ArchiveView::declining()
{
    m_world->conversation({QStringLiteral("ann")}, t());
    ArchiveWindowProbe p = open();
    auto *button = p.form()->findChild<QToolButton *>(QStringLiteral("History_DeleteButton"));
    // Declining the displayed and whole-archive removals keeps the archive and leaves the emptied
    // list as it is.
    for (int entry : {1, 2}) {
        p.results()->clear();
        m_modals->enqueue(VeskScriptedModals::press(QMessageBox::No));
        button->menu()->actions().at(entry)->trigger();
        QCOMPARE(archived(), 1);
        QCOMPARE(p.results()->topLevelItemCount(), 0);
    }
    QCOMPARE(m_modals->seen.size(), 2);
}

void tst_ArchiveView::addToContacts()
{
    ArchiveWorld &w = *m_world;
    w.conversation({QStringLiteral("ann"), QStringLiteral("bob")}, t(10));
    w.conversation({QStringLiteral("carl")}, t(11), Type::Chat, QStringLiteral("alt@host"));
    w.conversation({QStringLiteral("dora")}, t(12), Type::Chat, QStringLiteral("gone@host"));
    ArchiveWindowProbe p = open();
    QCOMPARE(p.results()->topLevelItemCount(), 3);
    for (int i = 0; i < 3; ++i)
        p.results()->topLevelItem(i)->setSelected(true);
    // One action adds the senders of every selected row, each to the account that owned the
    // conversation.
    p.addAction()->trigger();

    const VeskBuddyContact ann(w.roster->getContactById(QStringLiteral("ann"), w.me));
    QVERIFY(ann.isValid());
    QCOMPARE(ann.getDisplay(), QStringLiteral("ann"));
    QCOMPARE(ann.getPresence().getFlag(), VeskPresence::Unavailable);
    QCOMPARE(buddyParent(ann).getType(), VeskBuddy::Group);
    // Only the first recipient of a conversation is added.
    QVERIFY(!w.roster->getContactById(QStringLiteral("bob"), w.me).isValid());
    QVERIFY(VeskBuddyContact(w.roster->getContactById(QStringLiteral("carl"), w.alt)).isValid());
    QVERIFY(!w.roster->getContactById(QStringLiteral("carl"), w.me).isValid());

    // The buddy list changes only when the window is opened again.
    QVERIFY(p.child(p.withTemporary(), QStringLiteral("carl")));
    // Opening the window again rebuilds the buddy list, moving carl under the contacts.
    VeskArchiveWindow::getInstance()->openArchive();
    QVERIFY(!p.child(p.withTemporary(), QStringLiteral("carl")));
    QVERIFY(p.child(p.withBuddy(), QStringLiteral("carl")));
}

VESK_TEST_MAIN(tst_ArchiveView)
#include "tst_archiveview.moc"
