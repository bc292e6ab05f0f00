/*
 * Tests how the GUI plug-in handles links given to openChat (chat, set_status, add_contact, gg
 * text and mailto links), its extension package chooser, and the desktop association files it
 * writes. init builds a fresh GUI fixture, scripted modal answers, two VeskNet accounts and one
 * gadu account for every test, and assigns each protocol's links to one account. cleanup closes
 * dialogs and tears these down in reverse order. Most tests first call ready() to emit
 * app_initialized, because links that arrive before it are held back. The helpers in the anonymous
 * namespace read the windows, dialogs, files and contact fields that the checks compare.
 */
#include "vesktest.h"

#include "veskaccountconnection.h"
#include "veskbuddycontact.h"
#include "veskbuddytemporary.h"
#include "veskchatmanager.h"
#include "veskchatwindow.h"
#include "veskchatwindow_p.h"
#include "veskconstrange.h"
#include "veskdataroot.h"
#include "veskdesktopassociations.h"
#include "veskextensions.h"
#include "veskfakeprogram.h"
#include "veskfield.h"
#include "veskguifixture.h"
#include "veskguiplugin.h"
#include "vesknewchatwindow.h"
#include "veskpluginmanager.h"
#include "veskpluginmanager_p.h"
#include "veskroster.h"
#include "veskscriptedmodals.h"
#include "vesksettingsmanager.h"
#include "veskstubmainwindow.h"
#include "veskstyledchat.h"
#include "vesktestaccounts.h"
#include "vesktextedit.h"
#include "vesktimescale.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>

#include <memory>

// Reads a chat window's input, as only the chat window's friends may.
class VeskChatWindowTestAccess
{
public:
    // Reads the chat input through the private part, to check that a link's text waits there
    // unsent.
    static QString input(VeskChatWindow *window) { return window->d->m_input->toPlainText(); }
};

namespace {

// getInstance comes first so the plug-in manager exists before its private instance is read.
VeskPluginManagerPrivate *bus()
{
    VeskPluginManager::getInstance();
    return VeskPluginManagerPrivate::instance;
}

// Writes the global combo setting proto_assign_<protocol> with the choices disabled, ask and
// `choice`, selecting `choice`; for example assign("gadu", "777") sends gg links to account 777.
void assign(const QString &protocol, const QString &choice)
{
    VeskSettingsManager::getInstance()->writeGlobalSetting(
        VeskField::comboBox(QString(), QStringLiteral("proto_assign_") + protocol,
                            {QStringLiteral("disabled"), QStringLiteral("ask"), choice}, {}, choice));
}

// Runs a nested event loop until a zero-delay timer quits it, giving work that was already queued
// a chance to run before the test checks.
void settle()
{
    QEventLoop loop;
    QTimer::singleShot(0, &loop, &QEventLoop::quit);
    loop.exec();
}

QList<VeskChatWindow *> chats()
{
    return VeskChatManager::getInstance()->getExistingChatWindows();
}

// Finds every new-chat dialog among the top-level widgets, visible or not.
QList<VeskNewChatWindow *> newChatDialogs()
{
    QList<VeskNewChatWindow *> found;
    for (QWidget *widget : vesk_constRange(QApplication::topLevelWidgets())) {
        if (auto *dialog = qobject_cast<VeskNewChatWindow *>(widget))
            found << dialog;
    }
    return found;
}

QByteArray fileContent(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened reads as an empty array, so a missing file still compares.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString fieldText(const VeskBuddyContact &contact, const QString &id)
{
    for (const VeskField &field : vesk_constRange(contact.getExtraInfo())) {
        if (field.getId() == id)
            return field.getText();
    }
    return QStringLiteral("<none>");
}

} // namespace

// Links from the command line or a second start, the extension package chooser and the
// desktop associations of plug-in files and packages.
class TestGuiLinks : public QObject
{
    Q_OBJECT

private slots:
    void cleanupTestCase();
    void init();
    void cleanup();

    void chatLinkWaitsForStartUp();
    void linksThatOpenNothing_data();
    void linksThatOpenNothing();
    void askOpensNewChatDialog();
    void gaduTextWaitsInInput();
    void setStatusAfterQuestion();
    void addContactAfterQuestion();
    void mailLink();
    void extensionPackageChoice();
    void associationsTwice();
    void execArgumentQuoting_data();
    void execArgumentQuoting();

private:
    // app_initialized is the core signal that start-up is done; only after it do links open at
    // once.
    void ready() { bus()->emitCoreSignal(QStringLiteral("app_initialized"), {}); }

    std::unique_ptr<VeskGuiFixture> m_world;
    std::unique_ptr<VeskTestAccounts> m_gadu;
    // Answers modal dialogs from a script; `seen` records each dialog shown and `unexpected`
    // counts those with no scripted answer, which the tests expect to stay 0.
    std::unique_ptr<VeskScriptedModals> m_modals;
    // Owned by the account fixtures and recreated by each init, so they are valid only within one
    // test.
    VeskAccountConnection *m_alice = nullptr;
    VeskAccountConnection *m_bob = nullptr;
    VeskAccountConnection *m_number = nullptr;
};

// The chat views' shared cache goes as the application lets it go at shutdown.
void TestGuiLinks::cleanupTestCase()
{
    VeskStyledChat::clear();
}

void TestGuiLinks::init()
{
    // The time scale is set to 0.01 for each test and put back to 1 in cleanup.
    VeskTimeScale::setFactor(0.01);
    m_world = std::make_unique<VeskGuiFixture>();
    m_modals = std::make_unique<VeskScriptedModals>();
    // Each chat in a window of its own, whose visibility tells it was shown.
    VeskSettingsManager::getInstance()->writeGlobalSetting(
        VeskField::checkBox(QString(), QStringLiteral("chat_tabs"), false));
    // VeskNet links use the vesk scheme and gadu links gg; both protocols get an Invisible
    // presence, which the set_status test uses for status=hidden.
    VeskTestAccounts &main = m_world->accounts(QStringLiteral("VeskNet"));
    main.protocol().protocolUrl = QStringLiteral("vesk");
    main.protocol().addPresenceType(QStringLiteral("invis.png"), VeskPresence::Invisible);
    m_gadu = std::make_unique<VeskTestAccounts>(QStringLiteral("gadu"));
    m_gadu->protocol().protocolUrl = QStringLiteral("gg");
    m_gadu->protocol().addPresenceType(QStringLiteral("invis.png"), VeskPresence::Invisible);
    m_alice = main.add(QStringLiteral("alice"), QStringLiteral("secret"));
    m_bob = main.add(QStringLiteral("bob"), QStringLiteral("secret"));
    m_number = m_gadu->add(QStringLiteral("777"), QStringLiteral("secret"));
    // vesk links are assigned to alice and gg links to 777, so links open chats under those
    // accounts.
    assign(QStringLiteral("VeskNet"), QStringLiteral("alice"));
    assign(QStringLiteral("gadu"), QStringLiteral("777"));
}

void TestGuiLinks::cleanup()
{
    // Dialogs a test left open are closed so they cannot show up in the next test's newChatDialogs
    // or modal checks.
    for (QWidget *widget : vesk_constRange(QApplication::topLevelWidgets())) {
        if (widget->isVisible() && qobject_cast<QDialog *>(widget))
            widget->close();
    }
    settle();
    // An installer that installExtensionAction may have created is deleted, because
    // extensionPackageChoice expects none at its start.
    delete VeskExtensions::instance;
    // Modals first, then gadu accounts, then the world that owns the plug-in; settle afterwards
    // lets deferred deletions run before the time scale is reset.
    m_modals.reset();
    m_gadu.reset();
    m_world.reset();
    settle();
    VeskTimeScale::setFactor(1);
}

void TestGuiLinks::chatLinkWaitsForStartUp()
{
    const VeskPresence offline = m_alice->getProtocol()->createPresenceWithFlag(VeskPresence::Unavailable, QString());
    // Carol is an offline contact in alice's Friends group, so her link resolves to a roster
    // buddy.
    const VeskBuddy carol = VeskRoster::getInstance()->addContact(
        m_alice, QStringLiteral("carol"), QStringLiteral("Carol"), offline, QStringLiteral("Friends"), QString(), {});
    // Only the last link given before start-up completes is opened.
    m_world->plugin->openChat(QStringLiteral("vesk://chat|nobody"));
    m_world->plugin->openChat(QStringLiteral("vesk://chat|carol"));
    // Even after the event loop runs, nothing opens before start-up is done.
    settle();
    QVERIFY(chats().isEmpty());

    ready();
    QCOMPARE(chats().size(), 1);
    VeskChatWindow *window = chats().at(0);
    QVERIFY(window->getBuddy() == carol);
    QVERIFY(window->isVisible());

    // From then on a link opens at once; an id the roster lacks becomes a temporary contact.
    m_world->plugin->openChat(QStringLiteral("vesk://chat|dave"));
    QCOMPARE(chats().size(), 2);
    // An id the roster lacked is looked up under the assigned account and found as a Temporary
    // buddy.
    const VeskBuddy dave = VeskRoster::getInstance()->getContactById(QStringLiteral("dave"), m_alice);
    QCOMPARE(dave.getType(), VeskBuddy::Temporary);
    QVERIFY(VeskChatManager::getInstance()->getChatWindow(dave));
    // A chat link with a fixed assignment asks no question.
    QVERIFY(m_modals->seen.isEmpty());
}

void TestGuiLinks::linksThatOpenNothing_data()
{
    // Each row pairs a link with the VeskNet assignment; most keep alice and change one part of
    // the link, the rest change the assignment.
    QTest::addColumn<QString>("link");
    QTest::addColumn<QString>("assignment");

    const QString alice = QStringLiteral("alice");
    QTest::newRow("no bar") << QStringLiteral("vesk://chatcarol") << alice;
    QTest::newRow("another word") << QStringLiteral("vesk://open|carol") << alice;
    QTest::newRow("disabled") << QStringLiteral("vesk://chat|carol") << QStringLiteral("disabled");
    QTest::newRow("unknown account") << QStringLiteral("vesk://chat|carol") << QStringLiteral("zoe");
    QTest::newRow("nothing chosen") << QStringLiteral("vesk://chat|carol") << QString();
    QTest::newRow("no scheme") << QStringLiteral("carol") << alice;
    QTest::newRow("unknown scheme") << QStringLiteral("xmpp:carol@example.org") << alice;
    QTest::newRow("unknown command") << QStringLiteral("vesk:/remove_contact?ggid=1") << alice;
    QTest::newRow("control character") << QStringLiteral("vesk://chat|car\u0007ol") << alice;
    QTest::newRow("line break") << QStringLiteral("vesk://chat|carol\nmallory") << alice;
    QTest::newRow("bidi override") << QStringLiteral("vesk://chat|carol\u202Etxt.exe") << alice;
    // The id part here is 256 characters long, which the row expects to be rejected.
    QTest::newRow("too long") << QStringLiteral("vesk://chat|") + QString(256, QLatin1Char('c')) << alice;
}

void TestGuiLinks::linksThatOpenNothing()
{
    QFETCH(QString, link);
    QFETCH(QString, assignment);
    assign(QStringLiteral("VeskNet"), assignment);
    // An empty assignment is written over with a combo that has no choices and nothing selected.
    if (assignment.isEmpty())
        VeskSettingsManager::getInstance()->writeGlobalSetting(
            VeskField::comboBox(QString(), QStringLiteral("proto_assign_VeskNet"), {}, {}, QString()));
    ready();
    m_world->plugin->openChat(link);
    settle();
    QVERIFY(chats().isEmpty());
    QVERIFY(newChatDialogs().isEmpty());
    QVERIFY(m_modals->seen.isEmpty());
    // None of these links may reach the main window's mail composer either.
    QVERIFY(m_world->mainWindow->calls.filter(QStringLiteral("composeMail")).isEmpty());

    // The same link with a plain id does open: what stopped it was the part under test.
    if (assignment == QLatin1String("alice")) {
        m_world->plugin->openChat(QStringLiteral("vesk://chat|carol"));
        QCOMPARE(chats().size(), 1);
    }
}

void TestGuiLinks::askOpensNewChatDialog()
{
    assign(QStringLiteral("VeskNet"), QStringLiteral("ask"));
    ready();
    m_world->plugin->openChat(QStringLiteral("vesk://chat|carol"));
    // With the ask assignment no chat opens; a new-chat dialog does, with carol already filled in.
    QVERIFY(chats().isEmpty());
    const QList<VeskNewChatWindow *> dialogs = newChatDialogs();
    QCOMPARE(dialogs.size(), 1);
    // The dialog is only checked for visibility after the event loop has run.
    QTRY_VERIFY(dialogs.at(0)->isVisible());
    QStringList texts;
    for (QLineEdit *edit : vesk_constRange(dialogs.at(0)->findChildren<QLineEdit *>()))
        texts << edit->text();
    QVERIFY2(texts.contains(QStringLiteral("carol")), qPrintable(texts.join(QLatin1Char(','))));
}

// A page's message is shown in the input for the user to send or not.
void TestGuiLinks::gaduTextWaitsInInput()
{
    ready();
    m_world->plugin->openChat(QStringLiteral("gg://12345?text=Hello there"));
    QCOMPARE(chats().size(), 1);
    VeskChatWindow *window = chats().at(0);
    const VeskBuddy buddy = window->getBuddy();
    // 12345 is not on any roster, so the gg link gives a Temporary buddy on 777, the account gadu
    // links are assigned to.
    QCOMPARE(buddy.getType(), VeskBuddy::Temporary);
    QCOMPARE(VeskBuddyTemporary(buddy).getId(), QStringLiteral("12345"));
    QVERIFY(VeskBuddyTemporary(buddy).getAccount() == m_number);
    QCOMPARE(VeskChatWindowTestAccess::input(window), QStringLiteral("Hello there"));
    settle();
    // The text is neither sent nor announced by a typing notice; only the user's send would do
    // that.
    QVERIFY(m_gadu->protocol().sentMessages.isEmpty());
    QVERIFY(!m_gadu->protocol().calls.contains(QStringLiteral("sendTypingNotify")));

    // Raising the chat runs pending events; one of them removes it, and the text goes nowhere.
    VeskChatManager *manager = VeskChatManager::getInstance();
    // Queued, so the removal runs only when openChat processes pending events while raising the
    // existing window.
    QMetaObject::invokeMethod(
        qApp, [manager, window] { manager->removeChatWindow(window); }, Qt::QueuedConnection);
    m_world->plugin->openChat(QStringLiteral("gg://12345?text=Again"));
    QVERIFY(chats().isEmpty());
}

void TestGuiLinks::setStatusAfterQuestion()
{
    ready();
    // Only alice and bob are logged in; the question lists them and leaves out 777, whose links go
    // to gadu.
    m_world->accounts().protocol().accountLoggedIn(m_alice);
    m_world->accounts().protocol().accountLoggedIn(m_bob);
    const VeskPresence before = m_alice->getDesiredPresence();
    const VeskPresence otherBefore = m_number->getDesiredPresence();
    const QString link = QStringLiteral("vesk:/set_status?status=hidden&description=<b>Gone</b> fishing");

    m_modals->enqueue(VeskScriptedModals::press(QMessageBox::No));
    m_world->plugin->openChat(link);
    QCOMPARE(m_modals->seen.size(), 1);
    const QString question = m_modals->seen.at(0).text;
    // The question shows the description HTML-escaped, while the presence that is set keeps the
    // raw text.
    QVERIFY2(question.contains(QStringLiteral("alice")) && question.contains(QStringLiteral("bob"))
                 && question.contains(QStringLiteral("&lt;b&gt;Gone&lt;/b&gt; fishing"))
                 && !question.contains(QStringLiteral("777")),
             qPrintable(question));
    // Pressing No leaves alice's desired presence as it was.
    QVERIFY(!(m_alice->getDesiredPresence() != before));

    m_modals->enqueue(VeskScriptedModals::press(QMessageBox::Yes));
    m_world->plugin->openChat(link);
    for (VeskAccountConnection *account : {m_alice, m_bob}) {
        // status=hidden maps to the presence whose id is "invisible", on both VeskNet accounts.
        QCOMPARE(account->getDesiredPresence().getId(), QStringLiteral("invisible"));
        QCOMPARE(account->getDesiredPresence().getDescription(), QStringLiteral("<b>Gone</b> fishing"));
    }
    QVERIFY(!(m_number->getDesiredPresence() != otherBefore));

    // Without a status only the description changes.
    m_modals->enqueue(VeskScriptedModals::press(QMessageBox::Yes));
    m_world->plugin->openChat(QStringLiteral("vesk:/set_status?description=Later"));
    // Three questions in all, one per link; without status the id stays invisible from the
    // previous step.
    QCOMPARE(m_modals->seen.size(), 3);
    QCOMPARE(m_alice->getDesiredPresence().getId(), QStringLiteral("invisible"));
    QCOMPARE(m_alice->getDesiredPresence().getDescription(), QStringLiteral("Later"));
    QVERIFY(chats().isEmpty());
    QCOMPARE(m_modals->unexpected, 0);
}

void TestGuiLinks::addContactAfterQuestion()
{
    ready();
    VeskRoster *roster = VeskRoster::getInstance();
    // An empty id asks nothing and adds nothing.
    m_world->plugin->openChat(QStringLiteral("vesk:/add_contact?ggid=&nick=Ann"));
    QVERIFY(m_modals->seen.isEmpty());

    // The trailing "x" has no value and must not stop the link.
    const QString link = QStringLiteral("vesk:/add_contact?ggid=555&nick=Ann&phone=600100200&firstname=Anna&x");
    m_modals->enqueue(VeskScriptedModals::press(QMessageBox::No));
    m_world->plugin->openChat(link);
    QCOMPARE(m_modals->seen.size(), 1);
    QVERIFY(m_modals->seen.at(0).text.contains(QStringLiteral("555")));
    QVERIFY(!roster->getContactById(QStringLiteral("555"), m_alice).isValid());

    m_modals->enqueue(VeskScriptedModals::press(QMessageBox::Yes));
    m_world->plugin->openChat(link);
    // Yes adds the contact to both VeskNet accounts: nick becomes the display name, phone is kept
    // as phone, firstname becomes the "first" field, and surname is absent because the link has
    // none.
    for (VeskAccountConnection *account : {m_alice, m_bob}) {
        const VeskBuddyContact contact(roster->getContactById(QStringLiteral("555"), account));
        QVERIFY(contact.isValid());
        QCOMPARE(contact.getDisplay(), QStringLiteral("Ann"));
        QCOMPARE(fieldText(contact, QStringLiteral("phone")), QStringLiteral("600100200"));
        QCOMPARE(fieldText(contact, QStringLiteral("first")), QStringLiteral("Anna"));
        QCOMPARE(fieldText(contact, QStringLiteral("surname")), QStringLiteral("<none>"));
    }
    QVERIFY(!roster->getContactById(QStringLiteral("555"), m_number).isValid());
    // The server hears of each through the roster's update.
    QCOMPARE(m_world->accounts().protocol().updatedContacts.count(QStringLiteral("555")), 2);

    // A nick with a line break in it makes the whole link do nothing.
    m_world->plugin->openChat(QStringLiteral("vesk:/add_contact?ggid=556&nick=Ann\nAdmin"));
    // Still two: the line break stopped the link before any question.
    QCOMPARE(m_modals->seen.size(), 2);
    QVERIFY(!roster->getContactById(QStringLiteral("556"), m_alice).isValid());
}

void TestGuiLinks::mailLink()
{
    ready();
    m_world->plugin->openChat(QStringLiteral("mailto:someone@example.org"));
    // A mailto link goes to the main window's mail composer, and only once.
    QCOMPARE(m_world->mainWindow->calls.filter(QStringLiteral("composeMail")),
             QStringList {QStringLiteral("composeMail mailto:someone@example.org")});
    QVERIFY(chats().isEmpty());
}

void TestGuiLinks::extensionPackageChoice()
{
    QList<VeskArg> none;
    // With no arguments the action asks for a file; cancelling the chooser creates no installer.
    m_modals->enqueue(VeskScriptedModals::cancel());
    m_world->plugin->installExtensionAction(none);
    QCOMPARE(m_modals->seen.size(), 1);
    QCOMPARE(m_modals->seen.at(0).title, QStringLiteral("choose file"));
    QVERIFY(!VeskExtensions::instance);

    // The chosen file reaches the installer, which asks before it installs a plug-in.
    const QString plugin = QDir::homePath() + QStringLiteral("/thing.jvx");
    QFile file(plugin);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    m_modals->enqueue(VeskScriptedModals::choose({plugin}));
    m_modals->enqueue(VeskScriptedModals::press(QMessageBox::No));
    m_world->plugin->installExtensionAction(none);
    // seen[1] is the file chooser and seen[2] the installer's question, which names the chosen
    // file and is answered No.
    QCOMPARE(m_modals->seen.size(), 3);
    QVERIFY2(m_modals->seen.at(2).text.contains(QStringLiteral("thing.jvx")), qPrintable(m_modals->seen.at(2).text));
    QCOMPARE(m_modals->unexpected, 0);
}

void TestGuiLinks::associationsTwice()
{
    VeskDataRoot xdg;
    // A fake update-mime-database is put first on PATH so its calls are recorded instead of
    // running the real tool; the guard puts PATH back.
    const QString fakes = xdg.subdir(QStringLiteral("bin"));
    QVERIFY(VeskFakeProgram::write(fakes, QStringLiteral("update-mime-database")));
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(fakes) + ':' + path);
    auto restore = qScopeGuard([&] { qputenv("PATH", path); });

    const QString data = QString::fromLocal8Bit(qgetenv("XDG_DATA_HOME"));
    const QString config = QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME"));
    const QString listPath = config + QStringLiteral("/mimeapps.list");
    {
        QFile list(listPath);
        QVERIFY(list.open(QIODevice::WriteOnly));
        // The list already has another program's entries and an old default for the plug-in type,
        // to see what is kept and what is replaced.
        list.write("[Added Associations]\ntext/plain=editor.desktop;\n\n[Default Applications]\n"
                   "text/plain=editor.desktop\napplication/x-vesk-plugin=old.desktop\n");
    }

    QList<VeskArg> none;
    m_world->plugin->associateJve(none);
    const QStringList files {data + QStringLiteral("/applications/vesk-extensions.desktop"),
                             data + QStringLiteral("/mime/packages/vesk.xml"), listPath};
    QList<QByteArray> first;
    for (const QString &file : files)
        first << fileContent(file);
    // A second run must leave all three files byte for byte as the first run wrote them.
    m_world->plugin->associateJve(none);
    for (int i = 0; i < files.size(); ++i)
        QCOMPARE(fileContent(files.at(i)), first.at(i));

    const QByteArray entry = first.at(0);
    QVERIFY(entry.contains("MimeType=application/x-vesk-extension;application/x-vesk-plugin;\n"));
    QVERIFY(entry.contains(
        "Exec=" + VeskDesktopAssociations::execArgument(QCoreApplication::applicationFilePath()).toUtf8() + " %F\n"));
    QVERIFY(first.at(1).contains("<glob pattern=\"*.jve\"/>") && first.at(1).contains("application/x-vesk-plugin"));
    // Existing lines are kept, the old plug-in default is replaced in place and the extension
    // default is appended after it.
    QCOMPARE(first.at(2),
             QByteArray("[Added Associations]\ntext/plain=editor.desktop;\n\n[Default Applications]\n"
                        "text/plain=editor.desktop\n"
                        "application/x-vesk-plugin=vesk-extensions.desktop\n"
                        "application/x-vesk-extension=vesk-extensions.desktop\n"));
    // One database update per run, each given the mime directory under XDG_DATA_HOME.
    QTRY_COMPARE(VeskFakeProgram::calls(fakes, QStringLiteral("update-mime-database")).size(), 2);
    QCOMPARE(VeskFakeProgram::calls(fakes, QStringLiteral("update-mime-database")).at(0),
             QStringList {data + QStringLiteral("/mime")});

    // Without a list yet, one is made with the section.
    QVERIFY(QFile::remove(listPath));
    m_world->plugin->associateJve(none);
    // A new list gets only the Default Applications section, with the extension key written before
    // the plug-in key.
    QCOMPARE(fileContent(listPath),
             QByteArray("[Default Applications]\n"
                        "application/x-vesk-extension=vesk-extensions.desktop\n"
                        "application/x-vesk-plugin=vesk-extensions.desktop\n"));
    QTRY_COMPARE(VeskFakeProgram::calls(fakes, QStringLiteral("update-mime-database")).size(), 3);
}

void TestGuiLinks::execArgumentQuoting_data()
{
    // Each row gives a program path and the Exec argument expected for it, or an empty string
    // where the path is refused.
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("argument");

    QTest::newRow("plain") << QStringLiteral("/opt/vesk/bin/vesk7") << QStringLiteral("\"/opt/vesk/bin/vesk7\"");
    // The path is put in double quotes and % is doubled: /home/a b/100%/vesk7 becomes "/home/a
    // b/100%%/vesk7".
    QTest::newRow("blank and percent") << QStringLiteral("/home/a b/100%/vesk7")
                                       << QStringLiteral("\"/home/a b/100%%/vesk7\"");
    // $, ` and " get a backslash inside the quotes, and that backslash is doubled again as the
    // desktop entry string requires, giving two backslashes before each.
    QTest::newRow("shell characters") << QStringLiteral("/x/$HOME/`id`/\"q\"")
                                      << QStringLiteral("\"/x/\\\\$HOME/\\\\`id\\\\`/\\\\\"q\\\\\"\"");
    // A single backslash in the path becomes four in the argument.
    QTest::newRow("backslash") << QStringLiteral("/x\\y") << QStringLiteral("\"/x\\\\\\\\y\"");
    // A path with a line break yields an empty argument.
    QTest::newRow("line break") << QStringLiteral("/x\ny") << QString();
}

void TestGuiLinks::execArgumentQuoting()
{
    QFETCH(QString, path);
    QFETCH(QString, argument);
    QCOMPARE(VeskDesktopAssociations::execArgument(path), argument);
}

// The class is declared in this .cpp, so its moc output is included below.
VESK_TEST_MAIN(TestGuiLinks)
#include "tst_guilinks.moc"
