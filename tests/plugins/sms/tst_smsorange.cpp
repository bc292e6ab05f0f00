/*
 * Tests the Orange operator alone, with two accounts logged in to a local server through the net
 * fixture. A sending makes three requests: the first fetches a token, the second the captcha
 * picture, and the third posts the form with the code a scripted modal typed into the captcha
 * dialog. On success the operator sends one "m" notice on the connection of each logged-in
 * account. A failure stops at the failing step, with no notice. Each test queues its modal answers
 * before sending and then waits for one report.
 */
#include "vesktest.h"

#include "veskaccountconnection.h"
#include "vesknetfixture.h"
#include "veskpluginloader.h"
#include "veskpluginmanager.h"
#include "veskprotocolplugin.h"
#include "veskscriptedmodals.h"
#include "vesksmsoperator.h"
#include "vesksmsoperatorsfixture.h"

#include <QDialog>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <memory>

using Answer = VeskHttpStub::Answer;
using Report = VeskSMSDriver::Report;

namespace {
// Whether a loader still holds a load of the library: its plug-in object lives until the last
// is released, while the library stays mapped.
bool isHeld(const QString &path)
{
    return VeskPluginLoader::heldLoads(path) > 0;
}

// Types the code into the captcha form and presses its OK button.
VeskScriptedModals::Answer typeCode(const QString &code, QString *title = nullptr, bool *picture = nullptr)
{
    return [code, title, picture](QDialog *dialog) {
        if (title)
            *title = dialog->windowTitle();
        auto *image = dialog->findChild<QLabel *>(QStringLiteral("SMSOrange_Captcha_Image"));
        if (picture)
            *picture = image && !image->pixmap(Qt::ReturnByValue).isNull();
        auto *edit = dialog->findChild<QLineEdit *>(QStringLiteral("SMSOrange_Captcha_Code"));
        auto *ok = dialog->findChild<QPushButton *>(QStringLiteral("SMSOrange_Captcha_OK"));
        if (!edit || !ok)
            return int(QDialog::Rejected);
        edit->setText(code);
        ok->click();
        // The dialog's own result after the click, so a dialog that does not accept the code is
        // still reported as rejected.
        return dialog->result();
    };
}
} // namespace

// The Orange operator's three steps against the scripted gateway, its captcha form answered
// through the modal seam, and its notice to the home network through veskd.
class TestSMSOrange : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void sendsInThreeSteps();
    void noInboxIdNoNotice();
    void captchaRefused_data();
    void captchaRefused();
    void failures_data();
    void failures();
    void unloadWhileTheCaptchaIsShown();

private:
    VeskSMSDriver *driver() const { return m_sms->driver(); }
    VeskSMSGateways &gateways() { return m_sms->gateways(); }
    // Waits for the one report of a sending.
    bool oneReport(Report *report);

    std::unique_ptr<VeskNetFixture> m_net;
    std::unique_ptr<VeskSMSOperatorsFixture> m_sms;
    std::unique_ptr<VeskScriptedModals> m_modals;
    // Both accounts logged in by init. sendsInThreeSteps expects one notice on each one's
    // connection.
    QList<VeskAccountConnection *> m_accounts;
};

void TestSMSOrange::init()
{
    m_net = std::make_unique<VeskNetFixture>();
    QVERIFY(m_net->loadResult());
    m_accounts.clear();
    for (const QString &uid : {QStringLiteral("ala"), QStringLiteral("ola")}) {
        VeskAccountConnection *account = m_net->addAccount(uid, QStringLiteral("secret"));
        QVERIFY(account);
        m_net->connect(account);
        m_accounts << account;
    }
    // Each login is awaited for up to 10 seconds before the operator is loaded, since notices go
    // only to logged-in accounts.
    for (VeskAccountConnection *account : qAsConst(m_accounts))
        QTRY_VERIFY_WITH_TIMEOUT(account->isLoggedIn(), 10000);
    // Only Orange is loaded here.
    m_sms = std::make_unique<VeskSMSOperatorsFixture>(QStringList {"Orange"});
    QVERIFY(m_sms->isReady());
    m_modals = std::make_unique<VeskScriptedModals>();
}

void TestSMSOrange::cleanup()
{
    m_modals.reset();
    m_sms.reset();
    m_net.reset();
}

// Unlike sendAndWait it neither clears reports nor sends, so it relies on the fixture being new
// for each test.
bool TestSMSOrange::oneReport(Report *report)
{
    if (!QTest::qWaitFor([this] { return !driver()->reports().isEmpty(); }, 20000))
        return false;
    // One more pass, so a second report queued behind the first makes the size 2 and fails.
    QCoreApplication::processEvents();
    if (driver()->reports().size() != 1)
        return false;
    *report = driver()->reports().first();
    return true;
}

void TestSMSOrange::sendsInThreeSteps()
{
    // The gateway announces 160 as the longest text.
    gateways().setOrangeMaxLength(160);
    QString title;
    bool picture = false;
    m_modals->enqueue(typeCode(VeskSMSGateways::captchaCode(), &title, &picture));
    // 200 characters with non-ASCII letters, to be cut to 160.
    const QString text = QStringLiteral("żółw ").repeated(40);
    QCOMPARE(driver()->send(QStringLiteral("+48501234567"), text, QStringLiteral("a b&c")),
             QStringLiteral("VeskPluginLoader.SMSOrange"));
    Report report;
    QVERIFY(oneReport(&report));
    QVERIFY2(report.sent, qPrintable(report.text + ' ' + QString::number(m_modals->unexpected)));
    QCOMPARE(report.text, QStringLiteral("Message sent"));
    QCOMPARE(title, QStringLiteral("Image Verification"));
    QVERIFY(picture);
    QCOMPARE(m_modals->seen.size(), 1);

    const QList<VeskHttpStub::Request> requests = gateways().orangeRequests();
    QCOMPARE(requests.size(), 3);
    QCOMPARE(VeskSMSGateways::formValue(requests.at(0).target, "applid"), VeskSMSGateways::orangeApplicationId());
    // The token is encoded wherever it goes.
    QCOMPARE(VeskSMSGateways::rawFormValue(requests.at(1).target, "token"), QByteArray("tok%2Ben%2F1%3D"));
    const QByteArray form = requests.at(2).body;
    // The space and & in the sender are percent-encoded as %20 and %26.
    QCOMPARE(VeskSMSGateways::rawFormValue(form, "SENDER"), QByteArray("a%20b%26c"));
    QCOMPARE(VeskSMSGateways::formValue(form, "RECIPIENT"), QStringLiteral("501234567"));
    QCOMPARE(VeskSMSGateways::formValue(form, "SHORT_MESSAGE"), text.left(160));
    QCOMPARE(VeskSMSGateways::formValue(form, "pass"), VeskSMSGateways::captchaCode());

    // One notice per logged-in account of the home network, each on its own stream.
    for (VeskAccountConnection *account : qAsConst(m_accounts)) {
        // Looks up the server-side connection of each account by its full id.
        const int connection = m_net->server().connectionOf(m_net->plugin()->toFullId(account->getUid()));
        QTRY_COMPARE(m_net->server().received(QStringLiteral("m"), connection).size(), 1);
        const VeskdElement notice = m_net->server().received(QStringLiteral("m"), connection).first();
        QCOMPARE(notice.attribute(QStringLiteral("to")), QStringLiteral("smsgate"));
        QCOMPARE(notice.attribute(QStringLiteral("i")), VeskSMSGateways::inboxGuid());
        // Exactly two attributes: to and i, nothing else.
        QCOMPARE(notice.attributes.size(), 2);
    }
}

void TestSMSOrange::noInboxIdNoNotice()
{
    // With an empty inbox guid, no notice is sent.
    gateways().setOrangeInboxGuid(QString());
    m_modals->enqueue(typeCode(VeskSMSGateways::captchaCode()));
    // 300 characters, more than the 250 used when no maxlen is announced.
    const QString text = QStringLiteral("x").repeated(300);
    driver()->send(QStringLiteral("501234567"), text, QStringLiteral("Ala"));
    Report report;
    QVERIFY(oneReport(&report));
    QVERIFY(report.sent);
    // Without a "maxlen" the text is cut at 250 characters.
    QCOMPARE(VeskSMSGateways::formValue(gateways().orangeRequests().at(2).body, "SHORT_MESSAGE"), text.left(250));
    QVERIFY(m_net->server().received(QStringLiteral("m")).isEmpty());
}

void TestSMSOrange::captchaRefused_data()
{
    QTest::addColumn<bool>("cancel");
    QTest::newRow("cancel") << true;
    QTest::newRow("empty code") << false;
}

// Cancelling the dialog and confirming it with an empty code both end the sending after two
// requests: the form is never posted.
void TestSMSOrange::captchaRefused()
{
    QFETCH(bool, cancel);
    m_modals->enqueue(cancel ? VeskScriptedModals::cancel() : typeCode(QString()));
    driver()->send(QStringLiteral("501234567"), QStringLiteral("hi"), QStringLiteral("Ala"));
    Report report;
    QVERIFY(oneReport(&report));
    QVERIFY(!report.sent);
    // Matched exactly, trailing space included.
    QCOMPARE(report.text, QStringLiteral("Error sending text message "));
    QCOMPARE(report.recipient, QStringLiteral("501234567"));
    QCOMPARE(gateways().orangeRequests().size(), 2);
}

// step is the 0-based request the stub answers badly. A 302 or a 500 is tried at each of the
// three, and failures then expects step + 1 requests.
void TestSMSOrange::failures_data()
{
    QTest::addColumn<int>("step");
    QTest::addColumn<Answer>("answer");
    QTest::addColumn<QString>("text");

    for (int step = 0; step < 3; ++step) {
        QTest::addRow("302 at %d", step) << step << Answer::redirect(QUrl(QStringLiteral("https://localhost/x")))
                                         << "Error sending text message: HTTP 302*";
        QTest::addRow("500 at %d", step) << step << Answer::error(500)
                                         << "Error sending text message: *Internal Server Error*";
    }
    // The token answer either lacks a token or its XML breaks before the token.
    QTest::newRow("no token") << 0 << Answer::ok("<ads><maxlen value=\"160\"/></ads>") << "Error reading Orange token.";
    QTest::newRow("broken XML before the token")
        << 0 << Answer::ok("<ads><<token value=\"t\"/></ads>") << "Error reading Orange token.";
    QTest::newRow("no picture") << 1 << Answer::ok("not an image") << "Error sending text message ";
    QTest::newRow("no root") << 2 << Answer::ok("<answer/>") << "Error sending text message";
    // The code attribute of the root is appended to the error text.
    QTest::newRow("refused code") << 2 << Answer::ok("<root code=\"CAPTCHA\"/>")
                                  << "Error sending text message: CAPTCHA";
}

void TestSMSOrange::failures()
{
    QFETCH(int, step);
    QFETCH(Answer, answer);
    QFETCH(QString, text);
    gateways().setOrangeAnswer(step, answer);
    m_modals->enqueue(typeCode(VeskSMSGateways::captchaCode()));
    driver()->send(QStringLiteral("501234567"), QStringLiteral("hi"), QStringLiteral("Ala"));
    Report report;
    QVERIFY(oneReport(&report));
    QVERIFY(!report.sent);
    QVERIFY2(QRegExp(text, Qt::CaseSensitive, QRegExp::Wildcard).exactMatch(report.text), qPrintable(report.text));
    QCOMPARE(report.recipient, QStringLiteral("501234567"));
    // Nothing is requested after the failing step.
    QCOMPARE(gateways().orangeRequests().size(), step + 1);
    QVERIFY(m_net->server().received(QStringLiteral("m")).isEmpty());
}

// Unloads Orange from inside the modal answer, while its captcha is on screen, and then still
// answers the dialog.
void TestSMSOrange::unloadWhileTheCaptchaIsShown()
{
    bool unloaded = false;
    m_modals->enqueue([this, &unloaded](QDialog *dialog) {
        m_sms->unload(QStringLiteral("Orange"));
        // True once the fixture no longer returns the operator.
        unloaded = !m_sms->smsOperator(QStringLiteral("Orange"));
        return typeCode(VeskSMSGateways::captchaCode())(dialog);
    });
    driver()->send(QStringLiteral("501234567"), QStringLiteral("hi"), QStringLiteral("Ala"));
    QTRY_VERIFY(unloaded);
    // The engine goes after its dialog, and the library after the engine.
    QTRY_VERIFY(!isHeld(VeskSMSOperatorsFixture::libraryPath(QStringLiteral("Orange"))));
    // No report and no third request: the sending ended with the unload, after the picture step.
    QVERIFY(driver()->reports().isEmpty());
    QCOMPARE(gateways().orangeRequests().size(), 2);
}

VESK_TEST_MAIN(TestSMSOrange)
#include "tst_smsorange.moc"
