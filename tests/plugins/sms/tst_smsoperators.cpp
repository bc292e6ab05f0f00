/*
 * Checks the three SMS operator plug-ins: loaded through the standard loader, driven through the
 * fixture's driver and sent against a local HTTP stub that plays their gateways. init builds a
 * fresh profile and operators fixture for each test, and cleanup tears them down with the plug-in
 * manager in between. The driver's send returns the id of the operator that took the number, or an
 * empty string when none did, and it collects one report per sending. Request shape is checked
 * against what the stub recorded, and answer handling by scripting the stub's reply for each data
 * row.
 */
#include "vesktest.h"

#include "veskplugindata.h"
#include "veskpluginloader.h"
#include "veskpluginmanager.h"
#include "veskpluginmanager_p.h"
#include "veskprofilefixture.h"
#include "vesksmsoperator.h"
#include "vesksmsoperatorsfixture.h"
#include "veskstandardpluginloader.h"
#include "vesktimescale.h"

#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <memory>

using Answer = VeskHttpStub::Answer;
using Report = VeskSMSDriver::Report;

namespace {
// Test data; no static initialiser reads it.
const QStringList operatorNames {"Plus", "Orange", "Era"};  // clazy:exclude=non-pod-global-static

// Whether a loader still holds a load of the library: its plug-in object lives until the last
// is released, while the library stays mapped.
bool isHeld(const QString &path)
{
    return VeskPluginLoader::heldLoads(path) > 0;
}

// Formats reports one per line as id, "sent" or "error", the quoted text and the recipient. Both
// callers use it only in failure messages, so a wrong count shows what actually arrived.
QString reportText(const QList<Report> &reports)
{
    QStringList texts;
    for (const Report &report : reports)
        texts << QStringLiteral("%1 %2 \"%3\" %4")
                     .arg(report.operatorId, report.sent ? "sent" : "error", report.text, report.recipient);
    return texts.join(QLatin1Char('\n'));
}
} // namespace

// The Plus and Era operators and what the three share, loaded by the standard loader and
// driven by the fixture "SMS" against the scripted gateways.
class TestSMSOperators : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void identities();
    void numbers_data();
    void numbers();
    void refusedNumberIsReportedAndNotSent();
    void operatorsNeedTheSMSPlugin();

    void plusRequest();
    void plusAnswers_data();
    void plusAnswers();
    void untrustedGatewayFails();

    void eraRequest_data();
    void eraRequest();
    void eraAnswers_data();
    void eraAnswers();

    void unloadEndsEverySending();

private:
    VeskSMSDriver *driver() const { return m_sms->driver(); }
    // Sends one message and waits for its one report.
    bool sendAndWait(const QString &number, const QString &text, const QString &sender, Report *report);

    // Fixtures owned by the test. cleanup resets m_sms before deleting the plug-in manager and
    // resets m_profile last, the reverse of how init builds them.
    std::unique_ptr<VeskProfileFixture> m_profile;
    std::unique_ptr<VeskSMSOperatorsFixture> m_sms;
};

void TestSMSOperators::init()
{
    m_profile = std::make_unique<VeskProfileFixture>();
    m_sms = std::make_unique<VeskSMSOperatorsFixture>();
    QVERIFY(m_sms->isReady());
}

void TestSMSOperators::cleanup()
{
    // Put back first, so a factor shortened by plusAnswers cannot reach the fixture's teardown or
    // the next test.
    VeskTimeScale::setFactor(1);
    m_sms.reset();
    // Deleting the singleton here means the next test's getInstance starts from a new manager with
    // nothing registered.
    delete VeskPluginManager::instance;
    m_profile.reset();
}

// Returns false when no operator takes the number (send gives an empty id), when no report comes
// within 20 seconds, or when the count is not exactly one. In that last case the reports that did
// arrive are logged.
bool TestSMSOperators::sendAndWait(const QString &number, const QString &text, const QString &sender, Report *report)
{
    // Left-over reports would end the wait at once and be counted as this sending's.
    driver()->clearReports();
    if (driver()->send(number, text, sender).isEmpty())
        return false;
    // qWaitFor keeps the event loop running while it polls, so the network replies can be
    // delivered.
    if (!QTest::qWaitFor([this] { return !driver()->reports().isEmpty(); }, 20000))
        return false;
    // One report, however long one waits.
    QCoreApplication::processEvents();
    // Read after that extra pass, so a second report queued behind the first makes the size 2 and
    // fails.
    const QList<Report> reports = driver()->reports();
    if (reports.size() != 1) {
        qWarning().noquote() << reportText(reports);
        return false;
    }
    *report = reports.first();
    return true;
}

// Compares each operator's fixed identity, metadata and settings. Row i of the table is paired
// with operatorNames[i], so the two lists must keep the same order.
void TestSMSOperators::identities()
{
    // flag is the expected operatorFlag and longest the expected maximumMessageLength. The Era row
    // expects 0 there.
    struct Identity
    {
        const char *name;
        const char *friendly;
        const char *description;
        bool flag;
        unsigned int longest;
    };
    const Identity identities[] = {{"SMSPlus", "SMS Plus", "Plus SMS Operator", true, 728},
                                   {"SMSOrange", "SMS Orange", "Orange SMS Operator", false, 438},
                                   {"SMSEra", "SMS Era", "Era SMS Operator", true, 0}};
    for (int i = 0; i < 3; ++i) {
        const Identity &expected = identities[i];
        VeskSMSOperator *sms = m_sms->smsOperator(operatorNames.at(i));
        QVERIFY(sms);
        QCOMPARE(sms->name(), QString::fromLatin1(expected.name));
        QCOMPARE(sms->getPluginId(), QStringLiteral("VeskPluginLoader.") + expected.name);
        QCOMPARE(sms->friendlyName(), QString::fromLatin1(expected.friendly));
        QCOMPARE(sms->description(), QString::fromLatin1(expected.description));
        QCOMPARE(sms->version(), 0x10000);
        QCOMPARE(sms->icon(1), QStringLiteral(":/SMS_icon.png"));
        QVERIFY(!QImage(sms->icon(0)).isNull());
        QCOMPARE(sms->operatorName(), operatorNames.at(i));
        QCOMPARE(sms->maximumMessageLength(), expected.longest);
        VeskSMSOperatorInfo info;
        // Seeded with the opposite of the expected value, so the comparison proves getOperatorInfo
        // writes the flag rather than leaving it untouched.
        info.operatorFlag = !expected.flag;
        sms->getOperatorInfo(info);
        QCOMPARE(info.name, operatorNames.at(i));
        QCOMPARE(info.operatorFlag, expected.flag);
        QCOMPARE(sms->getPluginDeps(), QStringList {"SMS"});
        QCOMPARE(sms->getRegisteredSignals(), QStringList({"sms_success", "sms_error"}));
        QCOMPARE(sms->getProvidedServices().size(), 1);
        QCOMPARE(sms->getProvidedServices().constFirst().getService(), QStringLiteral("sms"));
        QVERIFY(m_sms->record(operatorNames.at(i))->loaded);
        // The id must appear exactly once in the standard loader's default list, not merely be
        // present.
        QCOMPARE(VeskStandardPluginLoader().defaultPluginList().count(sms->getPluginId()), 1);

        // The gateway's configuration is there but shown nowhere; secrets are password fields.
        const QList<VeskField> prefs = sms->getPluginPrefs();
        // Only user, password and sponsored may be visible, and each of them must be. Any other
        // field, gateway included, has to be hidden.
        for (const VeskField &field : prefs) {
            const bool own = QStringList({"user", "password", "sponsored"}).contains(field.getId());
            QVERIFY2(field.getVisible() == own, qPrintable(field.getId()));
        }
        // Hidden but still present: untrustedGatewayFails points this pref at another address.
        QVERIFY(!sms->getPluginPref(QStringLiteral("gateway")).isNull());
    }
    VeskSMSOperator *plus = m_sms->smsOperator(QStringLiteral("Plus"));
    // Plus keeps its session cookie as a password field with a fixed default text, compared
    // exactly below.
    QCOMPARE(plus->getPluginPref(QStringLiteral("session_cookie")).getType(), VeskField::PasswordEdit);
    QCOMPARE(plus->getPluginPref(QStringLiteral("session_cookie")).getText(),
             QStringLiteral("A71C0E4B92D36F58E0B47C19D2A85F3E=7_9860415375902"));
    QCOMPARE(m_sms->smsOperator(QStringLiteral("Orange"))->getPluginPref(QStringLiteral("application_id")).getType(),
             VeskField::PasswordEdit);

    // Era's own settings, in order.
    const QList<VeskField> era = m_sms->smsOperator(QStringLiteral("Era"))->getPluginPrefs();
    // At least three, so the at() calls below stay in range. Further fields after sponsored are
    // allowed.
    QVERIFY(era.size() >= 3);
    QCOMPARE(era.at(0).getId(), QStringLiteral("user"));
    QCOMPARE(era.at(0).getType(), VeskField::LineEdit);
    QCOMPARE(era.at(0).getLabel(), QStringLiteral("User (yyyxxxxxx)"));
    QCOMPARE(era.at(0).getMaxTextLength(), 32767);
    QCOMPARE(era.at(1).getId(), QStringLiteral("password"));
    QCOMPARE(era.at(1).getType(), VeskField::PasswordEdit);
    QCOMPARE(era.at(1).getMaxTextLength(), 32767);
    QCOMPARE(era.at(2).getId(), QStringLiteral("sponsored"));
    QCOMPARE(era.at(2).getType(), VeskField::CheckBox);
    QVERIFY(era.at(2).isChecked());
}

// Each of the eight national numbers gets five rows with the same owner: bare and with 0, 48, +48
// or 0048 in front. For example, 601234567 yields 601234567, 0601234567, 48601234567, +48601234567
// and 0048601234567, all owned by Plus. An empty owner means no operator takes it.
void TestSMSOperators::numbers_data()
{
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("owner");

    const QStringList forms {"", "0", "48", "+48", "0048"};
    const QList<QPair<QString, QString>> nationals {
        {"601234567", "Plus"}, {"602234567", "Era"},  {"501234567", "Orange"}, {"727412345", "Plus"},
        {"727012345", ""},     {"885123456", "Plus"}, {"886123456", "Era"},    {"799123456", "Orange"}};
    for (const auto &national : nationals) {
        for (const QString &form : forms)
            QTest::addRow("%s%s", qPrintable(form), qPrintable(national.first))
                << form + national.first << national.second;
    }
    // The remaining rows are taken by nobody: an inner blank, a wrong prefix before ten or eleven
    // digits, too many or too few digits, letters and the empty string.
    QTest::newRow("two blanks") << "601 234 567"
                                << "";
    QTest::newRow("ten without 0") << "1601234567"
                                   << "";
    QTest::newRow("eleven without 48") << "49601234567"
                                       << "";
    QTest::newRow("too long") << "00048601234567"
                              << "";
    QTest::newRow("too short") << "60123456"
                               << "";
    QTest::newRow("letters") << "601abcdef"
                             << "";
    QTest::newRow("letters after +48") << "+48601abcdef"
                                       << "";
    QTest::newRow("empty") << ""
                           << "";
}

// Asks every operator and joins the names that accept, in operatorNames order. The owner column
// holds at most one name, so a number taken by two operators fails as, for example, "Plus,Era".
void TestSMSOperators::numbers()
{
    QFETCH(QString, number);
    QFETCH(QString, owner);
    QStringList takers;
    for (const QString &name : operatorNames) {
        if (m_sms->smsOperator(name)->acceptsNumber(number))
            takers << name;
    }
    QCOMPARE(takers.join(QLatin1Char(',')), owner);
}

void TestSMSOperators::refusedNumberIsReportedAndNotSent()
{
    // No operator takes 727012345, so send refuses at once and returns an empty id.
    QVERIFY(driver()->send(QStringLiteral("+48727012345"), QStringLiteral("hi"), QString()).isEmpty());
    // A caller that does not ask first is answered all the same, and nothing is sent.
    driver()->listen();
    for (const QString &name : operatorNames)
        m_sms->smsOperator(name)->sendSms(QStringLiteral("+48727012345"), QStringLiteral("hi"), QString(), VeskArg());
    // Read without waiting: the three refusals must be reported synchronously inside sendSms.
    const QList<Report> reports = driver()->reports();
    QCOMPARE(reports.size(), 3);
    for (int i = 0; i < 3; ++i) {
        // One report per call, in calling order, with ids built from the name, for example
        // VeskPluginLoader.SMSPlus.
        QCOMPARE(reports.at(i).operatorId, QStringLiteral("VeskPluginLoader.SMS") + operatorNames.at(i));
        QVERIFY(!reports.at(i).sent);
        QCOMPARE(reports.at(i).text, QStringLiteral("Invalid receiver"));
        // The recipient is reported without the +48 in front: +48727012345 becomes 727012345.
        QCOMPARE(reports.at(i).recipient, QStringLiteral("727012345"));
    }
    // No operator reached the stub at all.
    QCOMPARE(m_sms->gateways().stub().requestCount(), 0);
}

// Shows that Plus, described straight from its library, can be added to a manager without the SMS
// plug-in but not loaded, and then offers no sms service.
void TestSMSOperators::operatorsNeedTheSMSPlugin()
{
    m_sms.reset();
    delete VeskPluginManager::instance;
    // A loader whose folder is not scanned: the fixture "SMS" is not described.
    VeskStandardPluginLoader loader;
    // getInstance builds a new manager after the delete above.
    VeskPluginManagerPrivate *manager = VeskPluginManager::getInstance()->d;
    // Registered in both maps so the manager can resolve the loader by id. Both entries are taken
    // out again at the end because the loader is a local that dies with this function.
    manager->pluginsById.insert(loader.getPluginId(), &loader);
    manager->loaders.insert(loader.getPluginId(), &loader);
    const QList<_VeskPluginData *> records =
        loader.describeLibrary(VeskSMSOperatorsFixture::libraryPath(QStringLiteral("Plus")));
    QCOMPARE(records.size(), 1);
    // Adding the record succeeds; only loading fails.
    QVERIFY(manager->addPluginData(records.first(), &loader));
    QVERIFY(!manager->pluginLoad(records.first()));
    QVERIFY(VeskPluginManager::getInstance()->getPluginsWithService(QStringLiteral("sms")).isEmpty());
    manager->pluginLoaderUnregister(&loader);
    manager->pluginsById.remove(loader.getPluginId());
}

// Sends through Plus a text with characters outside ASCII and a sender. The one recorded request
// must match the golden body byte for byte, as a POST with text/plain and the gateway's cookies.
void TestSMSOperators::plusRequest()
{
    Report report;
    QVERIFY(
        sendAndWait(QStringLiteral("+48601234567"), QStringLiteral("Cześć ☺ über"), QStringLiteral("Ala"), &report));
    QVERIFY2(report.sent, qPrintable(report.text));
    QCOMPARE(report.text, QStringLiteral("Message sent"));
    QCOMPARE(report.operatorId, QStringLiteral("VeskPluginLoader.SMSPlus"));

    const QList<VeskHttpStub::Request> requests = m_sms->gateways().plusRequests();
    QCOMPARE(requests.size(), 1);
    QFile golden(QStringLiteral(VESK_SMS_GOLDEN_DIR "/plus_body.golden"));
    QVERIFY(golden.open(QIODevice::ReadOnly));
    // The golden file holds @BASE@ in place of the stub's base address, so it does not depend on
    // the port.
    const QByteArray expected = golden.readAll().replace("@BASE@", m_sms->gateways().baseAddress().toUtf8());
    QCOMPARE(requests.first().body, expected);
    QCOMPARE(requests.first().method, QByteArray("POST"));
    QCOMPARE(requests.first().header("content-type"), QByteArray("text/plain"));
    QCOMPARE(requests.first().header("cookie"), VeskSMSGateways::plusCookies());
}

void TestSMSOperators::plusAnswers_data()
{
    QTest::addColumn<Answer>("answer");
    QTest::addColumn<bool>("sent");
    QTest::addColumn<QString>("text");

    // A body starting //OK with an empty message list counts as sent. A message inside the list
    // turns it into a failure with its own text, even with OK present.
    QTest::newRow("OK") << Answer::ok("//OK[1,[],0,7]") << true << "Message sent";
    QTest::newRow("limit before OK") << Answer::ok("//OK[1,[\"Z powodu przekroczenia limitu\"],0,7]") << false
                                     << "Message limit reached";
    QTest::newRow("no sender") << Answer::ok("//OK[1,[\"nie podano nadawcy\"],0,7]") << false << "No sender specified";
    // OK found inside a word, as in BOOKING, is not taken as success.
    QTest::newRow("OK inside a word") << Answer::ok("BOOKING") << false << "Error sending text message";
    QTest::newRow("empty 200") << Answer::ok(QByteArray()) << false << "Error sending text message";
    // Expected texts are wildcard patterns: each * matches any run, so the reason phrase and
    // transport details may vary.
    QTest::newRow("500") << Answer::error(500) << false << "Error sending text message: *Internal Server Error*";
    QTest::newRow("302") << Answer::redirect(QUrl(QStringLiteral("https://localhost/elsewhere"))) << false
                         << "Error sending text message: HTTP 302*";
    // A 2 MiB body of 'O' is refused as too large rather than searched.
    QTest::newRow("too large") << Answer::ok(QByteArray(2 * 1024 * 1024, 'O')) << false
                               << "Error sending text message: Answer too large";
    // Answered 3000 ms late. With the factor 0.01 set in plusAnswers, the operator gives up long
    // before that.
    Answer late = Answer::ok("//OK[]");
    late.delayMs = 3000;
    QTest::newRow("time-out") << late << false << "Error sending text message: *";
    Answer dropped;
    dropped.drop = true;
    QTest::newRow("dropped") << dropped << false << "Error sending text message: *";
}

void TestSMSOperators::plusAnswers()
{
    QFETCH(Answer, answer);
    QFETCH(bool, sent);
    QFETCH(QString, text);
    // For a late answer 30 seconds become 300 ms; the others keep the full time on a busy machine.
    if (answer.delayMs > 0)
        VeskTimeScale::setFactor(0.01);
    m_sms->gateways().setPlusAnswer(answer);
    Report report;
    QVERIFY(sendAndWait(QStringLiteral("0048601234567"), QStringLiteral("hello"), QStringLiteral("Ala"), &report));
    QCOMPARE(report.sent, sent);
    // Wildcard with exactMatch: the whole report text must fit the pattern, not just a part of it.
    QVERIFY2(QRegExp(text, Qt::CaseSensitive, QRegExp::Wildcard).exactMatch(report.text), qPrintable(report.text));
    // A failed report names the national number, 601234567 for 0048601234567. A sent one carries
    // an empty recipient.
    QCOMPARE(report.recipient, sent ? QString() : QStringLiteral("601234567"));
}

void TestSMSOperators::untrustedGatewayFails()
{
    // The gateway's certificate names "localhost" only: by its address it is not trusted.
    VeskSMSOperator *plus = m_sms->smsOperator(QStringLiteral("Plus"));
    // The same stub and port, but reached by IP address.
    const QString byAddress = QStringLiteral("https://127.0.0.1:%1").arg(m_sms->gateways().stub().port());
    plus->setPluginPref(QStringLiteral("gateway"), VeskArg(byAddress), false);
    QCOMPARE(plus->getPluginPref(QStringLiteral("gateway")).getText(), byAddress);
    Report report;
    QVERIFY(sendAndWait(QStringLiteral("601234567"), QStringLiteral("hello"), QStringLiteral("Ala"), &report));
    QVERIFY(!report.sent);
    QVERIFY2(report.text.startsWith(QLatin1String("Error sending text message: ")), qPrintable(report.text));
    // The connection is given up during the certificate check, so the stub records no request.
    QCOMPARE(m_sms->gateways().stub().requestCount(), 0);
}

// login is the account the stub expects for each user setting: 48 is put in front unless the user
// already starts with 48. So 602111222 gives 48602111222, 0602111222 gives 480602111222 and empty
// gives 48. kind is the last path segment: omnix when not sponsored, sponsored otherwise.
void TestSMSOperators::eraRequest_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<bool>("sponsored");
    QTest::addColumn<QString>("login");
    QTest::addColumn<QString>("kind");

    QTest::newRow("national, omnix") << "602111222" << false << "48602111222"
                                     << "omnix";
    QTest::newRow("48 kept, sponsored") << "48602111222" << true << "48602111222"
                                        << "sponsored";
    QTest::newRow("leading 0") << "0602111222" << true << "480602111222"
                               << "sponsored";
    QTest::newRow("empty") << "" << true << "48"
                           << "sponsored";
}

void TestSMSOperators::eraRequest()
{
    QFETCH(QString, user);
    QFETCH(bool, sponsored);
    QFETCH(QString, login);
    QFETCH(QString, kind);
    VeskSMSOperator *era = m_sms->smsOperator(QStringLiteral("Era"));
    // Password and text both hold &, = and # and a non-ASCII letter, so any of them left unencoded
    // in the query would break the comparisons below.
    const QString password = QStringLiteral("p&ss=w#rd ż");
    era->setPluginPref(QStringLiteral("user"), VeskArg(user), false);
    era->setPluginPref(QStringLiteral("password"), VeskArg(password), false);
    era->setPluginPref(QStringLiteral("sponsored"), VeskArg(sponsored), false);
    QCOMPARE(era->getPluginPref(QStringLiteral("user")).getText(), user);
    QCOMPARE(era->getPluginPref(QStringLiteral("sponsored")).isChecked(), sponsored);
    m_sms->gateways().setEraAccount(login, password);

    const QString text = QStringLiteral("a&number=1#x ż");
    Report report;
    QVERIFY(sendAndWait(QStringLiteral("+48602234567"), text, QStringLiteral("Ala"), &report));
    QVERIFY2(report.sent, qPrintable(report.text));
    QCOMPARE(report.text, QStringLiteral("Message sent"));

    const QList<VeskHttpStub::Request> requests = m_sms->gateways().eraRequests();
    QCOMPARE(requests.size(), 1);
    // The sponsored setting alone picks the path.
    QCOMPARE(requests.first().path, QStringLiteral("/msg/api/do/tinker/") + kind);
    const QByteArray target = requests.first().target;
    QCOMPARE(VeskSMSGateways::formValue(target, "message"), text);
    // The number is sent in national form: +48602234567 becomes 602234567.
    QCOMPARE(VeskSMSGateways::formValue(target, "number"), QStringLiteral("602234567"));
    QCOMPARE(VeskSMSGateways::formValue(target, "mms"), QStringLiteral("false"));
    // A raw # would cut the query short, and an unencoded text would add its own number=1 as a
    // second field.
    QVERIFY(!target.contains('#'));
    QCOMPARE(target.count("number="), 1);
}

// Era answers with a redirect whose X-ERA-error value chooses the report: 0 sent, 2 authorization,
// 8 receiver, 9 length. Any other value, such as 4, 12 or -1, gives Unknown error.
void TestSMSOperators::eraAnswers_data()
{
    QTest::addColumn<Answer>("answer");
    QTest::addColumn<bool>("sent");
    QTest::addColumn<QString>("text");

    const QString page = QStringLiteral("https://www.era.example/sms/x?X-ERA-error=");
    QTest::newRow("0") << Answer::redirect(QUrl(page + "0")) << true << "Message sent";
    QTest::newRow("2") << Answer::redirect(QUrl(page + "2")) << false << "Authorization error";
    QTest::newRow("4") << Answer::redirect(QUrl(page + "4")) << false << "Unknown error";
    QTest::newRow("8") << Answer::redirect(QUrl(page + "8")) << false << "Invalid receiver";
    QTest::newRow("9") << Answer::redirect(QUrl(page + "9")) << false << "Message to long";
    QTest::newRow("12") << Answer::redirect(QUrl(page + "12")) << false << "Unknown error";
    QTest::newRow("-1") << Answer::redirect(QUrl(page + "-1")) << false << "Unknown error";
    // Extra text after the code, a missing code or a 200 without a redirect all give the plain
    // error with no detail.
    QTest::newRow("& after the code") << Answer::redirect(QUrl(page + "8&more=1")) << false
                                      << "Error sending text message";
    QTest::newRow("no code") << Answer::redirect(QUrl(QStringLiteral("https://www.era.example/sms/x"))) << false
                             << "Error sending text message";
    QTest::newRow("no redirection") << Answer::ok("X-ERA-error=0") << false << "Error sending text message";
    Answer dropped;
    dropped.drop = true;
    QTest::newRow("network error") << dropped << false << "Error sending text message: *";
}

void TestSMSOperators::eraAnswers()
{
    QFETCH(Answer, answer);
    QFETCH(bool, sent);
    QFETCH(QString, text);
    m_sms->gateways().setEraAnswer(answer);
    Report report;
    QVERIFY(sendAndWait(QStringLiteral("602234567"), QStringLiteral("hello"), QString(), &report));
    QCOMPARE(report.sent, sent);
    QVERIFY2(QRegExp(text, Qt::CaseSensitive, QRegExp::Wildcard).exactMatch(report.text), qPrintable(report.text));
    QCOMPARE(report.recipient, sent ? QString() : QStringLiteral("602234567"));
}

// Both gateways answer only after 1500 ms, so both sendings are still open when their operators
// are unloaded.
void TestSMSOperators::unloadEndsEverySending()
{
    Answer late = Answer::ok("//OK[]");
    late.delayMs = 1500;
    m_sms->gateways().setPlusAnswer(late);
    Answer lateRedirect = Answer::redirect(QUrl(QStringLiteral("https://www.era.example/?X-ERA-error=0")));
    lateRedirect.delayMs = 1500;
    m_sms->gateways().setEraAnswer(lateRedirect);
    QVERIFY(!driver()->send(QStringLiteral("601234567"), QStringLiteral("one"), QString()).isEmpty());
    QVERIFY(!driver()->send(QStringLiteral("602234567"), QStringLiteral("two"), QString()).isEmpty());
    // Unload only once both requests have reached the stub, so the sendings are truly in flight.
    QTRY_COMPARE(m_sms->gateways().stub().requestCount(), 2);

    m_sms->unload(QStringLiteral("Plus"));
    m_sms->unload(QStringLiteral("Era"));
    // Once nothing of theirs is left, the libraries go.
    QTRY_VERIFY(!isHeld(VeskSMSOperatorsFixture::libraryPath(QStringLiteral("Plus"))));
    QTRY_VERIFY(!isHeld(VeskSMSOperatorsFixture::libraryPath(QStringLiteral("Era"))));
    // Orange was not unloaded and is still held, which shows the check tells the libraries apart.
    QVERIFY(isHeld(VeskSMSOperatorsFixture::libraryPath(QStringLiteral("Orange"))));

    // A request answered after the gateways' late answers: by then they came and went.
    Answer later = Answer::ok("done");
    // 2000 ms outlasts the 1500 ms answers. By the time this reply comes, any report the unloaded
    // operators could still make would already be in.
    later.delayMs = 2000;
    m_sms->gateways().stub().queue(QStringLiteral("/later"), later);
    QNetworkAccessManager network;
    QNetworkReply *reply = network.get(QNetworkRequest(m_sms->gateways().stub().url(QStringLiteral("/later"))));
    QSignalSpy finished(reply, &QNetworkReply::finished);
    QVERIFY(finished.wait(10000));
    QCOMPARE(reply->readAll(), QByteArray("done"));
    delete reply;
    // Empty: unloading ended both sendings without a report.
    QVERIFY2(driver()->reports().isEmpty(), qPrintable(reportText(driver()->reports())));
}

VESK_TEST_MAIN(TestSMSOperators)
#include "tst_smsoperators.moc"
