/*
 * Tests what clicking Apply in the settings window does. Each test edits the window's widgets the
 * way a user would and clicks Apply. It then checks which window signals fire, what reaches the
 * fake audio backend, the archive manager, the autostart entry and mimeapps.list, whether one
 * restart question appears, and how open chat views are redrawn. init builds a fresh fixture, a
 * scripted modal handler and the window singleton before each test. cleanup deletes them window
 * first and fails if an unscripted dialog appeared. The helpers find widgets by object name, so
 * they rely on the "VeskField" + id naming.
 */
#include "veskaccountconnection.h"
#include "veskarchivemanager.h"
#include "veskaudio.h"
#include "veskbuddycontact.h"
#include "veskchatmanager.h"
#include "veskchatmessage.h"
#include "veskchatwindow.h"
#include "veskconferencechatmanager.h"
#include "veskconferencechatwindow.h"
#include "veskdesktopassociations.h"
#include "veskextensions.h"
#include "veskfakeaudiobackend.h"
#include "veskguifixture.h"
#include "veskguiplugin.h"
#include "veskguipluginhelper.h"
#include "veskprofilefixture.h"
#include "veskroster.h"
#include "veskscriptedmodals.h"
#include "vesksettingsframe.h"
#include "vesksettingsmanager.h"
#include "vesksettingsmanager_p.h"
#include "vesksettingsmanagerwindow.h"
#include "veskstyledchat.h"
#include "vesktest.h"
#include "vesktestaccounts.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QSpinBox>

#include <memory>

#include <time.h>

namespace {

// The settings manager's private singleton, used to write or read stored values directly, without
// going through the window's editors.
VeskSettingsManagerPrivate *store()
{
    return VeskSettingsManagerPrivate::settingsMgrPrivInstance;
}

// An unreadable or missing file yields an empty array, so a comparison against expected content
// fails instead of aborting the test.
QByteArray content(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Read from the environment at each call, so the path follows whatever XDG_CONFIG_HOME the test
// environment holds at that moment.
QString mimeapps()
{
    return QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME")) + QStringLiteral("/mimeapps.list");
}

// Creates the parent folders and an empty file. A QVERIFY here only returns from this helper: the
// test is marked failed but the caller keeps running.
void makeFile(const QString &path)
{
    QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
}

// One edit on a page: the section, the field and the value given to its editor.
struct Edit
{
    // Title of the tree section passed to openSection.
    QString section;
    // Field id; the editor widget's object name is "VeskField" followed by it.
    QString id;
    // Read as bool for buttons, int for spin boxes, the item data string for combo boxes and text
    // for line edits.
    QVariant value;
};

// The own name a renderer fills in, read through a member pointer its subclass may name.
struct RendererState : VeskStyledChat
{
    // &RendererState::myName names a member inherited from VeskStyledChat, so the member pointer
    // can be applied to any VeskStyledChat, not only to a RendererState.
    static QString ownName(const VeskStyledChat *chat) { return chat->*(&RendererState::myName); }
};

// Keeps the rendered order, so a comparison also checks the order in which the messages were
// drawn.
QStringList texts(const QList<VeskChatMessage> &messages)
{
    QStringList shown;
    for (const VeskChatMessage &message : messages)
        shown << message.text;
    return shown;
}

} // namespace

// Needed before QList<Edit> can serve as a QTest data column type.
Q_DECLARE_METATYPE(QList<Edit>)

// Applying the settings window's edits: which part of the program hears of which change,
// the restart question, the desktop's link handlers, over the GUI plug-in's world.
class TestSettingsApply : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void changedIdsAndTheirEffects_data();
    void changedIdsAndTheirEffects();
    void startMuteAndGap();
    void restartQuestion_data();
    void restartQuestion();
    void restartDeletingTheWindow();
    void linkHandlers();
    void chatViewsRedrawn();
    void chatViewsRefilledWithoutArchive();

private:
    QWidget *editor(const QString &id) const;
    void edit(const Edit &change);
    void apply();
    // A contact of the account with a chat window open.
    VeskChatWindow *openChat(VeskTestAccounts &accounts, VeskAccountConnection *account, const QString &id);

    // Owns the GUI fixture; it is reset after the window and the extra account sets are gone.
    std::unique_ptr<VeskGuiFixture> m_world;
    std::unique_ptr<VeskScriptedModals> m_modals;
    // Account sets of protocols other than the fixture's "Test"; cleared before the fixture is
    // reset.
    std::vector<std::unique_ptr<VeskTestAccounts>> m_accounts;
    VeskFakeAudioBackend *m_audio = nullptr;
    // Non-owning copy of the singleton; the window is deleted through
    // VeskSettingsManagerWindow::instance, and every test that deletes it must refresh or null
    // this.
    VeskSettingsManagerWindow *m_window = nullptr;
};

void TestSettingsApply::init()
{
    // The fake backend is installed before the fixture and window exist, so mute calls made while
    // applying land in muteCalls.
    m_audio = new VeskFakeAudioBackend;
    VeskAudio::setBackend(m_audio);
    m_world = std::make_unique<VeskGuiFixture>();
    // Called for its effect of setting up the "Test" protocol's accounts before the window is
    // built.
    m_world->accounts(QStringLiteral("Test"));
    m_modals = std::make_unique<VeskScriptedModals>();
    m_window = VeskSettingsManagerWindow::getInstance();
}

void TestSettingsApply::cleanup()
{
    // The window goes first, while the accounts and the fixture its pages show still exist.
    delete VeskSettingsManagerWindow::instance;
    m_window = nullptr;
    m_accounts.clear();
    VeskGuiFixture::closeTransientWindows();
    m_world.reset();
    delete VeskExtensions::instance;
    // Runs pending deleteLater deletions now, so objects of this test do not outlive it into the
    // next one.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Any dialog that appeared with no enqueued script counts as unexpected.
    QCOMPARE(m_modals->unexpected, 0);
    m_modals.reset();
}

QWidget *TestSettingsApply::editor(const QString &id) const
{
    // The visible section's frame sits directly under the content frame. With zero or several
    // direct frames, the lookup returns null and edit reports the field id.
    auto *content = m_window->widget()->findChild<QWidget *>(QStringLiteral("Preferences_ContentFrame"));
    const QList<VeskSettingsFrame *> frames =
        content->findChildren<VeskSettingsFrame *>(QString(), Qt::FindDirectChildrenOnly);
    return frames.size() == 1 ? frames.first()->findChild<QWidget *>(QStringLiteral("VeskField") + id) : nullptr;
}

void TestSettingsApply::edit(const Edit &change)
{
    m_window->openSection(change.section);
    QWidget *shown = editor(change.id);
    QVERIFY2(shown, qPrintable(change.id));
    // Buttons are clicked only when their state differs from the wanted value, so a click toggles
    // to it; click, unlike setChecked, also emits clicked as a user's press would.
    if (auto *button = qobject_cast<QAbstractButton *>(shown)) {
        if (button->isChecked() != change.value.toBool())
            button->click();
    } else if (auto *spin = qobject_cast<QSpinBox *>(shown)) {
        spin->setValue(change.value.toInt());
    } else if (auto *combo = qobject_cast<QComboBox *>(shown)) {
        // The combo value is matched against item data, not the shown label; an absent id gives -1
        // and fails the test naming the value.
        const int index = combo->findData(change.value.toString());
        QVERIFY2(index >= 0, qPrintable(change.value.toString()));
        combo->setCurrentIndex(index);
    } else if (auto *line = qobject_cast<QLineEdit *>(shown)) {
        line->setText(change.value.toString());
    } else {
        QFAIL("no editor of a known kind");
    }
}

void TestSettingsApply::apply()
{
    // Presses Apply, not OK, so the window stays open for further edits and applies in the same
    // test.
    m_window->widget()
        ->findChild<QDialogButtonBox *>(QStringLiteral("Preferences_Buttons"))
        ->button(QDialogButtonBox::Apply)
        ->click();
}

// The last three columns give how often basicSettingsChanged, setMailHandler and
// windowFlagsChanged fire on one Apply. For example, "roster theme and main window" edits two
// sections and expects basicSettingsChanged twice, where "roster theme" alone expects once.
void TestSettingsApply::changedIdsAndTheirEffects_data()
{
    QTest::addColumn<QList<Edit>>("edits");
    QTest::addColumn<int>("basic");
    QTest::addColumn<int>("mailHandler");
    QTest::addColumn<int>("windowFlags");

    QTest::newRow("nothing") << QList<Edit>() << 0 << 0 << 0;
    QTest::newRow("simple frame") << QList<Edit> {{"Main window", "main_window_simple", true}} << 1 << 0 << 1;
    QTest::newRow("internal mail on") << QList<Edit> {{"Default programs", "internal_mail_program", true}} << 0 << 1
                                      << 0;
    // Unchecked again before applying: unchecking tells nobody.
    QTest::newRow("internal mail off") << QList<Edit> {{"Default programs", "internal_mail_program", true},
                                                       {"Default programs", "default_mail_program", true}}
                                       << 0 << 0 << 0;
    QTest::newRow("mail program") << QList<Edit> {{"Default programs", "custom_mail_program", true}} << 0 << 0 << 0;
    QTest::newRow("hide for hidden") << QList<Edit> {{"Status", "auto_hide_status", true}} << 0 << 0 << 0;
    QTest::newRow("show avatars") << QList<Edit> {{"Roster", "show_avatars", false}} << 0 << 0 << 0;
    QTest::newRow("frame avatars") << QList<Edit> {{"Roster", "frame_avatars", true}} << 0 << 0 << 0;
    QTest::newRow("hide account") << QList<Edit> {{"Status", "hide_account_a@Test", true}} << 1 << 0 << 0;
    QTest::newRow("tray presence") << QList<Edit> {{"Status", "max_presence", true}} << 1 << 0 << 0;
    QTest::newRow("tabs off") << QList<Edit> {{"Chat", "chat_tabs", false}} << 0 << 0 << 0;
    // Switched off and back on before applying, so the value applied equals the stored one.
    QTest::newRow("tabs on") << QList<Edit> {{"Chat", "chat_tabs", false}, {"Chat", "chat_tabs", true}} << 0 << 0 << 0;
    QTest::newRow("roster theme") << QList<Edit> {{"Look and Feel", "roster_theme", "alt"}} << 1 << 0 << 0;
    QTest::newRow("roster theme and main window")
        << QList<Edit> {{"Look and Feel", "roster_theme", "alt"}, {"Main window", "show_tabs", false}} << 2 << 0 << 0;
    QTest::newRow("chat font size") << QList<Edit> {{"Chat", "chat_font_size", 14}} << 0 << 0 << 0;
}

void TestSettingsApply::changedIdsAndTheirEffects()
{
    QFETCH(QList<Edit>, edits);
    QFETCH(int, basic);
    QFETCH(int, mailHandler);
    QFETCH(int, windowFlags);

    // Account "a" gives the Status page its "hide_account_a@Test" box, used by the "hide account"
    // row.
    m_world->accounts(QStringLiteral("Test")).add(QStringLiteral("a"));
    // Fills roster/alt/icons with these images, so "alt" exists as a roster theme the Look and
    // Feel combo can select.
    const QString roster = VeskSettingsManager::getInstance()->getThemesDir() + QStringLiteral("roster/alt/icons/");
    for (const char *icon : {"dnd", "invis", "away", "group_closed", "unauthorized", "half", "avail", "unread",
                             "unavail", "xa", "phone", "group_expanded", "chatty"})
        makeFile(roster + QLatin1String(icon) + QStringLiteral(".png"));
    // Rebuilt so the pages see the account and the theme.
    delete VeskSettingsManagerWindow::instance;
    m_window = VeskSettingsManagerWindow::getInstance();

    QSignalSpy basicSpy(m_window, &VeskSettingsManagerWindow::basicSettingsChanged);
    QSignalSpy mailSpy(m_window, &VeskSettingsManagerWindow::setMailHandler);
    QSignalSpy flagsSpy(m_window, &VeskSettingsManagerWindow::windowFlagsChanged);
    QSignalSpy shortcutsSpy(m_window, &VeskSettingsManagerWindow::shortcutsChanged);
    for (const Edit &change : edits) {
        edit(change);
        // A failed QVERIFY inside edit only left that helper, so the test must check for the
        // failure and stop itself before applying.
        if (QTest::currentTestFailed())
            return;
    }
    apply();
    QCOMPARE(basicSpy.count(), basic);
    QCOMPARE(mailSpy.count(), mailHandler);
    QCOMPARE(flagsSpy.count(), windowFlags);
    // No row edits shortcuts or sounds, so both must stay silent whatever else was applied.
    QCOMPARE(shortcutsSpy.count(), 0);
    QVERIFY(m_audio->muteCalls.isEmpty());
}

void TestSettingsApply::startMuteAndGap()
{
    // The fresh fixture starts with no autostart entry, so the later true shows the Apply wrote
    // it.
    QVERIFY(!VeskDesktopAssociations::autostartEnabled());
    edit({"General", "start_after_boot", true});
    edit({"Sounds", "mute", true});
    edit({"History", "conversation_gap", 45});
    apply();
    QVERIFY(VeskDesktopAssociations::autostartEnabled());
    // Exactly one mute call per applied change of the mute box: true once here.
    QCOMPARE(m_audio->muteCalls, QList<bool> {true});
    QCOMPARE(VeskArchiveManager::getInstance()->getConversationGap(), 45);

    // Conversation gap is left as is; only the two toggles go back. Mute calls accumulate, so the
    // list grows to true then false.
    edit({"General", "start_after_boot", false});
    edit({"Sounds", "mute", false});
    apply();
    QVERIFY(!VeskDesktopAssociations::autostartEnabled());
    QCOMPARE(m_audio->muteCalls, (QList<bool> {true, false}));
}

void TestSettingsApply::restartQuestion_data()
{
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("id");
    QTest::addColumn<QVariant>("value");
    // A QMessageBox::StandardButton stored as int, pressed on the restart question.
    QTest::addColumn<int>("answer");

    QTest::newRow("theme, OK") << "Look and Feel"
                               << "main_theme" << QVariant("alt") << int(QMessageBox::Ok);
    QTest::newRow("theme, Cancel") << "Look and Feel"
                                   << "main_theme" << QVariant("alt") << int(QMessageBox::Cancel);
    QTest::newRow("proxy, OK") << "Proxy"
                               << "proxy_enabled" << QVariant(true) << int(QMessageBox::Ok);
}

void TestSettingsApply::restartQuestion()
{
    QFETCH(QString, section);
    QFETCH(QString, id);
    QFETCH(QVariant, value);
    QFETCH(int, answer);

    // A MainWindow.ui under main/alt makes "alt" a main theme the combo offers.
    makeFile(VeskSettingsManager::getInstance()->getThemesDir() + QStringLiteral("main/alt/ui/MainWindow.ui"));
    // Exit confirmation is on, so if restarting went through a path that asks before exit, a
    // second dialog would appear and the count of seen dialogs below would exceed one.
    store()->writeGlobalSetting(VeskField::checkBox(QString(), QStringLiteral("exit_confirm"), true));
    // Rebuilt so the Look and Feel page lists the new theme.
    delete VeskSettingsManagerWindow::instance;
    m_window = VeskSettingsManagerWindow::getInstance();

    bool okWasDefault = false;
    // The one expected dialog: records whether OK was its default button, then presses the row's
    // answer.
    m_modals->enqueue([&](QDialog *dialog) {
        auto *box = qobject_cast<QMessageBox *>(dialog);
        okWasDefault = box && box->defaultButton() == qobject_cast<QPushButton *>(box->button(QMessageBox::Ok));
        return VeskScriptedModals::press(QMessageBox::StandardButton(answer))(dialog);
    });
    edit({section, id, value});
    apply();

    QCOMPARE(m_modals->seen.size(), 1);
    QCOMPARE(m_modals->seen.at(0).title, QStringLiteral("Restart needed"));
    QVERIFY(okWasDefault);
    // The change stays stored either way; only OK restarts, and asks nothing more.
    if (id == QLatin1String("main_theme"))
        QCOMPARE(
            store()->readGlobalSetting(VeskField::comboBox(QString(), id, {"default"}, {}, "default")).getSelectedId(),
            QStringLiteral("alt"));
    // Only an OK answer marks the plug-in helper as needing a restart; Cancel leaves it unmarked.
    QCOMPARE(m_world->plugin->helper->needRestart(), answer == QMessageBox::Ok);
}

void TestSettingsApply::restartDeletingTheWindow()
{
    // The dialog's script deletes the window while Apply is still running beneath the modal, so
    // Apply must not touch the window after the question returns.
    m_modals->enqueue([](QDialog *dialog) {
        delete VeskSettingsManagerWindow::instance;
        return VeskScriptedModals::press(QMessageBox::Ok)(dialog);
    });
    QSignalSpy basicSpy(m_window, &VeskSettingsManagerWindow::basicSettingsChanged);
    edit({"Proxy", "proxy_enabled", true});
    edit({"Main window", "show_tabs", false});
    apply();
    QVERIFY(!VeskSettingsManagerWindow::instance);
    // The window is gone; nulling the copy keeps later code from using a dangling pointer.
    m_window = nullptr;
    // show_tabs alone would emit basicSettingsChanged once, as the data rows show; with the window
    // gone nothing is emitted. The restart is not marked either.
    QCOMPARE(basicSpy.count(), 0);
    QVERIFY(!m_world->plugin->helper->needRestart());
}

void TestSettingsApply::linkHandlers()
{
    {
        // Writes an entry of another program that every later state of the file must keep.
        QFile list(mimeapps());
        QVERIFY(QDir().mkpath(QFileInfo(mimeapps()).absolutePath()));
        QVERIFY(list.open(QIODevice::WriteOnly));
        list.write("[Default Applications]\nx-scheme-handler/irc=chat.desktop\n");
    }
    VeskTestAccounts &test = m_world->accounts(QStringLiteral("Test"));
    // The protocol's URL scheme "test" gives the handler key "x-scheme-handler/test".
    test.protocol().protocolUrl = QStringLiteral("test");
    VeskAccountConnection *account = test.add(QStringLiteral("a@x"));
    // A second protocol with a logged-in account, which the mail association combo offers as
    // "m@vesk".
    m_accounts.push_back(std::make_unique<VeskTestAccounts>(QStringLiteral("VeskNet")));
    VeskAccountConnection *mail = m_accounts.back()->add(QStringLiteral("m@vesk"));
    m_accounts.back()->protocol().accountLoggedIn(mail);

    edit({"Associations", "mail_assign", "m@vesk"});
    edit({"Associations", "proto_assign_Test", "a@x"});
    apply();
    // Entries are added after the existing irc line, which stays untouched.
    QCOMPARE(content(mimeapps()),
             QByteArray("[Default Applications]\nx-scheme-handler/irc=chat.desktop\n"
                        "x-scheme-handler/mailto=vesk.desktop\n"
                        "x-scheme-handler/test=vesk.desktop\n"));

    // Choosing "disabled" removes only the program's own entries, leaving the file as it began.
    edit({"Associations", "mail_assign", "disabled"});
    edit({"Associations", "proto_assign_Test", "disabled"});
    apply();
    QCOMPARE(content(mimeapps()), QByteArray("[Default Applications]\nx-scheme-handler/irc=chat.desktop\n"));

    // A protocol that has lost its accounts by the time of applying is left alone.
    edit({"Associations", "proto_assign_Test", "a@x"});
    // The selection is made while a@x is enabled, but the account is disabled before Apply.
    test.disable(account);
    apply();
    QCOMPARE(content(mimeapps()), QByteArray("[Default Applications]\nx-scheme-handler/irc=chat.desktop\n"));
}

// Adds the contact to the roster as an available, mutually subscribed buddy of the account and
// opens its chat window; the caller checks the result for null.
VeskChatWindow *TestSettingsApply::openChat(VeskTestAccounts &accounts, VeskAccountConnection *account,
                                            const QString &id)
{
    const VeskBuddyContact contact = VeskRoster::getInstance()->addContact(
        account, id, id, accounts.protocol().createPresenceWithFlag(VeskPresence::Available, QString()), QString(),
        QString(), VeskSubscriptionType(QStringLiteral("both"), QStringLiteral("both"), 3));
    return VeskChatManager::getInstance()->createChatWindow(contact);
}

void TestSettingsApply::chatViewsRedrawn()
{
    VeskTestAccounts &test = m_world->accounts(QStringLiteral("Test"));
    VeskAccountConnection *alice = test.add(QStringLiteral("a"));
    VeskAccountConnection *bob = test.add(QStringLiteral("b"));
    alice->setAlias(QStringLiteral("Alice"));
    bob->setAlias(QStringLiteral("Bob"));
    // Three hours east of UTC, so local time and UTC differ.
    const QByteArray zone = qgetenv("TZ");
    // POSIX TZ signs are inverted, so "UTC-3" is three hours ahead of UTC; tzset makes the C
    // library pick it up now.
    qputenv("TZ", "UTC-3");
    tzset();
    // Restores the previous zone, or unsets it if it was unset, when the test ends, on failure
    // too.
    auto restoreZone = qScopeGuard([&] {
        zone.isNull() ? qunsetenv("TZ") : qputenv("TZ", zone);
        tzset();
    });
    // Whole seconds in UTC, two minutes back, so the round trip through the archive can compare
    // equal to the rendered time.
    const QDateTime sent = QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch() - 120, Qt::UTC);
    VeskArchiveManager *archive = VeskArchiveManager::getInstance();
    archive->addMessage(QStringLiteral("ann"), QStringLiteral("a"), QStringLiteral("Test"),
                        QStringLiteral("hi <b>a</b>"), VeskArchiveBackendConversationEntry::Received, sent, QString());
    archive->addMessage(QStringLiteral("ann"), QStringLiteral("a"), QStringLiteral("Test"), QStringLiteral("hello ann"),
                        VeskArchiveBackendConversationEntry::Sent, sent.addSecs(5), QString());
    VeskChatWindow *ann = openChat(test, alice, QStringLiteral("ann"));
    VeskChatWindow *ben = openChat(test, bob, QStringLiteral("ben"));
    QVERIFY(ann && ben);
    // Shown in the view but not archived, so a refill from the archive drops it.
    ann->appendText(QStringLiteral("not archived"), VeskChatWindow::InfoMessage, QString(), true);
    VeskConferenceChatWindow *room = VeskConferenceChatManager::getInstance()->createConferenceChatWindow(
        alice, QStringLiteral("room@conf"), QStringLiteral("alice"), QStringLiteral("Room"), QStringLiteral("Room"),
        {});
    QVERIFY(room && room->styledChat());
    // One message in the room view, confirmed rendered, so the later empty room view shows it was
    // cleared by Apply.
    room->styledChat()->addMessage(VeskChatMessage(QStringLiteral("said in the room"), QDateTime::currentDateTime(),
                                                   VeskChatWindow::BuddyMessage, QStringLiteral("ann"), {}, true),
                                   false);
    room->styledChat()->reloadHtml();
    QCOMPARE(room->styledChat()->getRenderedMessages().size(), 1);

    // A font size change makes Apply redraw the open chat views.
    edit({"Chat", "chat_font_size", 15});
    apply();

    // Without a nick of one's own, each view shows its account's alias.
    QCOMPARE(RendererState::ownName(ann->styledChat()), QStringLiteral("Alice"));
    QCOMPARE(RendererState::ownName(ben->styledChat()), QStringLiteral("Bob"));
    const QList<VeskChatMessage> shown = ann->styledChat()->getRenderedMessages();
    QCOMPARE(texts(shown), (QStringList {"hi <b>a</b>", "hello ann"}));
    // Archive direction decides the style: Received becomes BuddyMessage and Sent becomes
    // MyMessage.
    QCOMPARE(shown.at(0).style, int(VeskChatWindow::BuddyMessage));
    QCOMPARE(shown.at(1).style, int(VeskChatWindow::MyMessage));
    // The time comes back in local time but as the same instant. For example, 12:00:00 UTC shows
    // as 15:00:00 here; QTime::addSecs wraps past midnight, so the comparison holds near the day
    // boundary too.
    QCOMPARE(shown.at(0).time.timeSpec(), Qt::LocalTime);
    QCOMPARE(shown.at(0).time.toUTC(), sent);
    QCOMPARE(shown.at(0).time.time(), sent.time().addSecs(3 * 3600));
    QVERIFY(shown.at(0).parse);
    // ben has no archived messages, so its refilled view is empty.
    QVERIFY(ben->styledChat()->getRenderedMessages().isEmpty());
    // Conference views are emptied, not refilled.
    QVERIFY(room->styledChat()->getRenderedMessages().isEmpty());

    // With a nick of one's own, every view shows it.
    edit({"Chat", "chat_nick", "Me"});
    apply();
    QCOMPARE(RendererState::ownName(ann->styledChat()), QStringLiteral("Me"));
    QCOMPARE(RendererState::ownName(ben->styledChat()), QStringLiteral("Me"));
}

void TestSettingsApply::chatViewsRefilledWithoutArchive()
{
    VeskTestAccounts &test = m_world->accounts(QStringLiteral("Test"));
    VeskAccountConnection *alice = test.add(QStringLiteral("a"));
    // Archiving of chats is switched off before the window opens, so the lines below exist only in
    // the view.
    store()->writeGlobalSetting(VeskField::checkBox(QString(), QStringLiteral("add_to_archive_chats"), false));
    VeskChatWindow *ann = openChat(test, alice, QStringLiteral("ann"));
    QVERIFY(ann);
    ann->appendText(QStringLiteral("first"), VeskChatWindow::BuddyMessage, QString(), true);
    ann->appendText(QStringLiteral("second"), VeskChatWindow::MyMessage, QString(), true);
    const QStringList before = texts(ann->styledChat()->getRenderedMessages());
    QVERIFY(before.contains("first") && before.contains("second"));

    // Another setting that redraws views; the view must keep its own lines in their order because
    // there is no archive to refill from.
    edit({"Chat", "chat_show_emoticons", false});
    apply();
    QCOMPARE(texts(ann->styledChat()->getRenderedMessages()), before);
}

VESK_TEST_MAIN(TestSettingsApply)
#include "tst_settingsapply.moc"
