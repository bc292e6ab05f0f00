/*
 * Tests the registration wizard in its three modes: registration against pages served by
 * RegistrationPages, the first-run assistant run modally, and import from an old installation.
 * init() starts a fresh page server for each test, and each test builds only the fixtures it needs
 * (network, profile, plug-in descriptions) into members. cleanup() tears these down in a fixed
 * order. First-run tests go through runFirstRun(), whose scripted modal handler drives the dialog
 * while exec() blocks and rejects it if the driver did not finish it. Widgets are reached by
 * object name through part(), so the wizard's object names are part of what these tests check.
 */
#include "vesktest.h"

#include "registrationpages.h"
#include "veskaccountconnection.h"
#include "veskaccountmanager.h"
#include "veskaccountstab.h"
#include "veskconstrange.h"
#include "veskfieldwidget.h"
#include "vesknetfixture.h"
#include "veskoldinstallation.h"
#include "veskplugindata.h"
#include "veskpluginmanager.h"
#include "veskpluginmanager_p.h"
#include "veskpresence.h"
#include "veskprofilefixture.h"
#include "veskprofilemanager.h"
#include "veskprotocoldata.h"
#include "veskprotocolplugin.h"
#include "veskregistrationanswer.h"
#include "veskregistrationwizard.h"
#include "veskscriptedmodals.h"
#include "vesksettingsmanager.h"
#include "vesksettingsmanager_p.h"
#include "vesktestaccounts.h"
#include "vesktimescale.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCommandLinkButton>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRegExpValidator>
#include <QScreen>
#include <QSettings>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTimer>
#include <QWebFrame>
#include <QWebView>

#include <functional>
#include <memory>

namespace {

// The installation's setting that names the registration page.
void configureRegistration(const QUrl &url)
{
    // The settings file lives in the writable generic config location, which may not exist yet in
    // a fresh test environment, hence the mkpath.
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    QDir().mkpath(dir);
    QSettings settings(dir + QStringLiteral("/VeskNet.ini"), QSettings::IniFormat);
    // Each call overwrites the previous value, so firstRunChoices can try several URLs in a row
    // against the same file.
    settings.setValue(QStringLiteral("Registration_Url"), url.toString());
    // Writes to disk now, so that a separate QSettings reader opened by the wizard sees the value.
    settings.sync();
}

template<typename T> T *part(QWidget *window, const char *name)
{
    // findChild searches all descendants by object name and gives null when nothing matches, so
    // callers that dereference the result rely on the name existing.
    return window->findChild<T *>(QLatin1String(name));
}

QString accountPath(const QString &login)
{
    // Goes through the settings manager's private instance so the path matches the one the program
    // writes, for the "VeskNet" protocol.
    return VeskSettingsManagerPrivate::settingsMgrPrivInstance->accountFilePath(login, QStringLiteral("VeskNet"));
}

// The account file's general values as stored, the password decoded as the program reads it.
QHash<QString, QString> accountValues(const QString &login)
{
    QHash<QString, QString> values;
    // With no account file the hash stays empty, so value() on it yields empty strings and the
    // tests' comparisons fail plainly instead of crashing.
    if (!QFile::exists(accountPath(login)))
        return values;
    QSettings raw(accountPath(login), QSettings::IniFormat);
    // Raw keys come as stored; the stored password is scrambled, so it is replaced below by the
    // text the settings manager decodes.
    for (const QString &key : vesk_constRange(raw.allKeys()))
        values.insert(key, raw.value(key).toString());
    const QList<VeskField> fields =
        VeskSettingsManagerPrivate::settingsMgrPrivInstance->readAccountGlobals(login, QStringLiteral("VeskNet"));
    for (const VeskField &field : fields) {
        if (field.getId() == QLatin1String("password"))
            values.insert(field.getId(), field.getText());
    }
    return values;
}

// A protocol description as a loader reports it, entered in the plug-in manager.
_VeskPluginData *addDescription(const QString &name, const QString &mask, const QStringList &presences,
                                const QList<VeskField> &settings)
{
    // Builds the description as a plug-in loader would, with one presence per id whose display
    // text is the id upper-cased, e.g. "away" shown as "AWAY".
    auto *description = new _VeskPluginData;
    description->name = name;
    // The friendly name is what the wizard's protocol combo shows, which is why tests look entries
    // up as "<name> protocol".
    description->friendlyName = name + QStringLiteral(" protocol");
    description->loaderId = QStringLiteral("TestLoader");
    description->type = 1;
    description->protocolData = new _VeskProtocolData;
    description->protocolData->protocolName = name;
    description->protocolData->validIdMask = mask;
    description->protocolData->accountSettings = settings;
    for (const QString &id : presences) {
        auto *presence = new _VeskProtocolPresenceData;
        presence->id = id;
        presence->display = id.toUpper();
        description->protocolData->presences.append(presence);
    }
    // Entered through the manager's private part; callers keep the pointer in m_descriptions so
    // cleanup() can remove it again.
    VeskPluginManager::getInstance()->d->addPluginData(description, nullptr);
    return description;
}

} // namespace

// Each slot is one test; a test creates the fixtures it needs into the members below, and init()
// and cleanup() give every test a fresh page server and an empty plug-in list.
class tst_RegistrationWizard : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void answerMarkup_data();
    void answerMarkup();
    void registrationStoresThePageAnswer();
    void badAnswersStoreNothing_data();
    void badAnswersStoreNothing();
    void answerFromAnotherPortIsIgnored();
    void failedLoadsBackOff();
    void registrationWithoutAPage();
    void firstRunRegistrationMakesTheProfile();
    void firstRunChoices();
    void existingAccount_data();
    void existingAccount();
    void existingProfileIsLoaded();
    void firstProfileOpensAtTheNextStart_data();
    void firstProfileOpensAtTheNextStart();
    void protocolChangeAdaptsThePage();
    void grownPageStaysOnTheScreen();
    void importPages();
    void closingMidImportWaitsForTheThread();
    void importEverythingThroughTheWizard();

private:
    using Drive = std::function<void(QDialog *dialog)>;
    // Runs a first-run wizard modally; `drive` acts in it while it runs. Returns result().
    int runFirstRun(const Drive &drive);
    // A registration wizard on the page server, with the home network's plug-in registered.
    VeskRegistrationWizard *startRegistration();

    // Network fixture, created only by tests that register on the home network through
    // startRegistration().
    std::unique_ptr<VeskNetFixture> m_net;
    // Profile fixture; constructed with an empty name it leaves no profile loaded, as the
    // first-run tests need.
    std::unique_ptr<VeskProfileFixture> m_profile;
    std::unique_ptr<RegistrationPages> m_pages;
    // A QPointer, so tests can check that the wizard deleted itself and cleanup() does not delete
    // it twice.
    QPointer<VeskRegistrationWizard> m_wizard;
    // Descriptions added by addDescription(), removed from the plug-in manager in cleanup().
    QList<_VeskPluginData *> m_descriptions;
};

void tst_RegistrationWizard::init()
{
    // The first-run assistant offers this name as the default profile name, which tests check as
    // "tester".
    qputenv("USER", "tester");
    m_pages = std::make_unique<RegistrationPages>();
    QVERIFY(m_pages->listen());
}

void tst_RegistrationWizard::cleanup()
{
    // data() is null if the wizard already deleted itself, and deleting null does nothing. It goes
    // first so its browser, and any connection a test made to it, is gone before the test's locals
    // are.
    delete m_wizard.data();
    for (_VeskPluginData *description : qAsConst(m_descriptions))
        VeskPluginManager::getInstance()->d->removePluginData(description);
    m_descriptions.clear();
    delete VeskAccountsTab::instance;
    // Runs pending deleteLater deletions now, before the fixtures below are reset.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    m_net.reset();
    delete VeskProtocolPlugin::instance;
    m_profile.reset();
    m_pages.reset();
    // failedLoadsBackOff shrinks all waits; this restores normal timing for the following tests.
    VeskTimeScale::setFactor(1);
}

void tst_RegistrationWizard::answerMarkup_data()
{
    QTest::addColumn<QString>("html");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("login");
    QTest::addColumn<QString>("password");
    // The marker must appear exactly, in lower case, and the login and password tags are searched
    // for after it.
    const QString marker = QStringLiteral("<p>x</p><confirmation type=\"ok\">");
    // With no marker the page is not treated as an answer at all, so nothing is reported.
    QTest::newRow("no marker") << "<login n=\"a\"></login><password n=\"b\"></password>"
                               << int(VeskRegistrationAnswer::NoAnswer) << ""
                               << "";
    QTest::newRow("marker in other case")
        << "<CONFIRMATION type=\"ok\"><login n=\"a\"></login><password n=\"b\"></password>"
        << int(VeskRegistrationAnswer::NoAnswer) << ""
        << "";
    // Values are taken verbatim: the entity in "a&amp;b" is not decoded.
    QTest::newRow("values taken as written")
        << marker + "<login n=\"jan.k@vesknet\"></login><password n=\"a&amp;b\"></password>"
        << int(VeskRegistrationAnswer::Confirmed) << "jan.k@vesknet"
        << "a&amp;b";
    // The login must follow the marker, and the password must follow the login; otherwise the
    // answer counts as incomplete.
    QTest::newRow("login before the marker") << "<login n=\"a\"></login>" + marker + "<password n=\"b\"></password>"
                                             << int(VeskRegistrationAnswer::Incomplete) << ""
                                             << "";
    QTest::newRow("password first") << marker + "<password n=\"b\"></password><login n=\"a\"></login>"
                                    << int(VeskRegistrationAnswer::Incomplete) << ""
                                    << "";
    QTest::newRow("no password closer") << marker + "<login n=\"a\"></login><password n=\"b\">"
                                        << int(VeskRegistrationAnswer::Incomplete) << ""
                                        << "";
    // A login the protocol mask rejects, or an empty value, makes the answer invalid, not
    // incomplete.
    QTest::newRow("login outside the mask") << marker + "<login n=\"a b\"></login><password n=\"b\"></password>"
                                            << int(VeskRegistrationAnswer::Invalid) << ""
                                            << "";
    QTest::newRow("empty login") << marker + "<login n=\"\"></login><password n=\"b\"></password>"
                                 << int(VeskRegistrationAnswer::Invalid) << ""
                                 << "";
    QTest::newRow("empty password") << marker + "<login n=\"a\"></login><password n=\"\"></password>"
                                    << int(VeskRegistrationAnswer::Invalid) << ""
                                    << "";
    // 256 characters is the longest accepted login; 257 is rejected, and the same limit applies to
    // the password.
    QTest::newRow("longest login") << marker + "<login n=\"" + QString(256, QLatin1Char('a'))
            + "\"></login><password n=\"b\"></password>"
                                   << int(VeskRegistrationAnswer::Confirmed) << QString(256, QLatin1Char('a')) << "b";
    QTest::newRow("login too long") << marker + "<login n=\"" + QString(257, QLatin1Char('a'))
            + "\"></login><password n=\"b\"></password>"
                                    << int(VeskRegistrationAnswer::Invalid) << ""
                                    << "";
    QTest::newRow("password too long") << marker + "<login n=\"a\"></login><password n=\""
            + QString(257, QLatin1Char('p')) + "\"></password>"
                                       << int(VeskRegistrationAnswer::Invalid) << ""
                                       << "";
}

void tst_RegistrationWizard::answerMarkup()
{
    QFETCH(QString, html);
    QFETCH(int, status);
    QFETCH(QString, login);
    QFETCH(QString, password);
    // The home network's own mask.
    const QString mask = QStringLiteral("[A-Z|a-z|0-9|_|\\-|.]+(@[A-Z|a-z|0-9|_|\\-|.]+){0,1}");
    // Whatever the status, login and password stay empty unless the answer is confirmed, as every
    // non-confirmed row expects.
    const VeskRegistrationAnswer answer = VeskRegistrationAnswer::read(html, mask);
    QCOMPARE(int(answer.status), status);
    QCOMPARE(answer.login, login);
    QCOMPARE(answer.password, password);
}

VeskRegistrationWizard *tst_RegistrationWizard::startRegistration()
{
    // The network fixture must exist before the wizard so the home network's plug-in is there to
    // take the registered account.
    m_net = std::make_unique<VeskNetFixture>();
    // The URL is written before the wizard is built because the wizard starts loading its page by
    // itself; the tests only wait for loads.
    configureRegistration(m_pages->url());
    // Kept in m_wizard so cleanup() deletes it if the test does not close it.
    m_wizard = new VeskRegistrationWizard(VeskRegistrationWizard::Registration);
    return m_wizard;
}

void tst_RegistrationWizard::registrationStoresThePageAnswer()
{
    // The form at "/" is the first load; "/done" carries the confirmation, whose password has an
    // entity that must be stored verbatim.
    m_pages->serve(QStringLiteral("/"), RegistrationPages::formPage());
    m_pages->serve(QStringLiteral("/done"), RegistrationPages::confirmation("new.user", "p&amp;ss-42"));
    VeskRegistrationWizard *wizard = startRegistration();
    QWidget *window = wizard->getWindow();
    QCOMPARE(window->windowTitle(), QStringLiteral("Registration assistant"));
    auto *browser = part<QWebView>(window, "RegistrationWizard_Browser");
    QVERIFY(browser);
    QSignalSpy loads(browser, &QWebView::loadFinished);
    QSignalSpy closed(wizard, &VeskRegistrationWizard::closed);

    // The first load is the form only; stack index 1 is the browser page, and no account exists
    // until a confirmation arrives.
    QTRY_COMPARE(loads.count(), 1);
    QCOMPARE(m_pages->requests, QStringList {QStringLiteral("/")});
    QCOMPARE(part<QStackedWidget>(window, "RegistrationWizard_Stack")->currentIndex(), 1);
    QVERIFY(!QFile::exists(accountPath(QStringLiteral("new.user"))));

    // The user sends the service's form; its answer comes back.
    browser->setUrl(QUrl(m_pages->url().toString() + QStringLiteral("/done")));
    QTRY_COMPARE(loads.count(), 2);
    const QHash<QString, QString> values = accountValues(QStringLiteral("new.user"));
    QCOMPARE(values.value(QStringLiteral("alias")), QStringLiteral("new.user"));
    QCOMPARE(values.value(QStringLiteral("password")), QStringLiteral("p&amp;ss-42"));
    QCOMPARE(values.value(QStringLiteral("password/remember")), QStringLiteral("true"));
    QCOMPARE(values.value(QStringLiteral("enabled")), QStringLiteral("true"));
    QCOMPARE(values.value(QStringLiteral("presence/default/type")), QStringLiteral("available"));
    // Only the default presence is written at registration; no last presence exists yet.
    QVERIFY(!values.contains(QStringLiteral("presence/last/type")));
    // Kept scrambled on disk.
    QFile file(accountPath(QStringLiteral("new.user")));
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The plain password must not appear anywhere in the file's bytes.
    QVERIFY(!file.readAll().contains("p&amp;ss-42"));
    file.close();
    // Registered into the loaded profile, and opened since the protocol is registered.
    QCOMPARE(VeskProfileManager::getInstance()->getCurrentProfile(), QStringLiteral("test"));
    VeskAccountConnection *account =
        VeskAccountManager::getInstance()->getAccount(QStringLiteral("new.user"), QStringLiteral("VeskNet"));
    QVERIFY(account);
    QCOMPARE(account->getDefaultPresence().getId(), QStringLiteral("available"));

    // Reloading the confirmation writes nothing again.
    QVERIFY(QFile::remove(accountPath(QStringLiteral("new.user"))));
    browser->reload();
    QTRY_COMPARE(loads.count(), 3);
    // The reload did reach the server (third request) and got the same confirmation from m_last,
    // yet the file stays absent: an answer is stored once.
    QCOMPARE(m_pages->requests.count(), 3);
    QVERIFY(!QFile::exists(accountPath(QStringLiteral("new.user"))));

    auto *next = part<QPushButton>(window, "RegistrationWizard_Next");
    QVERIFY(part<QFrame>(window, "RegistrationWizard_NavigationFrame")->isVisibleTo(window));
    QVERIFY(!part<QPushButton>(window, "RegistrationWizard_Back")->isVisibleTo(window));
    // After a stored answer the only way on is Close, with Back hidden.
    QCOMPARE(next->text(), QStringLiteral("Close"));
    next->click();
    QCOMPARE(closed.count(), 1);
    QCOMPARE(wizard->result(), 1);
    // The wizard deletes itself later once closed; flushing deferred deletions lets the QPointer
    // show that.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!m_wizard);
}

void tst_RegistrationWizard::badAnswersStoreNothing_data()
{
    QTest::addColumn<QByteArray>("answer");
    // The login tag has text before its closer, so the value is not followed directly by
    // "></login>" and the answer is not accepted.
    QTest::newRow("login closer missing") << QByteArray(
        "<confirmation type=\"ok\"><login n=\"new.user\">x</login><password n=\"pw\"></password></confirmation>");
    QTest::newRow("password missing") << QByteArray("<confirmation type=\"ok\"><login n=\"new.user\"></login>");
    QTest::newRow("login outside the mask") << RegistrationPages::confirmation("new user!", "pw");
    QTest::newRow("empty password") << RegistrationPages::confirmation("new.user", "");
}

void tst_RegistrationWizard::badAnswersStoreNothing()
{
    QFETCH(QByteArray, answer);
    VeskScriptedModals modals;
    // Each bad answer is expected to raise exactly one message box, which the script dismisses
    // with OK.
    modals.enqueue(VeskScriptedModals::press(QMessageBox::Ok));
    m_pages->serve(QStringLiteral("/"), RegistrationPages::page(answer));
    VeskRegistrationWizard *wizard = startRegistration();
    QTRY_COMPARE(modals.seen.count(), 1);
    QCOMPARE(modals.seen.first().className, QStringLiteral("QMessageBox"));
    QCOMPARE(modals.unexpected, 0);
    // The whole accounts folder is checked, so an account stored under any name would fail the
    // test.
    QDir accounts(QFileInfo(accountPath(QStringLiteral("new.user"))).path());
    QCOMPARE(accounts.entryList(QDir::Files), QStringList());
    // Next never turns into Close when no answer was stored.
    QVERIFY(part<QPushButton>(wizard->getWindow(), "RegistrationWizard_Next")->text() != QLatin1String("Close"));
}

void tst_RegistrationWizard::answerFromAnotherPortIsIgnored()
{
    VeskScriptedModals modals;
    // A second server on another loopback port serves a valid confirmation as its root page.
    RegistrationPages elsewhere;
    QVERIFY(elsewhere.listen());
    elsewhere.serve(QStringLiteral("/"), RegistrationPages::confirmation("new.user", "pw"));
    m_pages->serve(QStringLiteral("/"), RegistrationPages::formPage());
    VeskRegistrationWizard *wizard = startRegistration();
    auto *browser = part<QWebView>(wizard->getWindow(), "RegistrationWizard_Browser");
    QSignalSpy loads(browser, &QWebView::loadFinished);
    QTRY_COMPARE(loads.count(), 1);
    browser->setUrl(elsewhere.url());
    QTRY_COMPARE(loads.count(), 2);
    QCOMPARE(elsewhere.requests, QStringList {QStringLiteral("/")});
    // The browser shows the confirmation, but since it came from another port no account is
    // written and no message box appears.
    QVERIFY(browser->page()->mainFrame()->toHtml().contains(QLatin1String("<confirmation type=\"ok\">")));
    QVERIFY(!QFile::exists(accountPath(QStringLiteral("new.user"))));
    QCOMPARE(modals.seen.count(), 0);
    QCOMPARE(modals.unexpected, 0);
}

void tst_RegistrationWizard::failedLoadsBackOff()
{
    // Scales every wait down so the five back-offs fit in the test's timeout.
    VeskTimeScale::setFactor(0.01);
    // The 500 comes once; thenRefuse closes the server, so each retry after it meets a refused
    // connection.
    m_pages->serve(QStringLiteral("/"), "<html><body>broken</body></html>", 500, true);
    VeskRegistrationWizard *wizard = startRegistration();
    auto *browser = part<QWebView>(wizard->getWindow(), "RegistrationWizard_Browser");
    // The wizard's only QTimer child is the retry timer; findChild returns the first match.
    auto *timer = wizard->findChild<QTimer *>();
    QVERIFY(timer);
    // What the wizard arranged after each finished load.
    QList<int> waits;
    connect(browser, &QWebView::loadFinished, this,
            // cleanup() deletes the sender first.
            [&waits, timer] { waits.append(timer->isActive() ? timer->interval() : -1); });  // clazy:exclude=lambda-in-connect
    // The wizard's own error text replaces the page once it stops retrying.
    QTRY_VERIFY_WITH_TIMEOUT(browser->page()->mainFrame()->toPlainText().contains(QLatin1String("could not be loaded")),
                             10000);
    QVERIFY(waits.size() >= 6);
    // The wait doubles after each failed load, from 1000 to 16000 scaled, and after the sixth
    // failure no retry is armed.
    const QList<int> expected = {VeskTimeScale::interval(1000),  VeskTimeScale::interval(2000),
                                 VeskTimeScale::interval(4000),  VeskTimeScale::interval(8000),
                                 VeskTimeScale::interval(16000), -1};
    QCOMPARE(waits.mid(0, 6), expected);
    QVERIFY(!timer->isActive());
    // One answer of 500, then five refused connections.
    QCOMPARE(m_pages->requests, QStringList {QStringLiteral("/")});
    // Escape still leaves.
    QTest::keyClick(wizard->getWindow(), Qt::Key_Escape);
    // Escape rejects the wizard, giving result 0.
    QCOMPARE(wizard->result(), 0);
}

void tst_RegistrationWizard::registrationWithoutAPage()
{
    // A profile fixture but no configureRegistration(), so no page URL is set.
    m_profile = std::make_unique<VeskProfileFixture>();
    m_wizard = new VeskRegistrationWizard(VeskRegistrationWizard::Registration);
    auto *browser = part<QWebView>(m_wizard->getWindow(), "RegistrationWizard_Browser");
    QTRY_VERIFY(browser->page()->mainFrame()->toPlainText().contains(QLatin1String("No registration page")));
    QCOMPARE(m_pages->requests, QStringList());
    // The timer exists but is not armed: a missing URL is not retried.
    QVERIFY(m_wizard->findChild<QTimer *>() && !m_wizard->findChild<QTimer *>()->isActive());
}

int tst_RegistrationWizard::runFirstRun(const Drive &drive)
{
    VeskScriptedModals modals;
    // exec() blocks, so the driver runs from the scripted-modal hook once the dialog is shown.
    modals.enqueue([&](QDialog *dialog) {
        bool finished = false;
        QObject context;
        connect(dialog, &QDialog::finished, &context, [&finished] { finished = true; }); // the context, declared after the locals, goes first; clazy:exclude=lambda-in-connect
        drive(dialog);
        // If the driver did not end the dialog, it is rejected so exec() returns and the test
        // cannot hang.
        if (!finished)
            dialog->reject();
        return dialog->result();
    });
    // Built with no mode argument, which is the first-run assistant.
    m_wizard = new VeskRegistrationWizard;
    QSignalSpy closed(m_wizard.data(), &VeskRegistrationWizard::closed);
    m_wizard->exec();
    const int result = m_wizard->result();
    // QCOMPARE returns from the enclosing function on failure, which a function returning int
    // cannot do; each call is wrapped in a lambda returning void.
    [&] { QCOMPARE(modals.unexpected, 0); }();
    [&] { QCOMPARE(closed.count(), 1); }();
    // The creator deletes a wizard it ran; its own pending deletion is dropped.
    delete m_wizard.data();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return result;
}

void tst_RegistrationWizard::firstRunRegistrationMakesTheProfile()
{
    // An empty name leaves no profile loaded, the first-run condition.
    m_profile = std::make_unique<VeskProfileFixture>(QString());
    configureRegistration(m_pages->url());
    m_pages->serve(QStringLiteral("/"), RegistrationPages::formPage());
    m_pages->serve(QStringLiteral("/done"), RegistrationPages::confirmation("carol.k", "secret"));
    const int result = runFirstRun([&](QDialog *dialog) {
        auto *next = part<QPushButton>(dialog, "RegistrationWizard_Next");
        auto *back = part<QPushButton>(dialog, "RegistrationWizard_Back");
        // Choosing Register goes to the profile name page first, which offers "tester" from
        // init().
        part<QCommandLinkButton>(dialog, "RegistrationWizard_Register")->click();
        auto *name = part<QLineEdit>(dialog, "RegistrationWizard_ProfileName");
        QCOMPARE(name->text(), QStringLiteral("tester"));
        name->setText(QStringLiteral("carol"));
        next->click();
        auto *browser = part<QWebView>(dialog, "RegistrationWizard_Browser");
        QSignalSpy loads(browser, &QWebView::loadFinished);
        QTRY_COMPARE(loads.count(), 1);
        // While waiting for an answer the user can go back but not on.
        QVERIFY(!next->isEnabled());
        QVERIFY(back->isEnabled());
        // Nothing is made before the answer.
        QVERIFY(VeskProfileManager::getInstance()->getCurrentProfile().isEmpty());
        browser->setUrl(QUrl(m_pages->url().toString() + QStringLiteral("/done")));
        QTRY_COMPARE(loads.count(), 2);
        QVERIFY(next->isEnabled());
        // After a confirmed answer Back is disabled so the stored account cannot be registered
        // twice.
        QVERIFY(!back->isEnabled());
        QCOMPARE(next->text(), QStringLiteral("Next"));
        next->click();
    });
    QCOMPARE(result, 1);
    // The profile is made and loaded only after the answer, under the name entered earlier.
    QCOMPARE(VeskProfileManager::getInstance()->getCurrentProfile(), QStringLiteral("carol"));
    const QHash<QString, QString> values = accountValues(QStringLiteral("carol.k"));
    QCOMPARE(values.value(QStringLiteral("password")), QStringLiteral("secret"));
    QCOMPARE(values.value(QStringLiteral("alias")), QStringLiteral("carol.k"));
    // The next start opens it without asking.
    m_profile->restart();
    QCOMPARE(VeskProfileManager::getInstance()->getDefaultProfile(), QStringLiteral("carol"));
}

void tst_RegistrationWizard::firstRunChoices()
{
    m_profile = std::make_unique<VeskProfileFixture>(QString());
    // No registration page configured: nothing to register on.
    int result = runFirstRun([&](QDialog *dialog) {
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Vesk7 - First run assistant"));
        // The first-run dialog has no close button; Escape still rejects it below.
        QVERIFY(!(dialog->windowFlags() & Qt::WindowCloseButtonHint));
        QVERIFY(dialog->windowFlags() & Qt::CustomizeWindowHint);
        // Without a configured page, Register is hidden and only adding an existing account is
        // offered.
        QVERIFY(!part<QCommandLinkButton>(dialog, "RegistrationWizard_Register")->isVisibleTo(dialog));
        QVERIFY(part<QCommandLinkButton>(dialog, "RegistrationWizard_AddAccount")->isVisibleTo(dialog));
        QVERIFY(!part<QFrame>(dialog, "RegistrationWizard_NavigationFrame")->isVisibleTo(dialog));
        QVERIFY(!dialog->styleSheet().isEmpty());
        // The theme placeholder must have been replaced in the style sheet.
        QVERIFY(!dialog->styleSheet().contains(QLatin1String("$$THEME_PATH$$")));
        QTest::keyClick(dialog, Qt::Key_Escape);
    });
    QCOMPARE(result, 0);
    // Escaping the assistant creates no profile.
    QVERIFY(VeskProfileManager::getInstance()->getProfilesList().isEmpty());

    // Only https, or http to this machine, counts as a registration page.
    configureRegistration(QUrl(QStringLiteral("http://registration.example")));
    QVERIFY(VeskRegistrationWizard::registrationUrl().isEmpty());
    configureRegistration(QUrl(QStringLiteral("https://registration.example/path?q=1")));
    QVERIFY(VeskRegistrationWizard::registrationUrl().isEmpty());
    configureRegistration(QUrl(QStringLiteral("https://registration.example")));
    QCOMPARE(VeskRegistrationWizard::registrationUrl(), QUrl(QStringLiteral("https://registration.example")));
    configureRegistration(m_pages->url());
    result = runFirstRun([&](QDialog *dialog) {
        QVERIFY(part<QCommandLinkButton>(dialog, "RegistrationWizard_Register")->isVisibleTo(dialog));
    });
    QCOMPARE(result, 0);
}

void tst_RegistrationWizard::existingAccount_data()
{
    QTest::addColumn<QString>("alias");
    QTest::addColumn<bool>("remember");
    QTest::addColumn<QString>("storedAlias");
    QTest::addColumn<QString>("storedPassword");
    // Given alias and remembered password are stored as given.
    QTest::newRow("alias and password") << "Bobby" << true << "Bobby"
                                        << "pw-1";
    // With no alias the login "bob" is stored as alias, and with the password not remembered an
    // empty password is stored.
    QTest::newRow("no alias, password forgotten") << "" << false << "bob"
                                                  << "";
}

void tst_RegistrationWizard::existingAccount()
{
    QFETCH(QString, alias);
    QFETCH(bool, remember);
    QFETCH(QString, storedAlias);
    QFETCH(QString, storedPassword);
    m_profile = std::make_unique<VeskProfileFixture>(QString());
    QString presence;
    const int result = runFirstRun([&](QDialog *dialog) {
        auto *next = part<QPushButton>(dialog, "RegistrationWizard_Next");
        part<QCommandLinkButton>(dialog, "RegistrationWizard_AddAccount")->click();
        auto *name = part<QLineEdit>(dialog, "RegistrationWizard_ProfileName");
        QCOMPARE(name->text(), QStringLiteral("tester"));
        QVERIFY(next->isEnabled());
        // A name with "/" and an empty name both disable Next.
        name->setText(QStringLiteral("a/b"));
        QVERIFY(!next->isEnabled());
        name->setText(QString());
        QVERIFY(!next->isEnabled());
        // The disabled button says why, next to the field.
        auto *hint = part<QLabel>(dialog, "RegistrationWizard_ProfileHint");
        QVERIFY(hint);
        // A name of only spaces counts as empty, and the hint explains it in plain text.
        name->setText(QStringLiteral("   "));
        QVERIFY(!next->isEnabled());
        QVERIFY(hint->isVisibleTo(dialog));
        QVERIFY2(hint->text().contains(QStringLiteral("Enter a name")), qPrintable(hint->text()));
        QCOMPARE(hint->textFormat(), Qt::PlainText);
        // Leading and trailing spaces are trimmed: the profile made is "alice".
        name->setText(QStringLiteral(" alice  "));
        QVERIFY(next->isEnabled());
        QVERIFY(!hint->isVisibleTo(dialog));
        next->click();

        // Stack index 5 is the account page, with the home network's protocol listed first.
        QCOMPARE(part<QStackedWidget>(dialog, "RegistrationWizard_Stack")->currentIndex(), 5);
        auto *protocols = part<QComboBox>(dialog, "RegistrationWizard_ProtocolCombo");
        QCOMPARE(protocols->itemText(0), VeskProtocolPlugin::getInstance()->friendlyName());
        QVERIFY(!next->isEnabled());
        part<QLineEdit>(dialog, "RegistrationWizard_UsernameEdit")->setText(QStringLiteral("bob"));
        // Next needs both login and password.
        QVERIFY(!next->isEnabled());
        part<QLineEdit>(dialog, "RegistrationWizard_PasswordEdit")->setText(QStringLiteral("pw-1"));
        QVERIFY(next->isEnabled());
        part<QLineEdit>(dialog, "RegistrationWizard_AliasEdit")->setText(alias);
        part<QCheckBox>(dialog, "RegistrationWizard_RememberPasswordCheckbox")->setChecked(remember);
        auto *presences = part<QComboBox>(dialog, "RegistrationWizard_PresenceCombo");
        QVERIFY(presences->count() > 1);
        // The last presence is picked so the stored default differs from the default choice; its
        // id is read back from the item data.
        presences->setCurrentIndex(presences->count() - 1);
        presence = presences->currentData().toString();
        QVERIFY(!presence.isEmpty());
        next->click();
    });
    QCOMPARE(result, 1);
    QCOMPARE(VeskProfileManager::getInstance()->getCurrentProfile(), QStringLiteral("alice"));
    const QHash<QString, QString> values = accountValues(QStringLiteral("bob"));
    QCOMPARE(values.value(QStringLiteral("alias")), storedAlias);
    QCOMPARE(values.value(QStringLiteral("password")), storedPassword);
    QCOMPARE(values.value(QStringLiteral("password/remember")), QVariant(remember).toString());
    QCOMPARE(values.value(QStringLiteral("enabled")), QStringLiteral("true"));
    // The last presence is always stored as available, whichever default was chosen.
    QCOMPARE(values.value(QStringLiteral("presence/last/type")), QStringLiteral("available"));
    QCOMPARE(values.value(QStringLiteral("presence/default/type")), presence);
    // The protocol's own options go with the account.
    QSettings raw(accountPath(QStringLiteral("bob")), QSettings::IniFormat);
    raw.beginGroup(QStringLiteral("protofields"));
    // The protofields group is present exactly when the protocol has account settings of its own.
    QCOMPARE(raw.childKeys().isEmpty(), VeskProtocolPlugin::getInstance()->getAccountSettings().isEmpty());
}

void tst_RegistrationWizard::existingProfileIsLoaded()
{
    m_profile = std::make_unique<VeskProfileFixture>(QString());
    // A profile of the same name exists before the assistant runs.
    VeskProfileManager::getInstance()->addProfile(QStringLiteral("existing"));
    const int result = runFirstRun([&](QDialog *dialog) {
        auto *next = part<QPushButton>(dialog, "RegistrationWizard_Next");
        part<QCommandLinkButton>(dialog, "RegistrationWizard_AddAccount")->click();
        part<QLineEdit>(dialog, "RegistrationWizard_ProfileName")->setText(QStringLiteral("existing"));
        next->click();
        part<QLineEdit>(dialog, "RegistrationWizard_UsernameEdit")->setText(QStringLiteral("dora"));
        part<QLineEdit>(dialog, "RegistrationWizard_PasswordEdit")->setText(QStringLiteral("pw"));
        next->click();
    });
    QCOMPARE(result, 1);
    // Entering the existing name loads that profile instead of adding a second one.
    QCOMPARE(VeskProfileManager::getInstance()->getProfilesList(), QStringList {QStringLiteral("existing")});
    QCOMPARE(VeskProfileManager::getInstance()->getCurrentProfile(), QStringLiteral("existing"));
    QVERIFY(QFile::exists(accountPath(QStringLiteral("dora"))));
}

void tst_RegistrationWizard::firstProfileOpensAtTheNextStart_data()
{
    QTest::addColumn<QString>("earlierDefault");
    QTest::addColumn<QString>("opened");
    // With no earlier default the profile made here becomes the default; an earlier default is
    // kept.
    QTest::newRow("first profile") << QString() << "alice";
    QTest::newRow("a default chosen before") << "kept"
                                             << "kept";
}

// The start asks for a profile when there is no default or it has a password: the profile
// the assistant made is the one the next start opens by itself.
void tst_RegistrationWizard::firstProfileOpensAtTheNextStart()
{
    QFETCH(QString, earlierDefault);
    QFETCH(QString, opened);
    m_profile = std::make_unique<VeskProfileFixture>(QString());
    if (!earlierDefault.isEmpty()) {
        VeskProfileManager::getInstance()->addProfile(earlierDefault);
        VeskProfileManager::getInstance()->setProfileDefault(earlierDefault, true);
    }
    const int result = runFirstRun([&](QDialog *dialog) {
        auto *next = part<QPushButton>(dialog, "RegistrationWizard_Next");
        part<QCommandLinkButton>(dialog, "RegistrationWizard_AddAccount")->click();
        part<QLineEdit>(dialog, "RegistrationWizard_ProfileName")->setText(QStringLiteral("alice"));
        next->click();
        part<QLineEdit>(dialog, "RegistrationWizard_UsernameEdit")->setText(QStringLiteral("erin"));
        part<QLineEdit>(dialog, "RegistrationWizard_PasswordEdit")->setText(QStringLiteral("pw"));
        next->click();
    });
    QCOMPARE(result, 1);
    QCOMPARE(VeskProfileManager::getInstance()->getCurrentProfile(), QStringLiteral("alice"));

    // The next start reads "profiles.ini" afresh.
    m_profile->restart();
    VeskProfileManager *profiles = VeskProfileManager::getInstance();
    QCOMPARE(profiles->getDefaultProfile(), opened);
    // The opened profile has no password, so the next start need not ask for it.
    QVERIFY(profiles->getProfilePassword(opened).isEmpty());
}

void tst_RegistrationWizard::protocolChangeAdaptsThePage()
{
    // A profile is loaded already: the wizard keeps to it.
    m_profile = std::make_unique<VeskProfileFixture>();
    m_descriptions << addDescription(QStringLiteral("Jabberish"), QStringLiteral("[a-z]+@[a-z.]+"),
                                     {QStringLiteral("online"), QStringLiteral("away")},
                                     {VeskField::lineEdit(QStringLiteral("Host"), QStringLiteral("host"), QString())});
    m_descriptions << addDescription(QStringLiteral("Plain"), QString(), {QStringLiteral("here")}, {});
    const int result = runFirstRun([&](QDialog *dialog) {
        auto *next = part<QPushButton>(dialog, "RegistrationWizard_Next");
        auto *back = part<QPushButton>(dialog, "RegistrationWizard_Back");
        part<QCommandLinkButton>(dialog, "RegistrationWizard_AddAccount")->click();
        auto *name = part<QLineEdit>(dialog, "RegistrationWizard_ProfileName");
        QCOMPARE(name->text(), QStringLiteral("test"));
        QVERIFY(name->isReadOnly());
        next->click();

        auto *protocols = part<QComboBox>(dialog, "RegistrationWizard_ProtocolCombo");
        auto *login = part<QLineEdit>(dialog, "RegistrationWizard_UsernameEdit");
        auto *presences = part<QComboBox>(dialog, "RegistrationWizard_PresenceCombo");
        const auto presenceIds = [presences] {
            QStringList ids;
            for (int i = 0; i < presences->count(); ++i)
                ids << presences->itemData(i).toString();
            return ids;
        };
        const auto optionIds = [dialog] {
            const QList<VeskFieldWidget *> editors = dialog->findChildren<VeskFieldWidget *>();
            QStringList ids;
            for (VeskFieldWidget *editor : editors) {
                for (const VeskField &field : vesk_constRange(editor->getFields()))
                    ids << field.getId();
            }
            return ids;
        };
        const auto mask = [login] {
            const auto *validator = qobject_cast<const QRegExpValidator *>(login->validator());
            return validator ? validator->regExp().pattern() : QStringLiteral("<none>");
        };
        // Three entries: the home network's protocol first, then the two added descriptions.
        QCOMPARE(protocols->count(), 3);
        QCOMPARE(protocols->currentIndex(), 0);
        QCOMPARE(mask(), VeskProtocolPlugin::getInstance()->validIdMask());
        QStringList mainPresences;
        for (const VeskPresence &presence : vesk_constRange(VeskProtocolPlugin::getInstance()->getAllPresences()))
            mainPresences << presence.getId();
        QCOMPARE(presenceIds(), mainPresences);

        login->setText(QStringLiteral("someone"));
        protocols->setCurrentIndex(protocols->findText(QStringLiteral("Jabberish protocol")));
        // Changing protocol clears the login and swaps the mask, presences and option editors to
        // the new protocol's.
        QCOMPARE(login->text(), QString());
        QCOMPARE(mask(), QStringLiteral("[a-z]+@[a-z.]+"));
        QCOMPARE(presenceIds(), (QStringList {QStringLiteral("online"), QStringLiteral("away")}));
        QCOMPARE(optionIds(), QStringList {QStringLiteral("host")});

        login->setText(QStringLiteral("x@y"));
        protocols->setCurrentIndex(protocols->findText(QStringLiteral("Plain protocol")));
        QCOMPARE(login->text(), QString());
        // A protocol with an empty mask leaves the login field without a validator.
        QCOMPARE(mask(), QStringLiteral("<none>"));
        QCOMPARE(presenceIds(), QStringList {QStringLiteral("here")});
        QCOMPARE(optionIds(), QStringList());

        // Back to the profile page and on again: each protocol is listed once.
        back->click();
        QVERIFY(next->isEnabled());
        next->click();
        // Going back and on rebuilds the list without duplicates and returns to the home network's
        // protocol, as its mask shows.
        QCOMPARE(protocols->count(), 3);
        QCOMPARE(mask(), VeskProtocolPlugin::getInstance()->validIdMask());
        QTest::keyClick(dialog, Qt::Key_Escape);
    });
    QCOMPARE(result, 0);
}

// A protocol with many options makes the window taller; placed low on the screen (800x600
// here), it moves up so that its buttons stay reachable.
void tst_RegistrationWizard::grownPageStaysOnTheScreen()
{
    m_profile = std::make_unique<VeskProfileFixture>();
    QList<VeskField> options;
    // Six line-edit options make the account page taller than the window was.
    for (int i = 0; i < 6; ++i)
        options << VeskField::lineEdit(QStringLiteral("Option %1").arg(i), QStringLiteral("option%1").arg(i),
                                       QString());
    m_descriptions << addDescription(QStringLiteral("Roomy"), QString(), {QStringLiteral("here")}, options);
    m_wizard = new VeskRegistrationWizard;
    QWidget *window = m_wizard->getWindow();
    m_wizard->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    auto *next = part<QPushButton>(window, "RegistrationWizard_Next");
    part<QCommandLinkButton>(window, "RegistrationWizard_AddAccount")->click();
    next->click();
    const QRect available = window->screen()->availableGeometry();
    // Puts the frame in the bottom-right corner: on an 800x600 area at the origin, a 400x300 frame
    // lands at (400, 300).
    window->move(available.right() + 1 - window->frameGeometry().width(),
                 available.bottom() + 1 - window->frameGeometry().height());
    const int before = window->frameGeometry().height();

    auto *protocols = part<QComboBox>(window, "RegistrationWizard_ProtocolCombo");
    protocols->setCurrentIndex(protocols->findText(QStringLiteral("Roomy protocol")));
    // Waits for the resize, which may come after the combo change.
    QTRY_VERIFY(window->frameGeometry().height() > before);
    const QRect frame = window->frameGeometry();
    QVERIFY2(frame.height() <= available.height(), qPrintable(QString::number(frame.height())));
    // The taller frame still fits the available area, Next is fully visible, and the right edge is
    // kept.
    QVERIFY(available.contains(frame));
    QVERIFY(available.contains(QRect(next->mapToGlobal(QPoint(0, 0)), next->size())));
    QCOMPARE(frame.right(), available.right());
}

// Mode 2: the folder and profiles pages, the content page, and an import with nothing
// chosen, which ends at once.
void tst_RegistrationWizard::importPages()
{
    // A running "test" profile, plus an old installation with two profiles.
    m_profile = std::make_unique<VeskProfileFixture>(QStringLiteral("test"));
    QTemporaryDir oldDir;
    VeskOldInstallation old(oldDir.path());
    old.writeProfiles({QStringLiteral("anna"), QStringLiteral("bob")});
    old.writeOptions(QStringLiteral("options.dat"), QStringLiteral("<x>1</x>"), 3);
    VeskScriptedModals modals;
    // The folder chooser opened by changeDirectory() is cancelled.
    modals.enqueue(VeskScriptedModals::cancel());

    m_wizard = new VeskRegistrationWizard(VeskRegistrationWizard::Import);
    QWidget *dialog = m_wizard->getWindow();
    auto *stack = part<QStackedWidget>(dialog, "RegistrationWizard_Stack");
    auto *back = part<QPushButton>(dialog, "RegistrationWizard_Back");
    auto *next = part<QPushButton>(dialog, "RegistrationWizard_Next");
    auto *label = part<QLabel>(dialog, "RegistrationWizard_DirectoryLabel");
    auto *directory = part<QLineEdit>(dialog, "RegistrationWizard_Directory");
    auto *list = part<QListWidget>(dialog, "RegistrationWizard_ProfilesList");
    // Import mode starts at stack index 2, the folder page, with both buttons disabled.
    QCOMPARE(stack->currentIndex(), 2);
    QVERIFY(!back->isEnabled());
    QVERIFY(!next->isEnabled());

    m_wizard->changeDirectory();
    QCOMPARE(modals.seen.size(), 1);
    QCOMPARE(directory->text(), QString());
    // A cancelled choice leaves the path empty and the profile list disabled.
    QCOMPARE(label->text(), QStringLiteral("Profiles file not found. Enter valid path"));
    QVERIFY(!list->isEnabled());

    directory->setText(QDir::toNativeSeparators(oldDir.path()));
    m_wizard->readProfiles();
    QCOMPARE(label->text(), QStringLiteral("Found Settings directory"));
    QCOMPARE(list->count(), 2);
    QVERIFY(next->isEnabled());
    // Next stays enabled while at least one profile is checked, and only then.
    list->item(0)->setCheckState(Qt::Unchecked);
    QVERIFY(next->isEnabled());
    list->item(1)->setCheckState(Qt::Unchecked);
    QVERIFY(!next->isEnabled());
    list->item(1)->setCheckState(Qt::Checked);
    QVERIFY(next->isEnabled());

    next->click();
    QCOMPARE(stack->currentIndex(), 3);
    QVERIFY(back->isEnabled());
    // The content page starts with all four kinds checked; unchecking all makes an import with
    // nothing to do.
    for (const char *box : {"RegistrationWizard_AccountsCheckBox", "RegistrationWizard_ContactsCheckBox",
                            "RegistrationWizard_HistoryCheckBox", "RegistrationWizard_SettingsCheckBox"}) {
        QVERIFY(part<QCheckBox>(dialog, box)->isChecked());
        part<QCheckBox>(dialog, box)->setChecked(false);
    }
    next->click();
    QCOMPARE(stack->currentIndex(), 4);
    // Once the import starts there is no going back.
    QVERIFY(!back->isVisibleTo(dialog));
    QTRY_COMPARE(part<QLabel>(dialog, "RegistrationWizard_ProgressLabel")->text(), QStringLiteral("Finished"));
    QCOMPARE(next->text(), QStringLiteral("Close"));
    QVERIFY(next->isEnabled());
    QVERIFY(!part<QProgressBar>(dialog, "RegistrationWizard_Progress")->isVisibleTo(dialog));
    // Only the checked profile was made; the running one is still loaded.
    QStringList profiles = VeskProfileManager::getInstance()->getProfilesList();
    profiles.sort();
    // Only the checked "bob" was added next to "test"; "anna" was unchecked.
    QCOMPARE(profiles, QStringList({"bob", "test"}));
    QCOMPARE(VeskProfileManager::getInstance()->getCurrentProfile(), QStringLiteral("test"));

    QSignalSpy closed(m_wizard.data(), &VeskRegistrationWizard::closed);
    next->click();
    QCOMPARE(closed.count(), 1);
    // Closing deletes the wizard later, so the QPointer is polled.
    QTRY_VERIFY(!m_wizard);
}

// Closing the wizard while the archive thread runs returns once the thread has stopped,
// and the archive is as it was before.
void tst_RegistrationWizard::closingMidImportWaitsForTheThread()
{
    m_profile = std::make_unique<VeskProfileFixture>(QStringLiteral("test"));
    QTemporaryDir oldDir;
    VeskOldInstallation old(oldDir.path());
    old.writeOptions(QStringLiteral("options.dat"), QStringLiteral("<x>1</x>"), 3);
    // A single old profile "anna" with a large archive, so the archive import takes long enough to
    // be interrupted.
    old.writeOptions(QStringLiteral("profiles.dat"), QStringLiteral("<p name=\"anna\"><jid>anna</jid></p>"), 3);
    old.writeOptions(QStringLiteral("Profiles/anna/options.dat"), QStringLiteral("<x>1</x>"), 9);
    QVERIFY(old.writeLargeArchive(QStringLiteral("anna"), 50, 100000, 0) > 0);

    m_wizard = new VeskRegistrationWizard(VeskRegistrationWizard::Import);
    QPointer<QDialog> dialog = qobject_cast<QDialog *>(m_wizard->getWindow());
    QVERIFY(dialog);
    part<QLineEdit>(dialog, "RegistrationWizard_Directory")->setText(QDir::toNativeSeparators(oldDir.path()));
    m_wizard->readProfiles();
    auto *next = part<QPushButton>(dialog, "RegistrationWizard_Next");
    next->click();
    // Only history stays checked, so the thread's work is the archive.
    for (const char *box : {"RegistrationWizard_AccountsCheckBox", "RegistrationWizard_ContactsCheckBox",
                            "RegistrationWizard_SettingsCheckBox"})
        part<QCheckBox>(dialog, box)->setChecked(false);
    next->click();
    const QString archive =
        VeskSettingsManager::getInstance()->getProfilesDir() + QStringLiteral("/anna/settings/archive.db");
    QVERIFY(QFile::exists(archive));
    // A snapshot of the archive as it was before the thread wrote anything.
    const QByteArray before = [&archive] {
        QFile file(archive);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();

    // The thread is writing rows when the wizard goes.
    auto *info = part<QTextEdit>(dialog, "RegistrationWizard_ImportInfo");
    QTRY_VERIFY(info->toPlainText().contains(QStringLiteral("Importing chats...")));
    QSignalSpy closed(m_wizard.data(), &VeskRegistrationWizard::closed);
    // reject() returns only after the thread stopped, so closed has already fired and the file can
    // be compared at once.
    dialog->reject();
    QCOMPARE(closed.count(), 1);
    QVERIFY(!info->toPlainText().contains(QStringLiteral("Finished")));
    QFile after(archive);
    QVERIFY(after.open(QIODevice::ReadOnly));
    QCOMPARE(after.readAll(), before);
    // No backup copy is left beside the archive.
    QVERIFY(!QFile::exists(archive + QStringLiteral(".backup")));
    QCOMPARE(VeskProfileManager::getInstance()->getCurrentProfile(), QStringLiteral("test"));
    QTRY_VERIFY(!m_wizard);
}

// Every box checked, with a running profile and both networks' protocols loaded: the
// imported profile gets its files and archive, the running one is loaded again untouched.
void tst_RegistrationWizard::importEverythingThroughTheWizard()
{
    m_profile = std::make_unique<VeskProfileFixture>(QStringLiteral("test"));
    // A global setting on the running profile that the import must leave as it was.
    VeskSettingsManagerPrivate::getInstance()->writeGlobalSetting(
        VeskField::spinBox(QString(), "avatar_size", 128, 0, 33));
    // Both protocols are registered so the import can make accounts for each.
    VeskTestAccounts main(QStringLiteral("VeskNet"));
    VeskTestAccounts gadu(QStringLiteral("gadu"));
    QTemporaryDir oldDir;
    VeskOldInstallation old(oldDir.path());
    old.writeOptions(QStringLiteral("options.dat"), QStringLiteral("<x>1</x>"), 3);
    old.writeOptions(QStringLiteral("profiles.dat"),
                     QStringLiteral("<p name=\"anna\"><jid>anna</jid><password>secret</password>"
                                    "<rememberpassword>true</rememberpassword></p>"),
                     3);
    old.writeOptions(QStringLiteral("Profiles/anna/options.dat"),
                     QStringLiteral("<PeopleBox><pbAvatarSize>200</pbAvatarSize></PeopleBox>"
                                    "<GG><GGUseGG>true</GGUseGG><GGNumber>12345</GGNumber></GG>"),
                     9);
    // A roster with one contact under id 111 for the gadu account.
    old.writeOptions(QStringLiteral("Profiles/anna/gg.dat"), QStringLiteral("<RosterItems><111>Ola</111></RosterItems>"),
                     4);
    const double stamp = VeskOldInstallation::stamp(QDateTime(QDate(2009, 1, 15), QTime(12, 0), Qt::LocalTime));
    // One chat with one message, whose id is checked later as the last imported one.
    old.writeChats(QStringLiteral("anna"), {{QStringLiteral("bob"), stamp, 0, -1, -1, 1}},
                   {{1, stamp, 0, QStringLiteral("hello")}});

    m_wizard = new VeskRegistrationWizard(VeskRegistrationWizard::Import);
    QWidget *dialog = m_wizard->getWindow();
    part<QLineEdit>(dialog, "RegistrationWizard_Directory")->setText(QDir::toNativeSeparators(oldDir.path()));
    m_wizard->readProfiles();
    auto *next = part<QPushButton>(dialog, "RegistrationWizard_Next");
    // First click confirms the profile list, second starts an import with every box checked.
    next->click();
    next->click();
    QTRY_COMPARE(part<QLabel>(dialog, "RegistrationWizard_ProgressLabel")->text(), QStringLiteral("Finished"));
    QCOMPARE(part<QProgressBar>(dialog, "RegistrationWizard_Progress")->value(), 100);
    QCOMPARE(next->text(), QStringLiteral("Close"));
    const QString info = part<QTextEdit>(dialog, "RegistrationWizard_ImportInfo")->toPlainText();
    for (const char *line : {"Imported contacts for profile anna", "Imported settings for profile anna",
                             "Importing archive from profile anna", "Finished"})
        QVERIFY2(info.contains(QLatin1String(line)), line);

    QCOMPARE(VeskProfileManager::getInstance()->getCurrentProfile(), QStringLiteral("test"));
    VeskSettingsManagerPrivate *settings = VeskSettingsManagerPrivate::getInstance();
    // The running profile's global value is still 33 after the import.
    QCOMPARE(settings->readGlobalSetting(VeskField::spinBox(QString(), "avatar_size", 128, 0, 5)).getIntValue(), 33);
    const QString anna = VeskSettingsManager::getInstance()->getProfilesDir() + QStringLiteral("/anna/");
    QVERIFY(QFile::exists(anna + QStringLiteral("accounts/anna.vesknet")));
    // The old GG number becomes a gadu account named after it, with its roster contact as the only
    // group.
    QVERIFY(QFile::exists(anna + QStringLiteral("accounts/12345.gadu")));
    QSettings roster(anna + QStringLiteral("accounts/roster/12345.gadu.blist"), QSettings::IniFormat);
    QCOMPARE(roster.childGroups(), QStringList({"111"}));
    const VeskField avatar = VeskField::spinBox(QString(), "avatar_size", 128, 0, 5);
    // The imported profile's avatar_size reads as 128.
    QCOMPARE(settings->readProfileGlobalSettings("anna", {avatar}).value("avatar_size").getIntValue(), 128);
    const VeskField mark = VeskField::comboBox(QString(), "last_imported_id", {}, {}, QString());
    // The archive import records the id of the last message it took, "1" here.
    QCOMPARE(settings->readProfileGlobalSettings("anna", {mark}).value("last_imported_id").getComboBoxLabels(),
             QStringList({"1"}));
    // The archive was written and no backup copy remains.
    QVERIFY(!QFile::exists(anna + QStringLiteral("settings/archive.db.backup")));
    QVERIFY(QFileInfo(anna + QStringLiteral("settings/archive.db")).size() > 0);

    QSignalSpy closed(m_wizard.data(), &VeskRegistrationWizard::closed);
    next->click();
    QCOMPARE(closed.count(), 1);
    QTRY_VERIFY(!m_wizard);
}

VESK_TEST_MAIN(tst_RegistrationWizard)
#include "tst_registrationwizard.moc"
