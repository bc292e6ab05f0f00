// A message goes once: the chat window's send path through the real GUI plug-in to a
// Gadu-Gadu account on the scripted server, where the acknowledgement may wait and the
// show-image plug-in may hold the report of a linked message and change its text.
#include "vesktest.h"

#include "veskgaduworld.h"

#include "veskchatbrowser.h"
#include "veskchatmanager.h"
#include "veskchatmessage.h"
#include "veskchatwindow.h"
#include "veskchatwindow_p.h"
#include "veskconstrange.h"
#include "veskfield.h"
#include "veskguifixture.h"
#include "veskguiplugin.h"
#include "veskhttpstub.h"
#include "veskplugin.h"
#include "veskpluginlibrary.h"
#include "vesksettingsmanager.h"
#include "veskstyledchat.h"
#include "vesktextedit.h"

#include <QBuffer>
#include <QImage>
#include <QWebElement>
#include <QWebFrame>
#include <QtEndian>

#include <memory>

using namespace gaduworld;

class VeskChatWindowTestAccess
{
public:
    static void type(VeskChatWindow *window, const QString &text) { QTest::keyClicks(window->d->m_input, text); }
    static void enter(VeskChatWindow *window) { QTest::keyClick(window->d->m_input, Qt::Key_Return); }
    static QString input(VeskChatWindow *window) { return window->d->m_input->toPlainText(); }
    // The texts of the lines of one style.
    static QStringList lines(VeskChatWindow *window, VeskChatWindow::TextStyle style)
    {
        QStringList texts;
        for (const VeskChatMessage &line : vesk_constRange(window->d->m_styledChat->getRenderedMessages())) {
            if (line.style == style)
                texts << line.text;
        }
        return texts;
    }
    static VeskChatBrowser *view(VeskChatWindow *window) { return window->d->m_chatBrowser; }
};
using Access = VeskChatWindowTestAccess;

namespace {

const quint32 buddyUin = 5353;

// A chat with a roster contact of a logged-in Gadu-Gadu account, through the real GUI plug-in.
struct Chat
{
    Chat()
        : world(World::GuiMaker(
            [](VeskProfileFixture &profile) { return World::GuiWorld(std::make_shared<VeskGuiFixture>(profile)); }))
    {
        account = world.addAccount();
        world.roster->addContact(account, QString::number(buddyUin), QStringLiteral("Bea"),
                                 world.protocol->createPresenceWithFlag(VeskPresence::Unavailable, QString()),
                                 QStringLiteral("G"), QString(), VeskSubscriptionType());
        if (!world.logIn(account))
            return;
        connection = world.conn();
        window = VeskChatManager::getInstance()->createChatWindow(
            world.roster->getContactById(QString::number(buddyUin), account));
    }

    // The plain texts of the messages the account wrote to the server, in order.
    QStringList sent() const
    {
        QStringList texts;
        for (const QByteArray &payload : vesk_constRange(world.payloads(connection, 0x2d))) {
            const quint32 plainAt = qFromLittleEndian<quint32>(payload.constData() + 12);
            const QByteArray plain = payload.mid(int(plainAt));
            texts << QString::fromUtf8(plain.left(plain.indexOf('\0')));
        }
        return texts;
    }

    QStringList notices() const { return Access::lines(window, VeskChatWindow::InfoMessage); }

    // Logs out: the account sets the status "not available", and once it arrived (after
    // everything the account wrote before) the server closes the connection.
    bool logOut()
    {
        const int statuses = world.payloads(connection, 0x38).size();
        account->setPresence(VeskPresence::Unavailable, QString());
        if (!QTest::qWaitFor([&] { return world.payloads(connection, 0x38).size() > statuses; }, 10000))
            return false;
        world.server.drop(connection);
        return QTest::qWaitFor([&] { return !account->isLoggedIn(); }, 10000);
    }

    World world;
    VeskAccountConnection *account = nullptr;
    int connection = -1;
    VeskChatWindow *window = nullptr;
};

QByteArray png()
{
    QImage image(4, 3, QImage::Format_ARGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace

class TestChatSend : public QObject
{
    Q_OBJECT

private slots:
    void linkedMessageHeldByShowImage();
    void enterTwiceWhileTheAcknowledgementWaits();
    void dropBeforeTheAcknowledgement();
    void sendingShowsOwnLine_data();
    void sendingShowsOwnLine();
};

// The plug-in reports the message with its link turned into the picture: the window still
// knows it for its own.
void TestChatSend::linkedMessageHeldByShowImage()
{
    Chat chat;
    QVERIFY(chat.window);
    VeskPluginLibrary showImage(QStringLiteral(VESK_SHOW_IMAGE_PLUGIN));
    QVERIFY(showImage.load());
    // The stub listens on loopback.
    QVERIFY(showImage.plugin()->setPluginPref(QStringLiteral("local_links"), VeskArg(true), false));
    VeskHttpStub http;
    QVERIFY(http.listen());
    http.queue(QStringLiteral("/a.png"), VeskHttpStub::Answer::ok(png(), "image/png"));
    const QString text = QStringLiteral("look ") + http.url(QStringLiteral("/a.png")).toString();
    const QStringList noticesBefore = chat.notices();

    Access::type(chat.window, text);
    Access::enter(chat.window);
    QCOMPARE(Access::input(chat.window), QString());
    QTRY_COMPARE_WITH_TIMEOUT(Access::lines(chat.window, VeskChatWindow::MyMessage).size(), 1, 10000);
    QVERIFY(Access::lines(chat.window, VeskChatWindow::MyMessage).constFirst().contains(QLatin1String("<image")));
    QCOMPARE(http.requestCount(), 1);
    QCOMPARE(Access::input(chat.window), QString());

    // Enter on the empty input sends nothing; the logout finds nothing unsent.
    Access::enter(chat.window);
    QVERIFY(chat.logOut());
    QCOMPARE(chat.sent(), QStringList {text});
    QCOMPARE(Access::input(chat.window), QString());
    QCOMPARE(chat.notices(), noticesBefore);
}

// A second press while the server has not confirmed the first message sends only what was
// typed since.
void TestChatSend::enterTwiceWhileTheAcknowledgementWaits()
{
    Chat chat;
    QVERIFY(chat.window);
    chat.world.server.setHoldAcks(true);
    const QStringList noticesBefore = chat.notices();

    Access::type(chat.window, QStringLiteral("hi"));
    Access::enter(chat.window);
    QTRY_COMPARE_WITH_TIMEOUT(chat.sent().size(), 1, 10000);
    QCOMPARE(Access::input(chat.window), QString());
    Access::enter(chat.window);
    Access::type(chat.window, QStringLiteral("more"));
    Access::enter(chat.window);
    QTRY_VERIFY_WITH_TIMEOUT(chat.sent().size() >= 2, 10000);
    QCOMPARE(chat.sent(), (QStringList {"hi", "more"}));
    QCOMPARE(Access::input(chat.window), QString());
    QVERIFY(Access::lines(chat.window, VeskChatWindow::MyMessage).isEmpty());

    chat.world.server.releaseAcks();
    QTRY_COMPARE_WITH_TIMEOUT(Access::lines(chat.window, VeskChatWindow::MyMessage), (QStringList {"hi", "more"}),
                              10000);
    QVERIFY(chat.logOut());
    QCOMPARE(chat.sent().size(), 2);
    QCOMPARE(Access::input(chat.window), QString());
    QCOMPARE(chat.notices(), noticesBefore);
}

// The connection goes before the server confirmed the message: its text comes back into the
// input, ahead of what was typed since, and the window says so once.
void TestChatSend::dropBeforeTheAcknowledgement()
{
    Chat chat;
    QVERIFY(chat.window);
    chat.world.server.setHoldAcks(true);
    const QStringList noticesBefore = chat.notices();

    Access::type(chat.window, QStringLiteral("hi"));
    Access::enter(chat.window);
    QTRY_COMPARE_WITH_TIMEOUT(chat.sent().size(), 1, 10000);
    Access::type(chat.window, QStringLiteral("and more"));
    chat.world.server.drop(chat.connection);
    QTRY_COMPARE_WITH_TIMEOUT(chat.notices().size(), noticesBefore.size() + 1, 10000);
    QVERIFY(chat.notices().constLast().startsWith(QLatin1String("Not connected")));
    QCOMPARE(Access::input(chat.window), QStringLiteral("hi\nand more"));
    QCOMPARE(chat.sent(), QStringList {"hi"});
    // Typing on continues after what was typed.
    Access::type(chat.window, QStringLiteral("!"));
    QCOMPARE(Access::input(chat.window), QStringLiteral("hi\nand more!"));
}

void TestChatSend::sendingShowsOwnLine_data()
{
    QTest::addColumn<bool>("follow");
    QTest::addColumn<QString>("find");
    QTest::addColumn<bool>("whileWaiting");
    QTest::newRow("scrolled up") << true << QString() << false;
    QTest::newRow("scrolled up while the server confirms") << true << QString() << true;
    QTest::newRow("after a find") << true << QStringLiteral("line 3 ") << false;
    QTest::newRow("scrolled up, not followed") << false << QString() << false;
}

// With "auto_scroll_on_send" on, the user's own line comes into sight when the server
// confirms it, wherever the user had scrolled to or found a word, before sending or while the
// confirmation waited; off, the view stays.
void TestChatSend::sendingShowsOwnLine()
{
    QFETCH(bool, follow);
    QFETCH(QString, find);
    QFETCH(bool, whileWaiting);
    Chat chat;
    QVERIFY(chat.window);
    VeskSettingsManager::getInstance()->writeGlobalSetting(
        VeskField::checkBox(QString(), QStringLiteral("auto_scroll_on_send"), follow));
    chat.window->reload();
    VeskChatBrowser *view = Access::view(chat.window);
    chat.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(view->window()));
    QWebFrame *frame = view->page()->mainFrame();
    // Fewer than the view keeps.
    for (int i = 0; i < 45; ++i)
        chat.window->appendText(QStringLiteral("line %1 from Bea").arg(i), VeskChatWindow::BuddyMessage, QString(),
                                true);
    QTRY_VERIFY(frame->scrollBarMaximum(Qt::Vertical) > view->height());
    // A user scrolls a view that has painted its lines and followed them to the newest.
    QTRY_COMPARE(frame->scrollBarValue(Qt::Vertical), frame->scrollBarMaximum(Qt::Vertical));
    // The innermost element holding the text, and whether the view shows all of it.
    const auto inSight = [view, frame](const QString &text) {
        QRect line;
        for (const QWebElement &element : vesk_constRange(frame->findAllElements(QStringLiteral("*")).toList())) {
            if (element.toPlainText().contains(text))
                line = element.geometry();
        }
        return !line.isEmpty() && QRect(frame->scrollPosition(), view->page()->viewportSize()).contains(line);
    };
    const auto moveAway = [&] {
        if (find.isEmpty()) {
            frame->setScrollBarValue(Qt::Vertical, 0);
        } else {
            QVERIFY(view->findText(find));
            QVERIFY(!view->selectedText().isEmpty());
        }
        QTRY_VERIFY(inSight(QStringLiteral("line 3 from")));
    };
    if (!whileWaiting)
        moveAway();
    const int position = frame->scrollBarValue(Qt::Vertical);

    // The server confirms a moment later; the view repaints meanwhile.
    chat.world.server.setHoldAcks(true);
    Access::type(chat.window, QStringLiteral("my own line"));
    Access::enter(chat.window);
    QTRY_COMPARE_WITH_TIMEOUT(chat.sent().size(), 1, 10000);
    view->repaint();
    if (whileWaiting)
        moveAway();
    chat.world.server.releaseAcks();
    QTRY_COMPARE_WITH_TIMEOUT(Access::lines(chat.window, VeskChatWindow::MyMessage),
                              QStringList {QStringLiteral("my own line")}, 10000);
    if (follow) {
        QTRY_VERIFY(inSight(QStringLiteral("my own line")));
    } else {
        view->repaint();
        QCoreApplication::processEvents();
        QCOMPARE(frame->scrollBarValue(Qt::Vertical), position);
        QVERIFY(!inSight(QStringLiteral("my own line")));
    }
}

VESK_TEST_MAIN(TestChatSend)
#include "tst_chatsend.moc"
