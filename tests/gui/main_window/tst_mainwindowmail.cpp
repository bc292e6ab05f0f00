/*
 * Tests the main window's mail features: new-mail notices and their marks on status buttons and
 * the tray icon, the web view that takes the roster's place, the mail button and commands,
 * composing, link routing, and attachment downloads shown in the transfers window. init points
 * "download_dir" at a temporary folder and hooks the test protocol, so each "launchMail" call is
 * recorded as "uid text" in m_launches, which most checks compare against. VeskHttpStub and the
 * local SlowAttachment server feed the view and the downloads. StopRecorder listens for the end of
 * each transfer. writeFailure runs the test binary again as a child process with a file size
 * limit.
 */
#include "mainwindowcase.h"
#include "veskmainwindowloader.h"
#include "veskaccountconnection.h"
#include "veskaccountmanager.h"
#include "veskbuddycontact.h"
#include "veskconstrange.h"
#include "veskfaketray.h"
#include "veskfield.h"
#include "veskguifixture.h"
#include "veskhttpstub.h"
#include "veskmainsearchwidget.h"
#include "veskmainwindowprivate.h"
#include "vesknotificationmodule.h"
#include "veskpluginmanager.h"
#include "veskpluginmanager_p.h"
#include "veskroster.h"
#include "veskrosterindex.h"
#include "veskrosterview.h"
#include "veskscriptedmodals.h"
#include "vesksettingsmanager.h"
#include "vesksettingsmanager_p.h"
#include "vesksettingsmanagerwindow.h"
#include "veskstubmainwindow.h"
#include "vesktestaccounts.h"
#include "vesktimescale.h"
#include "vesktransfersmanager.h"
#include "vesktrayicon.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QFileDialog>
#include <QNetworkAccessManager>
#include <QNetworkCookieJar>
#include <QProcess>
#include <QScreen>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeView>
#include <QWebFrame>
#include <QWebPage>
#include <QWebView>
#include <QtTest>

#include <csignal>
#include <memory>
#include <sys/resource.h>

using Answer = VeskHttpStub::Answer;

namespace {

VeskSettingsManagerPrivate *settings()
{
    return VeskSettingsManagerPrivate::getInstance();
}

void writeCheck(const QString &key, bool on)
{
    settings()->writeGlobalSetting(VeskField::checkBox(QString(), key, on));
}

void writeChoice(const QString &key, const QString &id)
{
    // Stores a combo box whose only item and current value are id, so any id can be saved,
    // including one that names no account.
    settings()->writeGlobalSetting(VeskField::comboBox(QString(), key, {id}, {}, id));
}

int readInt(const QString &key)
{
    // Reads a stored integer setting, such as a saved window width.
    return settings()->readGlobalSetting(VeskField::spinBox(QString(), key, 100000, -100000, -1)).getIntValue();
}

QString themeIcon(const QString &name)
{
    // Builds the path of a file in the current theme's icons folder and adds a slash if the folder
    // lacks one. For example, "/t" with "small_mail.png" gives "/t/icons/small_mail.png".
    QString dir = VeskSettingsManager::getInstance()->getCurrentThemeDir();
    if (!dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    return dir + QStringLiteral("icons/") + name;
}

bool showsPicture(const QIcon &icon, const QString &path)
{
    // A picture that cannot be loaded gives false, so a missing theme file never counts as a
    // match.
    const QImage expected(path);
    if (expected.isNull())
        return false;
    // Draws the icon at the picture's size and compares pixel by pixel after converting it to the
    // picture's format.
    return icon.pixmap(expected.size()).toImage().convertToFormat(expected.format()) == expected;
}

// Stands for the desktop: takes the links the window hands out.
class LinkCatcher : public QObject
{
    Q_OBJECT

public:
    LinkCatcher()
    {
        // Takes every listed scheme, so QDesktopServices::openUrl with any of them lands in open()
        // instead of reaching the desktop.
        for (const char *scheme : schemes)
            QDesktopServices::setUrlHandler(QLatin1String(scheme), this, "open");
    }
    ~LinkCatcher() override
    {
        // Gives the schemes back, so later slots get the normal handling.
        for (const char *scheme : schemes)
            QDesktopServices::unsetUrlHandler(QLatin1String(scheme));
    }
    // Every URL handed to the desktop, in order.
    QList<QUrl> opened;

public slots:
    void open(const QUrl &url) { opened << url; }

private:
    // Includes schemes the view must not pass on, so any such hand-off would show up in opened.
    static constexpr const char *schemes[] = {"http", "https", "file", "vesk", "settingspanel", "javascript", "x-odd"};
};

// An attachment server that sends its headers and the first part of the body, then holds
// the rest until told.
class SlowAttachment : public QObject
{
public:
    SlowAttachment(const QByteArray &disposition, const QByteArray &body, int firstPart)
        : m_disposition(disposition)
        , m_body(body)
        , m_firstPart(firstPart)
    {
        // Listens on any free local port, which url() reads back.
        m_server.listen(QHostAddress::LocalHost);
        QObject::connect(&m_server, &QTcpServer::newConnection, this, [this] {
            QTcpSocket *socket = m_server.nextPendingConnection();
            m_sockets << socket;
            QObject::connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
                // The request is collected until the blank line that ends the headers. m_answered
                // stops a later readyRead from answering a second time.
                m_request += socket->readAll();
                if (!m_request.contains("\r\n\r\n") || m_answered)
                    return;
                m_answered = true;
                // Content-Length gives the full body size but only the first part is sent, so the
                // client sees a download that is still running.
                socket->write("HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(m_body.size())
                              + "\r\nContent-Disposition: " + m_disposition + "\r\nConnection: close\r\n\r\n");
                socket->write(m_body.left(m_firstPart));
            });
        });
    }
    // The query carries "cmd=getpart", which marks an attachment link on any host, as links()
    // shows.
    QUrl url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/?cmd=getpart&p=1").arg(m_server.serverPort())); }
    QByteArray request() const { return m_request; }
    void finish()
    {
        // Sends each connection the rest of the body and closes it. The client then completes,
        // unless the download was already stopped.
        for (QTcpSocket *socket : qAsConst(m_sockets)) {
            socket->write(m_body.mid(m_firstPart));
            socket->disconnectFromHost();
        }
    }

private:
    QTcpServer m_server;
    QList<QTcpSocket *> m_sockets;
    QByteArray m_disposition;
    QByteArray m_body;
    int m_firstPart;
    // Everything received on any connection.
    QByteArray m_request;
    bool m_answered = false;
};

// The ends of transfers the transfers window announces: titles and ids in order.
class StopRecorder : public QObject
{
public:
    StopRecorder()
    {
        // Argument 1 of transferStopped is the title, such as "File received" or "Transfer
        // aborted". Titles and ids are kept in the order the transfers ended.
        connect(VeskTransfersManager::getInstance(), &VeskTransfersManager::transferStopped, this,
                [this](QList<VeskArg> args, QString id) {
                    titles << args.value(1).toString();
                    ids << id;
                });
    }
    int size() const { return titles.size(); }
    QStringList titles;
    QStringList ids;
};

// An attachment link of the stub: its root with the query.
QUrl getpart(const VeskHttpStub &stub, const QString &query)
{
    return QUrl(stub.url(QStringLiteral("/")).toString() + QLatin1Char('?') + query);
}

} // namespace

// Test slots for the mail features. init and cleanup wrap each one, and m_launches and the
// download folder are shared through the protocol hook.
class TestMainWindowMail : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void noticesMarkAndLaunch();
    void viewOpensAndCloses();
    void viewAddresses();
    void mailButtonAndCommands();
    void composeAccount_data();
    void composeAccount();
    void contactMail();
    void links();
    void viewKeys();
    void downloadNames_data();
    void downloadNames();
    void downloadRunsAndStops();
    void cancelledDialog();
    void writeFailure();
    void writeFailureChild();

private:
    VeskMainWindowPrivate *load();
    // A "VeskNet" account, logged in when asked.
    VeskAccountConnection *account(const QString &uid, bool loggedIn = true);
    // A link clicked in the mail view.
    void click(const QUrl &url) { QVERIFY(QMetaObject::invokeMethod(m_window, "linkClicked", Q_ARG(QUrl, url))); }
    // What the protocol was asked: "uid text" for every launchMail.
    QStringList launches() const { return m_launches; }
    void openInbox(VeskHttpStub &stub, VeskAccountConnection *account);
    void serveInbox(VeskHttpStub &stub);
    // The row of the transfers window that shows this file name: its progress column.
    static QString transferText(const QString &fileName);

    std::unique_ptr<VeskGuiFixture> m_world;
    std::unique_ptr<VeskScriptedModals> m_modals;
    // Handed to endMainWindowCase in cleanup, which receives the window.
    VeskMainWindowPrivate *m_window = nullptr;
    // One "uid text" entry for each launchMail call, cleared in init.
    QStringList m_launches;
    // One folder for the whole run, so slots that save files remove them again.
    QTemporaryDir m_downloads;
};

void TestMainWindowMail::init()
{
    beginMainWindowCase(m_world, m_modals);
    m_window = nullptr;
    m_launches.clear();
    // Every slot saves into the temporary folder.
    settings()->writeGlobalSetting(
        VeskField::dirEdit(QString(), QStringLiteral("download_dir"), m_downloads.path(), QString()));
    VeskTestAccounts &accounts = m_world->accounts(QStringLiteral("VeskNet"));
    // The hook sees every protocol call but keeps only "launchMail " calls. mid(11) drops that
    // 11-character prefix, so "launchMail _logout_" from me@vesk becomes "me@vesk _logout_", and
    // an empty text becomes "me@vesk ".
    accounts.protocol().reaction = [this](const QString &call, VeskAccountConnection *connection) {
        if (call.startsWith(QLatin1String("launchMail ")))
            m_launches << connection->getUid() + QLatin1Char(' ') + call.mid(11);
    };
}

void TestMainWindowMail::cleanup()
{
    // Slots such as contactMail may leave a settings window behind.
    delete VeskSettingsManagerWindow::instance;
    endMainWindowCase(m_window, m_world, m_modals);
}

VeskMainWindowPrivate *TestMainWindowMail::load()
{
    m_window = loadMainWindow(*m_world);
    return m_window;
}

VeskAccountConnection *TestMainWindowMail::account(const QString &uid, bool loggedIn)
{
    VeskTestAccounts &accounts = m_world->accounts(QStringLiteral("VeskNet"));
    VeskAccountConnection *made = accounts.add(uid);
    // The protocol's login announcement makes the account count as logged in.
    if (loggedIn)
        accounts.protocol().accountLoggedIn(made);
    return made;
}

void TestMainWindowMail::serveInbox(VeskHttpStub &stub)
{
    // The inbox page has a relative link to msg1 and an absolute link to /elsewhere on
    // "localhost". links() expects the first to load in the view and the second to go to the
    // desktop.
    const QByteArray other = "http://localhost:" + QByteArray::number(stub.port()) + "/elsewhere";
    stub.queue(QStringLiteral("/mail/inbox"),
               Answer::ok("<html><body><p id=\"t\">Inbox of the stub</p>"
                          "<a id=\"same\" href=\"/mail/msg1\">same</a>"
                          "<a id=\"other\" href=\""
                              + other + "\">other</a></body></html>",
                          "text/html"));
    stub.queue(QStringLiteral("/mail/msg1"), Answer::ok("<html><body>message one</body></html>", "text/html"));
    stub.queue(QStringLiteral("/mail/logout"), Answer::ok("bye", "text/html"));
}

void TestMainWindowMail::openInbox(VeskHttpStub &stub, VeskAccountConnection *account)
{
    // The cookie string includes a path attribute, and viewOpensAndCloses checks that only
    // "ssid=S1" is sent. The view must exist as soon as openMail returns.
    m_window->openMail(account, stub.url(QStringLiteral("/mail/inbox")).toString(), "ssid=S1; path=/");
    QVERIFY(m_window->mailView());
    QSignalSpy finished(m_window->mailView(), &QWebView::loadFinished);
    // Waits up to 10 seconds for the page to finish loading.
    QVERIFY(finished.wait(10000));
}

QString TestMainWindowMail::transferText(const QString &fileName)
{
    QWidget *window = nullptr;
    // The last top-level widget named "Transfers" wins.
    for (QWidget *widget : vesk_constRange(QApplication::topLevelWidgets())) {
        if (widget->objectName() == QLatin1String("Transfers"))
            window = widget;
    }
    auto *view = window ? window->findChild<QTreeView *>(QStringLiteral("Transfers_TransfersView")) : nullptr;
    auto *model = view ? qobject_cast<QStandardItemModel *>(view->model()) : nullptr;
    // "<no list>" and "<no row>" tell a missing window apart from a missing row.
    if (!model)
        return QStringLiteral("<no list>");
    // Columns: peer, file name, size, progress.
    for (int row = 0; row < model->rowCount(); ++row) {
        // Returns the progress text of the first row whose file name matches.
        if (model->item(row, 1)->text() == fileName)
            return model->item(row, 3)->text();
    }
    return QStringLiteral("<no row>");
}

// Notices set the mail mark of the presence icons and wait for a click on the icon, which
// launches the newest address.
void TestMainWindowMail::noticesMarkAndLaunch()
{
    VeskAccountConnection *one = account(QStringLiteral("one@vesk"));
    VeskAccountConnection *two = account(QStringLiteral("two@vesk"));
    QVERIFY(load());
    // Reload first, so the status buttons match the two accounts.
    m_window->reload();
    m_window->newMail(one, QStringLiteral("http://mail.example/old"));
    // A second notice for the same account replaces the first, so only the newest address is kept.
    m_window->newMail(one, QStringLiteral("http://mail.example/new"));
    QCOMPARE(m_window->newMails().value(one), QStringLiteral("http://mail.example/new"));

    // Per-account buttons: only the first shows the mail icon.
    QList<QToolButton *> shown;
    for (QToolButton *button :
         vesk_constRange(m_window->findChildren<QToolButton *>(QStringLiteral("MainWindow_StatusButton")))) {
        if (!button->isHidden())
            shown << button;
    }
    // There is one visible button per account. Only one's button carries the mail picture.
    QCOMPARE(shown.size(), 2);
    int marked = 0;
    for (QToolButton *button : qAsConst(shown))
        marked += showsPicture(button->icon(), themeIcon(QStringLiteral("small_mail.png"))) ? 1 : 0;
    QCOMPARE(marked, 1);

    // Without "show_mail_status" no icon shows the mark.
    writeCheck(QStringLiteral("show_mail_status"), false);
    m_window->reload();
    for (QToolButton *button : qAsConst(shown))
        QVERIFY(!showsPicture(button->icon(), themeIcon(QStringLiteral("small_mail.png"))));
    writeCheck(QStringLiteral("show_mail_status"), true);

    // The shared tray icon shows it while any notice waits; a click launches every notice.
    writeCheck(QStringLiteral("tray_unified_presence"), true);
    m_window->newMail(two, QStringLiteral("http://mail.example/two"));
    m_window->reload();
    VeskTrayIcon *tray = VeskNotificationModule::getInstance()->getTrayIcon();
    QVERIFY(tray && tray->isVisible());
    QVERIFY(showsPicture(tray->icon(), themeIcon(QStringLiteral("small_mail.png"))));
    // Cuts the tray's connections to the fixture's main window, so only the remaining connections
    // answer the trigger below.
    QObject::disconnect(tray, nullptr, m_world->mainWindow, nullptr);
    QVERIFY(m_world->tray->activate(QSystemTrayIcon::Trigger));
    // One click launches both waiting notices and clears them, and the tray loses its mark.
    QTRY_COMPARE(launches().size(), 2);
    QVERIFY(launches().contains(QStringLiteral("one@vesk http://mail.example/new")));
    QVERIFY(launches().contains(QStringLiteral("two@vesk http://mail.example/two")));
    QVERIFY(m_window->newMails().isEmpty());
    QVERIFY(!showsPicture(tray->icon(), themeIcon(QStringLiteral("small_mail.png"))));

    // A per-account button launches only its own account's notice, then offers its menu.
    writeCheck(QStringLiteral("tray_unified_presence"), false);
    m_window->reload();
    m_window->newMail(one, QStringLiteral("http://mail.example/3"));
    m_window->newMail(two, QStringLiteral("http://mail.example/4"));
    QToolButton *twoButton = nullptr;
    for (QToolButton *button :
         vesk_constRange(m_window->findChildren<QToolButton *>(QStringLiteral("MainWindow_StatusButton")))) {
        // Both accounts have a notice, so both buttons carry the mark. The loop keeps the last
        // marked one, and the checks below accept either account.
        if (!button->isHidden() && showsPicture(button->icon(), themeIcon(QStringLiteral("small_mail.png"))))
            twoButton = button;
    }
    QVERIFY(twoButton);
    // Any menus the button opens after launching are dismissed by the script.
    m_modals->enqueueMenu(VeskScriptedModals::dismiss());
    m_modals->enqueueMenu(VeskScriptedModals::dismiss());
    twoButton->click();
    QTRY_COMPARE(launches().size(), 3);
    // Only the clicked button's account was launched, so the other notice still waits.
    QCOMPARE(m_window->newMails().size(), 1);
    const QString launched = launches().constLast();
    QVERIFY(launched == QStringLiteral("one@vesk http://mail.example/3")
            || launched == QStringLiteral("two@vesk http://mail.example/4"));
    // The launched account is the one whose notice is gone.
    QVERIFY(!m_window->newMails().contains(launched.startsWith(QLatin1String("one")) ? one : two));

    // An account gone since its notice launches nothing and marks nothing.
    m_window->newMail(one, QStringLiteral("http://mail.example/5"));
    // The notice for one stays stored, but its account is disabled along with two.
    m_world->accounts(QStringLiteral("VeskNet")).disable(one);
    m_world->accounts(QStringLiteral("VeskNet")).disable(two);
    writeCheck(QStringLiteral("tray_unified_presence"), true);
    m_window->reload();
    QVERIFY(!showsPicture(VeskNotificationModule::getInstance()->getTrayIcon()->icon(),
                          themeIcon(QStringLiteral("small_mail.png"))));
    const int before = launches().size();
    // Called through the meta-object by name, as the tray's signal would call it.
    QMetaObject::invokeMethod(m_window, "systrayActivated",
                              Q_ARG(QSystemTrayIcon::ActivationReason, QSystemTrayIcon::Trigger));
    QCOMPARE(launches().size(), before);
}

// The view takes the roster's place at the mail size, near the right edge, carries the
// login cookie, and gives everything back when it closes.
void TestMainWindowMail::viewOpensAndCloses()
{
    VeskHttpStub stub;
    QVERIFY(stub.listen());
    serveInbox(stub);
    VeskAccountConnection *me = account(QStringLiteral("me@vesk"));
    QVERIFY(load());
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    // The window is placed 300 pixels from the right edge of the available area, 290 wide, so
    // widening it would run off the screen.
    const int available = QGuiApplication::primaryScreen()->availableGeometry().width();
    m_window->resize(290, 400);
    m_window->move(available - 300, 40);
    QTRY_COMPARE(m_window->pos(), QPoint(available - 300, 40));
    const QRect roster(m_window->pos(), m_window->size());
    auto *button = m_window->findChild<QToolButton *>(QStringLiteral("MainWindow_EmailButton"));
    auto *action = m_window->findChild<QAction *>(QStringLiteral("MainWindow_ActionVeskOpenEmail"));
    QVERIFY(button && action);
    // The icon's cache key lets the test check later that the very same icon comes back.
    const qint64 ownIcon = button->icon().cacheKey();
    m_window->newMail(me, QStringLiteral("http://mail.example/m"));

    // With one logged-in account, opening launches an empty address for it ("me@vesk ") and
    // records it as the mail account.
    m_window->openEmailDialog(true);
    QCOMPARE(launches(), QStringList {QStringLiteral("me@vesk ")});
    QCOMPARE(m_window->mailAccount(), me);
    openInbox(stub, me);
    QWebView *view = m_window->mailView();
    QVERIFY(view->page()->mainFrame()->toPlainText().contains(QStringLiteral("Inbox of the stub")));
    const QList<VeskHttpStub::Request> requests = stub.requests();
    QCOMPARE(requests.last().path, QStringLiteral("/mail/inbox"));
    // The path attribute of the cookie string is not sent, only "ssid=S1".
    QCOMPARE(requests.last().header("Cookie"), QByteArray("ssid=S1"));
    // Opening the view clears the account's notice.
    QVERIFY(m_window->newMails().isEmpty());
    QVERIFY(VeskRosterView::instance->isHidden());
    QCOMPARE(m_window->width(), 650);
    QCOMPARE(m_window->height(), 400);
    // The window grows to 650 and moves left so it ends at the available right edge. With a width
    // of 1920, x goes from 1620 to 1270.
    QCOMPARE(m_window->x(), available - 650);
    QVERIFY(button->isChecked());
    QCOMPARE(button->text(), QStringLiteral("Roster"));
    QVERIFY(action->text().startsWith(QStringLiteral("Roster")));
    QVERIFY(showsPicture(button->icon(), themeIcon(QStringLiteral("roster.png"))));
    // Plugins and Java are off, and the page's own open-link entries are hidden.
    QVERIFY(!view->page()->settings()->testAttribute(QWebSettings::PluginsEnabled));
    QVERIFY(!view->page()->settings()->testAttribute(QWebSettings::JavaEnabled));
    QVERIFY(!view->page()->action(QWebPage::OpenLink)->isVisible());
    QVERIFY(!view->page()->action(QWebPage::OpenLinkInNewWindow)->isVisible());
    // While the view is open the stored roster width stays the roster's.
    m_window->writeSettings();
    // Saving while the view is open stores the roster's width of 290, not the mail width.
    QCOMPARE(readInt(QStringLiteral("geometry/width")), roster.width());

    // The menu entry closes it: one logout, the roster back at its place, the mail size kept.
    m_window->resize(700, 450);
    QTRY_COMPARE(m_window->width(), 700);
    action->trigger();
    QVERIFY(!m_window->mailView());
    // Closing sends exactly one logout through launchMail.
    QCOMPARE(launches().count(QStringLiteral("me@vesk _logout_")), 1);
    QVERIFY(!button->isChecked());
    QCOMPARE(button->text(), QStringLiteral("Mail"));
    QVERIFY(action->text().startsWith(QStringLiteral("Mail")));
    // The button gets back the exact icon it had before.
    QCOMPARE(button->icon().cacheKey(), ownIcon);
    QVERIFY(!VeskRosterView::instance->isHidden());
    // The window returns to the roster's saved place and size.
    QTRY_COMPARE(QRect(m_window->pos(), m_window->size()), roster);
    // The mail view's last size, 700 by 450, is stored for the next opening.
    QCOMPARE(readInt(QStringLiteral("mail_view_geometry/width")), 700);
    QCOMPARE(readInt(QStringLiteral("mail_view_geometry/height")), 450);

    // Opened again at the kept size; closed after its account went: no logout.
    openInbox(stub, me);
    QCOMPARE(m_window->width(), 700);
    // The account is disabled before closing, so the close sends no second logout.
    m_world->accounts(QStringLiteral("VeskNet")).disable(me);
    m_window->openEmailDialog(false);
    QVERIFY(!m_window->mailView());
    QCOMPARE(launches().count(QStringLiteral("me@vesk _logout_")), 1);
}

// A second address reuses the view; an empty one only takes the mail mark; an address that
// is no web link shows nothing; clear() closes the view.
void TestMainWindowMail::viewAddresses()
{
    VeskHttpStub stub;
    QVERIFY(stub.listen());
    serveInbox(stub);
    VeskAccountConnection *me = account(QStringLiteral("me@vesk"));
    QVERIFY(load());
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));

    m_window->newMail(me, QStringLiteral("http://mail.example/m"));
    const QSize before = m_window->size();
    // An empty address clears the notice but opens no view and leaves the size alone.
    m_window->openMail(me, QString(), QByteArray());
    QVERIFY(m_window->newMails().isEmpty());
    QVERIFY(!m_window->mailView());
    QCOMPARE(m_window->size(), before);

    // file: and javascript: addresses open no view.
    m_window->openMail(me, QStringLiteral("file:///etc/passwd"), "ssid=S1");
    QVERIFY(!m_window->mailView());
    m_window->openMail(me, QStringLiteral("javascript:alert(1)"), QByteArray());
    QVERIFY(!m_window->mailView());

    openInbox(stub, me);
    // The QPointer turns null when the view is deleted, which the last check waits for.
    QPointer<QWebView> view = m_window->mailView();
    m_window->resize(660, 420);
    QTRY_COMPARE(m_window->width(), 660);
    // A second address loads in the same view and keeps the width the user set.
    m_window->openMail(me, stub.url(QStringLiteral("/mail/msg1")).toString(), "ssid=OTHER");
    QCOMPARE(m_window->mailView(), view.data());
    QSignalSpy finished(view.data(), &QWebView::loadFinished);
    QVERIFY(finished.wait(10000));
    QVERIFY(view->page()->mainFrame()->toPlainText().contains(QStringLiteral("message one")));
    QCOMPARE(m_window->width(), 660);

    // The profile's unload closes the view and forgets the account.
    m_window->clear();
    QVERIFY(!m_window->mailView());
    QVERIFY(!m_window->mailAccount());
    auto *button = m_window->findChild<QToolButton *>(QStringLiteral("MainWindow_EmailButton"));
    QVERIFY(!button->isChecked());
    // The view may be deleted after an event cycle, so QTRY polls.
    QTRY_VERIFY(!view);
}

// The mail button, its menu entry and Ctrl+P launch web mail of the one logged-in account,
// or offer the accounts when there are several; Ctrl+L composes to the current contact.
void TestMainWindowMail::mailButtonAndCommands()
{
    QVERIFY(load());
    auto *button = m_window->findChild<QToolButton *>(QStringLiteral("MainWindow_EmailButton"));
    QVERIFY(button && button->isCheckable());
    // No logged-in account: the button is off and the command does nothing.
    account(QStringLiteral("off@vesk"), false);
    // The window rechecks the accounts. With none logged in, the button is disabled.
    m_window->accountPresenceChanged(nullptr);
    QVERIFY(!button->isEnabled());
    m_window->openEmailDialog(true);
    QVERIFY(launches().isEmpty());

    VeskAccountConnection *one = account(QStringLiteral("one@vesk"));
    m_window->accountPresenceChanged(one);
    QVERIFY(button->isEnabled());
    // With one logged-in account, a click launches it directly, with no menu.
    button->click();
    QCOMPARE(launches(), QStringList {QStringLiteral("one@vesk ")});
    QCOMPARE(m_window->mailAccount(), one);

    m_window->findChild<QAction *>(QStringLiteral("MainWindow_ActionVeskOpenEmail"))->trigger();
    QCOMPARE(launches().size(), 2);

    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    QApplication::setActiveWindow(m_window);
    QVERIFY(QTest::qWaitForWindowActive(m_window));
    // Ctrl+P only fires in the active window, so the window is shown and activated first.
    QTest::keyClick(m_window, Qt::Key_P, Qt::ControlModifier);
    QCOMPARE(launches().size(), 3);

    // Two accounts: a menu of their uids in the accounts' order; the choice is launched.
    VeskAccountConnection *two = account(QStringLiteral("two@vesk"));
    // The script picks "two@vesk" from the accounts menu.
    m_modals->enqueueMenu(VeskScriptedModals::pick({QStringLiteral("two@vesk")}));
    // Unchecked before the click, so the click starts from the closed state.
    button->setChecked(false);
    button->click();
    QCOMPARE(m_modals->seenMenus.size(), 1);
    QStringList uids;
    // The expected menu texts are the uids of the logged-in VeskNet accounts, in the manager's
    // order.
    for (VeskAccountConnection *each :
         vesk_constRange(VeskAccountManager::getInstance()->getLoggedInAccountsForProtocol(QStringLiteral("VeskNet"))))
        uids << each->getUid();
    QCOMPARE(uids.size(), 2);
    QCOMPARE(m_modals->seenMenus.last().texts, uids);
    QCOMPARE(launches().constLast(), QStringLiteral("two@vesk "));
    QCOMPARE(m_window->mailAccount(), two);
    QVERIFY(!button->isChecked());
    // The script met no dialog or menu that it had not queued.
    QCOMPARE(m_modals->unexpected, 0);
}

void TestMainWindowMail::composeAccount_data()
{
    // Each row gives the "mail_assign" choice, the "proto_assign_VeskNet" choice (empty leaves it
    // unwritten), whether "a@vesk" is logged in, and the uid expected to compose, with empty
    // meaning none.
    QTest::addColumn<QString>("mailAssign");
    QTest::addColumn<QString>("protoAssign");
    QTest::addColumn<bool>("loggedIn");
    QTest::addColumn<QString>("expected");
    // "b@vesk" exists but is not logged in; "a@vesk" is logged in when asked.
    QTest::newRow("mail choice, not logged in") << "b@vesk"
                                                << "" << true << "b@vesk";
    // If the mail choice is "disabled", the protocol choice decides.
    QTest::newRow("mail disabled, protocol choice") << "disabled"
                                                    << "b@vesk" << true << "b@vesk";
    // If neither choice names a known account, the first logged-in account is used.
    QTest::newRow("unknown choices, first logged in") << "nobody@vesk"
                                                      << "disabled" << true << "a@vesk";
    QTest::newRow("nothing usable") << "disabled"
                                    << "disabled" << false << "";
}

void TestMainWindowMail::composeAccount()
{
    QFETCH(QString, mailAssign);
    QFETCH(QString, protoAssign);
    QFETCH(bool, loggedIn);
    QFETCH(QString, expected);
    account(QStringLiteral("a@vesk"), loggedIn);
    account(QStringLiteral("b@vesk"), false);
    writeChoice(QStringLiteral("mail_assign"), mailAssign);
    // An empty value leaves the protocol setting unwritten.
    if (!protoAssign.isEmpty())
        writeChoice(QStringLiteral("proto_assign_VeskNet"), protoAssign);
    QVERIFY(load());
    // Composing launches "uid mailto:..." and records that account.
    m_window->composeMail(QUrl(QStringLiteral("mailto:x@example.com")));
    if (expected.isEmpty()) {
        QVERIFY(launches().isEmpty());
        QVERIFY(!m_window->mailAccount());
    } else {
        QCOMPARE(launches(), QStringList {expected + QStringLiteral(" mailto:x@example.com")});
        QCOMPARE(m_window->mailAccount()->getUid(), expected);
    }
}

// Ctrl+L composes to the first "email" field of the current contact, and only to it.
void TestMainWindowMail::contactMail()
{
    VeskAccountConnection *me = account(QStringLiteral("me@vesk"));
    VeskTestAccounts &accounts = m_world->accounts(QStringLiteral("VeskNet"));
    const VeskPresence offline = accounts.protocol().createPresenceWithFlag(VeskPresence::Unavailable, QString());
    VeskRoster *roster = VeskRoster::getInstance();
    const VeskBuddyContact ann = roster->addContact(me, QStringLiteral("ann@vesk"), QStringLiteral("Ann"), offline,
                                                    QStringLiteral("G"), QString(), VeskSubscriptionType());
    const VeskBuddyContact bob = roster->addContact(me, QStringLiteral("bob@vesk"), QStringLiteral("Bob"), offline,
                                                    QStringLiteral("G"), QString(), VeskSubscriptionType());
    auto email = [](const QString &text) { return VeskField::lineEdit(QString(), QStringLiteral("email"), text, 200); };
    // Ann's first email field holds an address. Bob's first is empty, so Ctrl+L on Bob launches
    // nothing, although his second field holds one.
    roster->updateContact(ann, {email(QStringLiteral("ann@mail.example")), email(QStringLiteral("x@y"))});
    roster->updateContact(bob, {email(QString()), email(QStringLiteral("bob@mail.example"))});
    // With web mail inside the program the window takes "mailto" links from the start.
    settings()->writeGlobalSetting(VeskField::radioButton(QString(), QStringLiteral("internal_mail_program"), true));
    QVERIFY(load());
    // The "mailto" handler is removed on any exit, including a failed check.
    auto unsetHandler = qScopeGuard([] { QDesktopServices::unsetUrlHandler(QStringLiteral("mailto")); });
    // The window took "mailto" links as soon as it loaded, so this link reaches launchMail.
    QDesktopServices::openUrl(QUrl(QStringLiteral("mailto:start@mail.example")));
    QCOMPARE(launches(), QStringList {QStringLiteral("me@vesk mailto:start@mail.example")});
    m_launches.clear();
    // Removed here, so the handler at the end can only come from setMailHandler.
    QDesktopServices::unsetUrlHandler(QStringLiteral("mailto"));
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    QApplication::setActiveWindow(m_window);
    QVERIFY(QTest::qWaitForWindowActive(m_window));
    VeskRosterView *view = VeskRosterView::instance;

    // Ann may reach the model after load, so QTRY polls until her index is valid.
    QTRY_VERIFY(vesk_rosterIndexOf(view->model(), ann).isValid());
    view->setCurrentIndex(vesk_rosterIndexOf(view->model(), ann));
    QTest::keyClick(m_window, Qt::Key_L, Qt::ControlModifier);
    QCOMPARE(launches(), QStringList {QStringLiteral("me@vesk mailto:ann@mail.example")});

    view->setCurrentIndex(vesk_rosterIndexOf(view->model(), bob));
    QTest::keyClick(m_window, Qt::Key_L, Qt::ControlModifier);
    QCOMPARE(launches().size(), 1);

    // The settings window makes the window the handler when the setting is turned on.
    m_window->showSettingsManager();
    QVERIFY(VeskSettingsManagerWindow::instance);
    // The settings window's signal makes the main window take "mailto" links again.
    emit VeskSettingsManagerWindow::instance->setMailHandler();
    QDesktopServices::openUrl(QUrl(QStringLiteral("mailto:z@mail.example")));
    QCOMPARE(launches().constLast(), QStringLiteral("me@vesk mailto:z@mail.example"));
    delete VeskSettingsManagerWindow::instance;
}

// Links of the view: attachments download, the mail host stays in the view, other web and
// mail links go to the desktop, any other scheme goes nowhere.
void TestMainWindowMail::links()
{
    VeskHttpStub stub;
    QVERIFY(stub.listen());
    serveInbox(stub);
    // The stub's root answers any request with a ten-byte attachment.
    stub.respond(QStringLiteral("/"), [](const VeskHttpStub::Request &) {
        return Answer::ok("0123456789", "application/octet-stream")
            .withHeader("Content-Disposition", "attachment; filename=\"ten.bin\"");
    });
    VeskAccountConnection *me = account(QStringLiteral("me@vesk"));
    QVERIFY(load());
    openInbox(stub, me);
    LinkCatcher desktop;
    QWebView *view = m_window->mailView();

    // Clicked in the page: the same host loads in the view.
    QSignalSpy finished(view, &QWebView::loadFinished);
    // A click inside the page on a same-host link loads it in the view, and nothing goes to the
    // desktop.
    view->page()->mainFrame()->evaluateJavaScript(QStringLiteral("document.getElementById('same').click()"));
    QVERIFY(finished.wait(10000));
    QCOMPARE(view->url().path(), QStringLiteral("/mail/msg1"));
    QVERIFY(desktop.opened.isEmpty());

    const QUrl other(QStringLiteral("http://localhost:%1/elsewhere").arg(stub.port()));
    // click() calls the window's linkClicked slot, which is where the view sends links.
    click(other);
    QCOMPARE(desktop.opened, QList<QUrl> {other});
    click(QUrl(QStringLiteral("https://example.org/a")));
    QCOMPARE(desktop.opened.size(), 2);
    const int requests = stub.requestCount();
    for (const char *link : {"file:///etc/passwd", "javascript:alert(1)", "settingspanel://general", "vesk://x",
                             "x-odd:thing", "file:///x/?cmd=getpart"}) {
        click(QUrl(QLatin1String(link)));
    }
    QCOMPARE(desktop.opened.size(), 2);
    QCOMPARE(view->url().path(), QStringLiteral("/mail/msg1"));
    QCOMPARE(stub.requestCount(), requests);

    // An attachment link, on any host, downloads with the mail cookie: status 5, bytes on disk.
    const QString target = m_downloads.filePath(QStringLiteral("ten.bin"));
    // The file dialog is scripted to choose the target path.
    m_modals->enqueue(VeskScriptedModals::choose({target}));
    StopRecorder stopped;
    click(getpart(stub, QStringLiteral("cmd=getpart&uid=7")));
    // A stop signal marks the end of the download. It can take up to 10 seconds.
    QTRY_VERIFY_WITH_TIMEOUT(stopped.size() > 0, 10000);
    QCOMPARE(stopped.titles.last(), QStringLiteral("File received"));
    QFile saved(target);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QCOMPARE(saved.readAll(), QByteArray("0123456789"));
    // The request keeps the link's path and query and carries the mail cookie.
    QCOMPARE(stub.requests().constLast().target, QByteArray("/?cmd=getpart&uid=7"));
    QCOMPARE(stub.requests().constLast().header("Cookie"), QByteArray("ssid=S1"));
    QCOMPARE(transferText(QStringLiteral("ten.bin")), QStringLiteral("completed"));
    QCOMPARE(m_modals->seen.last().title, QStringLiteral("Save file"));
}

// Typing in the view does not start the roster search; the copy key copies its selection.
void TestMainWindowMail::viewKeys()
{
    VeskHttpStub stub;
    QVERIFY(stub.listen());
    serveInbox(stub);
    VeskAccountConnection *me = account(QStringLiteral("me@vesk"));
    QVERIFY(load());
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    openInbox(stub, me);
    // A letter typed while the view is open does not start the roster search.
    QTest::keyClick(m_window, Qt::Key_A);
    QVERIFY(m_window->searchWidget()->text().isEmpty());
    QVERIFY(m_window->searchWidget()->isHidden());

    QWebView *view = m_window->mailView();
    view->page()->triggerAction(QWebPage::SelectAll);
    QVERIFY(!view->selectedText().isEmpty());
    // The clipboard gets a known value first, so the check shows that the key did copy.
    QApplication::clipboard()->setText(QStringLiteral("old"));
    QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier);
    QVERIFY(QApplication::clipboard()->text().contains(QStringLiteral("Inbox of the stub")));

    // Back on the roster, typing searches again.
    m_window->openEmailDialog(false);
    QApplication::setActiveWindow(m_window);
    QVERIFY(QTest::qWaitForWindowActive(m_window));
    VeskRosterView::instance->setFocus(Qt::OtherFocusReason);
    QTRY_VERIFY(VeskRosterView::instance->hasFocus());
    QTest::keyClick(VeskRosterView::instance, Qt::Key_A);
    QCOMPARE(m_window->searchWidget()->text(), QStringLiteral("a"));
}

void TestMainWindowMail::downloadNames_data()
{
    // Columns: the Content-Disposition header, the name chosen in the dialog (empty keeps the
    // suggestion), the name the dialog suggests, and the name saved on disk.
    QTest::addColumn<QByteArray>("disposition");
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("suggested");
    QTest::addColumn<QString>("saved");
    QTest::newRow("quoted") << QByteArray("attachment; filename=\"report.pdf\"") << QString()
                            << QStringLiteral("report.pdf") << QStringLiteral("report.pdf");
    // Kept as chosen, a name without suffix takes the lone full stop of the suffix rule.
    QTest::newRow("path left out") << QByteArray("attachment; filename=\"../x\"") << QString() << QStringLiteral("x")
                                   << QStringLiteral("x.");
    QTest::newRow("backslashes") << QByteArray("attachment; filename=\"..\\\\..\\\\evil.exe\"") << QString()
                                 << QStringLiteral("evil.exe") << QStringLiteral("evil.exe");
    // filename* wins over filename, and its percent-encoded UTF-8 is decoded.
    QTest::newRow("rfc 5987") << QByteArray("attachment; filename*=UTF-8''na%C3%AFve.txt; filename=\"naive.txt\"")
                              << QString() << QStringLiteral("na\u00efve.txt") << QStringLiteral("na\u00efve.txt");
    // A leading full stop is dropped from the suggestion.
    QTest::newRow("hidden name") << QByteArray("attachment; filename=\".bashrc\"") << QString()
                                 << QStringLiteral("bashrc") << QStringLiteral("bashrc.");
    // Without a header the name "attachment" is suggested.
    QTest::newRow("no header") << QByteArray() << QString() << QStringLiteral("attachment")
                               << QStringLiteral("attachment.");
    QTest::newRow("control characters") << QByteArray("attachment; filename=\"a\x01\x1b"
                                                      "b.txt\"")
                                        << QString() << QStringLiteral("ab.txt") << QStringLiteral("ab.txt");
    // A chosen name without suffix takes the suggestion's.
    QTest::newRow("suffix added") << QByteArray("attachment; filename=\"photo.jpg\"") << QStringLiteral("mine")
                                  << QStringLiteral("photo.jpg") << QStringLiteral("mine.jpg");
}

// The suggested name is one plain file name in the download folder, whatever the header says.
void TestMainWindowMail::downloadNames()
{
    QFETCH(QByteArray, disposition);
    QFETCH(QString, chosen);
    QFETCH(QString, suggested);
    QFETCH(QString, saved);
    VeskHttpStub stub;
    QVERIFY(stub.listen());
    serveInbox(stub);
    Answer attachment = Answer::ok("data", "application/octet-stream");
    // The "no header" row sends no Content-Disposition at all.
    if (!disposition.isEmpty())
        attachment.withHeader("Content-Disposition", disposition);
    stub.queue(QStringLiteral("/"), attachment);
    QVERIFY(load());
    openInbox(stub, account(QStringLiteral("me@vesk")));
    const QString downloadDir = VeskSettingsManager::getInstance()->getDownloadDir();
    QCOMPARE(downloadDir, m_downloads.path());
    QString asked;
    // The script records the preselected path as asked. It then keeps that path or selects the
    // chosen name in the download folder. A dialog that is not a file dialog is rejected.
    m_modals->enqueue([&](QDialog *dialog) {
        auto *files = qobject_cast<QFileDialog *>(dialog);
        asked = files ? files->selectedFiles().value(0) : QString();
        if (!files)
            return int(QDialog::Rejected);
        files->selectFile(chosen.isEmpty() ? asked : m_downloads.filePath(chosen));
        return int(QDialog::Accepted);
    });
    StopRecorder stopped;
    click(getpart(stub, QStringLiteral("cmd=getpart&n=1")));
    QTRY_VERIFY_WITH_TIMEOUT(stopped.size() > 0, 10000);
    QCOMPARE(QFileInfo(asked).fileName(), suggested);
    // Comparing the parent of a dummy file makes trailing slashes in downloadDir irrelevant.
    QCOMPARE(QFileInfo(asked).absolutePath(), QFileInfo(downloadDir + QStringLiteral("/x")).absolutePath());
    const QString path = m_downloads.filePath(saved);
    QVERIFY2(QFile::exists(path), qPrintable(path));
    // The folder is shared by every row, so each saved file is removed.
    QFile::remove(path);
}

// A running download shows as receiving; Stop ends it and removes the partial file. Two
// downloads never share an id.
void TestMainWindowMail::downloadRunsAndStops()
{
    VeskHttpStub stub;
    QVERIFY(stub.listen());
    serveInbox(stub);
    QVERIFY(load());
    openInbox(stub, account(QStringLiteral("me@vesk")));
    // 256 KiB are promised and only 64 KiB are sent, so both downloads keep running until
    // finish().
    const QByteArray body(256 * 1024, 'x');
    SlowAttachment first("attachment; filename=\"first.bin\"", body, 64 * 1024);
    SlowAttachment second("attachment; filename=\"second.bin\"", body, 64 * 1024);
    const QString firstPath = m_downloads.filePath(QStringLiteral("first.bin"));
    const QString secondPath = m_downloads.filePath(QStringLiteral("second.bin"));
    // The dialogs answer in click order: first, then second.
    m_modals->enqueue(VeskScriptedModals::choose({firstPath}));
    m_modals->enqueue(VeskScriptedModals::choose({secondPath}));
    VeskTransfersManager *transfers = VeskTransfersManager::getInstance();
    StopRecorder stopped;

    click(first.url());
    click(second.url());
    // Both run: rows with neither end, data on disk.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(firstPath).size() == 64 * 1024 && QFileInfo(secondPath).size() == 64 * 1024,
                             10000);
    // The slow server was sent the mail cookie too.
    QVERIFY(first.request().contains("Cookie: ssid=S1"));
    for (const QString &name : {QStringLiteral("first.bin"), QStringLiteral("second.bin")}) {
        const QString text = transferText(name);
        QVERIFY2(text != QStringLiteral("<no row>") && text != QStringLiteral("completed")
                     && text != QStringLiteral("aborted"),
                 qPrintable(text));
    }
    QCOMPARE(stopped.size(), 0);

    // The stop button's signal names the first one: only it ends, and its file goes.
    QStringList ids;
    // Only the second server sends the rest, so the first stop recorded is the second download's.
    second.finish();
    QTRY_VERIFY_WITH_TIMEOUT(stopped.size() > 0, 10000);
    ids << stopped.ids.last();
    QCOMPARE(stopped.titles.last(), QStringLiteral("File received"));
    QCOMPARE(QFileInfo(secondPath).size(), qint64(body.size()));
    // Stop for an id that has ended, or another kind of transfer, changes nothing.
    emit transfers->transferClickStop(ids.first());
    emit transfers->transferClickStop(QStringLiteral("file42"));
    QCOMPARE(stopped.size(), 1);
    QCOMPARE(QFileInfo(secondPath).size(), qint64(body.size()));

    // The first download's id is the other one that was handed out just before or after.
    const int secondNumber = ids.first().mid(4).toInt();
    const QString candidates[] = {QStringLiteral("mail%1").arg(secondNumber - 1),
                                  QStringLiteral("mail%1").arg(secondNumber + 1)};
    for (const QString &candidate : candidates)
        emit transfers->transferClickStop(candidate);
    QTRY_COMPARE(stopped.size(), 2);
    ids << stopped.ids.last();
    QVERIFY(ids.at(0) != ids.at(1));
    // Stopping aborts the first download, marks its row "aborted" and removes its partial file.
    QCOMPARE(stopped.titles.last(), QStringLiteral("Transfer aborted"));
    QCOMPARE(transferText(QStringLiteral("first.bin")), QStringLiteral("aborted"));
    QVERIFY(!QFile::exists(firstPath));
    first.finish();
    // Runs pending events once, so a late finish would have been counted.
    QTest::qWait(0);
    QCOMPARE(stopped.size(), 2);
}

// A cancelled dialog ends the request: no row, no file, and its finish changes nothing.
void TestMainWindowMail::cancelledDialog()
{
    VeskHttpStub stub;
    QVERIFY(stub.listen());
    serveInbox(stub);
    QVERIFY(load());
    openInbox(stub, account(QStringLiteral("me@vesk")));
    SlowAttachment slow("attachment; filename=\"never.bin\"", QByteArray(4096, 'n'), 100);
    m_modals->enqueue(VeskScriptedModals::cancel());
    StopRecorder stopped;
    // Registered so that QSignalSpy can store the reply pointer.
    qRegisterMetaType<QNetworkReply *>();
    QSignalSpy ended(m_window->mailNetwork(), &QNetworkAccessManager::finished);
    click(slow.url());
    QVERIFY(ended.wait(10000));
    auto *reply = ended.first().at(0).value<QNetworkReply *>();
    // Cancelling the dialog ends the reply as cancelled.
    QCOMPARE(reply->error(), QNetworkReply::OperationCanceledError);
    // The QPointer shows the reply being deleted once the server finishes.
    QPointer<QNetworkReply> gone(reply);
    slow.finish();
    QTRY_VERIFY(!gone);
    QCOMPARE(m_modals->seen.size(), 1);
    QCOMPARE(stopped.size(), 0);
    QCOMPARE(transferText(QStringLiteral("never.bin")), QStringLiteral("<no row>"));
}

// A write that fails ends the download as aborted with the file's error, never completed:
// run in a child process whose files may not grow beyond 64 KiB.
void TestMainWindowMail::writeFailure()
{
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The child reads this limit. A normal run has no such variable, so writeFailureChild skips.
    environment.insert(QStringLiteral("VESK_MAIL_WRITE_LIMIT"), QStringLiteral("65536"));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    // Runs this same binary with only the writeFailureChild slot.
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("writeFailureChild")});
    QVERIFY(child.waitForFinished(120000));
    const QByteArray output = child.readAll();
    QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, output.constData());
    // The child exits with 0 even when it skips, so the test also looks for the PASS line.
    QVERIFY2(output.contains("PASS   : TestMainWindowMail::writeFailureChild"), output.constData());
}

void TestMainWindowMail::writeFailureChild()
{
    const qint64 limit = qEnvironmentVariableIntValue("VESK_MAIL_WRITE_LIMIT");
    // Skips unless started by writeFailure.
    if (limit <= 0)
        QSKIP("runs in the child process of writeFailure");
    VeskHttpStub stub;
    QVERIFY(stub.listen());
    serveInbox(stub);
    const QByteArray body(1024 * 1024, 'w');
    stub.queue(QStringLiteral("/"), Answer::ok(body).withHeader("Content-Disposition", "attachment; filename=big.bin"));
    QVERIFY(load());
    openInbox(stub, account(QStringLiteral("me@vesk")));
    const QString target = m_downloads.filePath(QStringLiteral("big.bin"));
    m_modals->enqueue(VeskScriptedModals::choose({target}));
    StopRecorder stopped;

    // Ignoring SIGXFSZ makes a write past the limit fail with an error instead of ending the
    // process.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit bound {};
    getrlimit(RLIMIT_FSIZE, &bound);
    // Only the soft limit is lowered, and the hard limit stays as read.
    bound.rlim_cur = rlim_t(limit);
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &bound), 0);
    click(getpart(stub, QStringLiteral("cmd=getpart&big=1")));
    QTRY_VERIFY_WITH_TIMEOUT(stopped.size() > 0, 20000);
    QCOMPARE(stopped.titles.last(), QStringLiteral("Transfer aborted"));
    const QString text = transferText(QStringLiteral("big.bin"));
    // The row shows neither "completed" nor plain "aborted" nor a "<" marker, which leaves the
    // file's error text.
    QVERIFY2(text != QStringLiteral("completed") && text != QStringLiteral("aborted") && !text.startsWith('<'),
             qPrintable(text));
    // A failed download keeps what it wrote.
    QCOMPARE(QFileInfo(target).size(), limit);
}

QTEST_MAIN(TestMainWindowMail)
#include "tst_mainwindowmail.moc"
