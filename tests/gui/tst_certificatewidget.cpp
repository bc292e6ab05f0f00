/*
 * Tests the dialog that asks whether to accept a server certificate after a TLS handshake was
 * refused. All tests use one scripted local TLS peer that presents a leaf-plus-CA chain. Each test
 * connects a Client under a chosen server name, which fails, then opens the question through
 * VeskMessageBox::confirmSslCertificate and answers it by clicking the dialog's own buttons. The
 * outcome is read from the action recorder, from the files in the certificate store folder and
 * from a second connection attempt. Server names differ between tests, because trust granted for a
 * name is shown to last for the rest of the run.
 */
#include "vesktest.h"

#include "veskactionrecorder.h"
#include "veskcertificatestore.h"
#include "veskcertificatewidget.h"
#include "veskmessagebox.h"
#include "veskpluginmanager.h"
#include "veskpluginmanager_p.h"
#include "veskprofilefixture.h"
#include "veskscriptedpeer.h"
#include "vesksocket.h"
#include "vesktestcerts.h"

#include <QCheckBox>
#include <QCryptographicHash>
#include <QDialogButtonBox>
#include <QDir>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QSslConfiguration>
#include <QStackedWidget>

namespace {

// A client that records whether its TLS handshake went through or was refused.
class Client : public VeskSocket
{
public:
    // Connects to the peer under the given server name and waits for the outcome.
    bool connectAs(const QString &name, quint16 port)
    {
        // Both flags are cleared so that a reused client reports only this attempt; the wait below
        // ends on whichever flag is set first.
        encrypted = refused = false;
        // This name, not "localhost", is the one the question shows and the one that granted trust
        // is matched against, as the tests below check.
        overridePeerName(name);
        connectToHostEncrypted(QStringLiteral("localhost"), port);
        // Gives true only for a finished handshake; a refusal and the 10 second timeout both give
        // false.
        return QTest::qWaitFor([this] { return encrypted || refused; }, 10000) && encrypted;
    }

    bool encrypted = false;
    bool refused = false;

protected:
    void connectionEncrypted() override { encrypted = true; }
    // A disconnect after a successful handshake leaves refused false, so only a connection that
    // never got encrypted counts as refused.
    void disconnected() override { refused = !encrypted; }
    void error(VeskSocket::Error) override { refused = !encrypted; }
};

// Collects certificate dialogs that are top-level and still visible; a dialog that is hidden but
// not yet deleted is left out of the count.
QList<VeskCertificateWidget *> openDialogs()
{
    QList<VeskCertificateWidget *> dialogs;
    const QWidgetList widgets = QApplication::topLevelWidgets();
    for (QWidget *widget : widgets) {
        auto *dialog = qobject_cast<VeskCertificateWidget *>(widget);
        if (dialog && dialog->isVisible())
            dialogs << dialog;
    }
    return dialogs;
}

// Finds a button in the dialog's QDialogButtonBox by its exact visible text, or returns nullptr
// when no button has that text.
QAbstractButton *button(QDialog *dialog, const QString &text)
{
    const QList<QAbstractButton *> buttons = dialog->findChild<QDialogButtonBox *>()->buttons();
    for (QAbstractButton *candidate : buttons) {
        if (candidate->text() == text)
            return candidate;
    }
    return nullptr;
}

// Collects the texts of every QLabel below the widget, nested ones included, because findChildren
// searches recursively.
QStringList labelTexts(QWidget *widget)
{
    QStringList texts;
    const QList<QLabel *> labels = widget->findChildren<QLabel *>();
    for (QLabel *label : labels)
        texts << label->text();
    return texts;
}

// The rows of a page's name box, as "caption value".
QStringList nameRows(QWidget *page, const QString &title)
{
    QStringList rows;
    const QList<QGroupBox *> boxes = page->findChildren<QGroupBox *>();
    for (QGroupBox *box : boxes) {
        if (box->title() != title)
            continue;
        // Only a QFormLayout is read; with any other layout form is null and the box adds no rows.
        // A row captioned "Common Name:" that holds "localhost" gives "Common Name: localhost".
        auto *form = qobject_cast<QFormLayout *>(box->layout());
        for (int row = 0; form && row < form->rowCount(); ++row) {
            auto *caption = qobject_cast<QLabel *>(form->itemAt(row, QFormLayout::LabelRole)->widget());
            auto *value = qobject_cast<QLabel *>(form->itemAt(row, QFormLayout::FieldRole)->widget());
            rows << caption->text() + ' ' + value->text();
        }
    }
    return rows;
}

// Returns file names only, sorted by name, so the result can be compared with a sorted
// expectation.
QStringList storedFiles()
{
    return QDir(VeskCertificateStore::folder()).entryList(QDir::Files, QDir::Name);
}

} // namespace

// Qt Test runs each private slot as one test in declaration order and calls init() before and
// cleanup() after every one of them.
class TestCertificateWidget : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void alwaysTrustStoresTheChainForThatServerOnly();
    void continueTrustsForThisRunOnly();
    void cancellingStoresAndCallsNothing_data();
    void cancellingStoresAndCallsNothing();
    void secondRequestWaitsForTheFirstAnswer();
    void storedChainsAreTrustedAtStart();
    void storeWithoutAProfileWritesNothing();
    void emptyChainStillAsks();
    void everyCertificateOfTheChainHasItsPage();
    void namesInTheTrustBoxMakeNoShortcut();
    void returnKeyTrustsNothing();
    void dialogGoesWithItsLastReceiver();

private:
    // Opens the question for a refused connection to the peer under that name.
    VeskCertificateWidget *ask(Client &client, const QString &name, const VeskPluginAction &action);
    // Reveals the certificates, sets the always-trust box to alwaysTrust and accepts with
    // Continue.
    void answer(VeskCertificateWidget *dialog, bool alwaysTrust);

    // One TLS server serves every test and keeps listening between them.
    VeskScriptedPeer m_peer;
    // Holds the leaf certificate first, then the CA that issued it; the dialog lists them in this
    // order.
    QList<QSslCertificate> m_chain;
    // Replaced in init() before each test, so each test reads the store folder of a fresh fixture;
    // several tests expect that folder to hold no files at first.
    QScopedPointer<VeskProfileFixture> m_profile;
    // Snapshot of the process-wide default CA list, compared again in every cleanup().
    QList<QSslCertificate> m_defaultCas;
};

void TestCertificateWidget::initTestCase()
{
    // The peer sends the leaf with its key and the CA as an extra chain certificate; every
    // connection is refused until trust is granted for its name.
    m_chain = {VeskTestCerts::localhostCertificate(), VeskTestCerts::caCertificate()};
    m_peer.setCertificate(m_chain.first(), VeskTestCerts::localhostKey(), {m_chain.last()});
    m_peer.startEncryption();
    QVERIFY(m_peer.listen());
    m_defaultCas = QSslConfiguration::defaultConfiguration().caCertificates();
}

void TestCertificateWidget::init()
{
    m_profile.reset(new VeskProfileFixture);
}

void TestCertificateWidget::cleanup()
{
    // Dialogs left open by a failing test are deleted here, so the next test's openDialogs()
    // starts from zero.
    qDeleteAll(openDialogs());
    m_profile.reset();
    // No answer ever widens the trust of every connection.
    QCOMPARE(QSslConfiguration::defaultConfiguration().caCertificates(), m_defaultCas);
}

VeskCertificateWidget *TestCertificateWidget::ask(Client &client, const QString &name, const VeskPluginAction &action)
{
    // A connection that already succeeds needs no question, so ask() reports that case as nullptr.
    if (client.connectAs(name, m_peer.port()))
        return nullptr;
    // The client still holds its refused handshake, from which the dialog's certificate list is
    // filled.
    VeskMessageBox::confirmSslCertificate(&client, action);
    const QList<VeskCertificateWidget *> dialogs = openDialogs();
    // More than one visible dialog also gives nullptr, so a test never picks up the wrong
    // question.
    return dialogs.size() == 1 ? dialogs.first() : nullptr;
}

void TestCertificateWidget::answer(VeskCertificateWidget *dialog, bool alwaysTrust)
{
    QCheckBox *trustBox = dialog->findChild<QCheckBox *>();
    // The box can be reached only once the certificates are shown.
    QVERIFY(!trustBox->isVisible());
    QAbstractButton *show = button(dialog, "Show Certificate");
    show->click();
    QVERIFY(trustBox->isVisible());
    // One button toggles the view, and its text switches to Hide Certificate while the chain is
    // shown.
    QCOMPARE(show->text(), QString("Hide Certificate"));
    trustBox->setChecked(alwaysTrust);
    button(dialog, "Continue")->click();
}

void TestCertificateWidget::alwaysTrustStoresTheChainForThatServerOnly()
{
    VeskActionRecorder recorder;
    Client client;
    // The bound argument "bound" must reach the action unchanged when the user accepts.
    QPointer<VeskCertificateWidget> dialog = ask(client, "always.test", recorder.action({VeskArg("bound")}));
    QVERIFY(dialog);
    // Delete-on-close is what lets the QPointer turn null once the dialog has gone.
    QVERIFY(dialog->testAttribute(Qt::WA_DeleteOnClose));
    QVERIFY(labelTexts(dialog).contains("Can't verify identity of \"always.test\""));
    // The box names the leaf's common name and the requested server name, not the host actually
    // dialled.
    QCOMPARE(dialog->findChild<QCheckBox *>()->text(),
             QString("Always trust \"localhost\" when connecting to \"always.test\""));
    auto *list = dialog->findChild<QListWidget *>();
    QCOMPARE(list->count(), 2);
    QCOMPARE(list->item(0)->text(), QString("localhost"));
    QCOMPARE(list->item(1)->text(), QString("Vesk Test CA"));
    // The leaf is selected first.
    QCOMPARE(list->currentRow(), 0);

    answer(dialog, true);
    QCOMPARE(recorder.calls.size(), 1);
    QCOMPARE(recorder.calls.first().size(), 1);
    QCOMPARE(recorder.calls.first().first().toString(), QString("bound"));
    // QTRY_VERIFY polls because the deletion may run later from the event loop, after the click
    // has returned.
    QTRY_VERIFY(!dialog);

    // One file per certificate of the chain, root included, holding its DER bytes.
    QStringList expected;
    for (const QSslCertificate &certificate : qAsConst(m_chain)) {
        // Each file is named by the lowercase hex MD5 of the certificate's DER bytes, with ".der"
        // and ".hosts" added, so the two-certificate chain gives four files.
        const QString digest = QCryptographicHash::hash(certificate.toDer(), QCryptographicHash::Md5).toHex();
        expected << digest + ".der" << digest + ".hosts";
        QFile file(VeskCertificateStore::folder() + digest + ".der");
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), certificate.toDer());
    }
    // storedFiles() is sorted by name, so the expectation is sorted too.
    std::sort(expected.begin(), expected.end());
    QCOMPARE(storedFiles(), expected);

    // The same name now connects, while another name for the very same peer is still refused.
    QVERIFY(client.connectAs("always.test", m_peer.port()));
    Client other;
    QVERIFY(!other.connectAs("other.test", m_peer.port()));
}

void TestCertificateWidget::continueTrustsForThisRunOnly()
{
    VeskActionRecorder recorder;
    Client client;
    VeskCertificateWidget *dialog = ask(client, "session.test", recorder.action());
    QVERIFY(dialog);
    answer(dialog, false);
    QCOMPARE(recorder.calls.size(), 1);
    // Continue with the box unticked stores nothing, yet the same name connects for the rest of
    // the run.
    QVERIFY(storedFiles().isEmpty());
    QVERIFY(client.connectAs("session.test", m_peer.port()));
}

void TestCertificateWidget::cancellingStoresAndCallsNothing_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("cancel") << "cancel";
    QTest::newRow("escape") << "escape";
    QTest::newRow("close") << "close";
}

void TestCertificateWidget::cancellingStoresAndCallsNothing()
{
    QFETCH(QString, how);
    VeskActionRecorder recorder;
    Client client;
    // A distinct name per row, such as "escape.cancel.test", keeps one row from reusing trust
    // granted in another.
    const QString name = how + ".cancel.test";
    QPointer<VeskCertificateWidget> dialog = ask(client, name, recorder.action());
    QVERIFY(dialog);
    button(dialog, "Show Certificate")->click();
    // The always-trust box is ticked first, to show that even a ticked box is dropped when the
    // dialog is dismissed.
    dialog->findChild<QCheckBox *>()->setChecked(true);
    if (how == "cancel")
        button(dialog, "Cancel")->click();
    else if (how == "escape")
        QTest::keyClick(dialog, Qt::Key_Escape);
    else
        dialog->close();
    QTRY_VERIFY(!dialog);
    QVERIFY(recorder.calls.isEmpty());
    QVERIFY(storedFiles().isEmpty());
    // Dismissing grants no trust, not even for this run.
    QVERIFY(!client.connectAs(name, m_peer.port()));
}

void TestCertificateWidget::secondRequestWaitsForTheFirstAnswer()
{
    VeskActionRecorder first("First");
    VeskActionRecorder second("Second");
    Client firstClient;
    Client secondClient;
    VeskCertificateWidget *dialog = ask(firstClient, "twice.test", first.action());
    QVERIFY(dialog);
    // While the question is open, its client reports a visible certificate.
    QVERIFY(VeskCertificateWidget::isCertificateVisible(&firstClient));

    // The same server asked about again, by another caller and by the first one again.
    QVERIFY(!secondClient.connectAs("twice.test", m_peer.port()));
    // The second client, refused for the same name, sees the open question too.
    QVERIFY(VeskCertificateWidget::isCertificateVisible(&secondClient));
    VeskMessageBox::confirmSslCertificate(&secondClient, second.action());
    VeskMessageBox::confirmSslCertificate(&firstClient, first.action());
    // Both later requests join the open question: no second dialog opens and no action runs before
    // the answer.
    QCOMPARE(openDialogs().size(), 1);
    QVERIFY(first.calls.isEmpty() && second.calls.isEmpty());

    answer(dialog, false);
    // The first caller asked twice, yet it is called once, and the waiting second caller is called
    // once as well.
    QCOMPARE(first.calls.size(), 1);
    QCOMPARE(second.calls.size(), 1);
    // After the answer the client no longer reports a visible certificate.
    QVERIFY(!VeskCertificateWidget::isCertificateVisible(&firstClient));

    // A cancelled question calls none of its waiting actions.
    Client third;
    dialog = ask(third, "twice-cancel.test", first.action());
    QVERIFY(dialog);
    VeskMessageBox::confirmSslCertificate(&secondClient, second.action());
    button(dialog, "Cancel")->click();
    QCOMPARE(first.calls.size(), 1);
    QCOMPARE(second.calls.size(), 1);
    // Asked again afterwards, the user gets a new question.
    VeskMessageBox::confirmSslCertificate(&secondClient, second.action());
    // Exactly one visible dialog: the cancelled question is gone and a new one has opened.
    QCOMPARE(openDialogs().size(), 1);
}

void TestCertificateWidget::storedChainsAreTrustedAtStart()
{
    // store() writes files but does not trust them yet, so the first connection below is refused.
    QVERIFY(VeskCertificateStore::store("Stored.test", m_chain));
    // The same root accepted for a second server, and files no server name comes with.
    QVERIFY(VeskCertificateStore::store("stored-too.test", m_chain));
    // A file with a digest-shaped name but no certificate inside, then a CA file with no .hosts
    // file beside it.
    QFile stray(VeskCertificateStore::folder() + "0123456789abcdef0123456789abcdef.der");
    QVERIFY(stray.open(QIODevice::WriteOnly));
    stray.write("not a certificate");
    stray.close();
    QFile hostless(VeskCertificateStore::folder() + "hostless.der");
    QVERIFY(hostless.open(QIODevice::WriteOnly));
    hostless.write(VeskTestCerts::caCertificate().toDer());
    hostless.close();

    Client client;
    QVERIFY(!client.connectAs("stored.test", m_peer.port()));
    // Loading reports 2, the two certificates of m_chain; the stray file and the hostless file add
    // nothing.
    QCOMPARE(VeskCertificateStore::trustStoredCertificates(), 2);
    // The name was stored as "Stored.test", so matching ignores letter case.
    QVERIFY(client.connectAs("stored.test", m_peer.port()));
    QVERIFY(client.connectAs("stored-too.test", m_peer.port()));
    Client fresh;
    // Trust follows the stored names: for a name never stored, both a new client and an already
    // trusted client are refused.
    QVERIFY(!fresh.connectAs("stored-not.test", m_peer.port()));
    QVERIFY(!client.connectAs("stored-not.test", m_peer.port()));
}

void TestCertificateWidget::storeWithoutAProfileWritesNothing()
{
    // An empty profile path leaves the store with no folder.
    m_profile.reset(new VeskProfileFixture(QString()));
    QVERIFY(VeskCertificateStore::folder().isEmpty());
    QVERIFY(!VeskCertificateStore::store("nowhere.test", m_chain));
    QCOMPARE(VeskCertificateStore::trustStoredCertificates(), 0);
    // With no folder, nothing may be written at a path built from the empty folder either.
    QVERIFY(!QFileInfo::exists("/certificates"));
}

void TestCertificateWidget::emptyChainStillAsks()
{
    VeskActionRecorder recorder;
    Client neverConnected;
    // A client that never connected has no chain, yet a dialog still opens, with an empty list.
    VeskMessageBox::confirmSslCertificate(&neverConnected, recorder.action());
    const QList<VeskCertificateWidget *> dialogs = openDialogs();
    QCOMPARE(dialogs.size(), 1);
    QCOMPARE(dialogs.first()->findChild<QListWidget *>()->count(), 0);
    // Nothing of it is visible to other requests.
    QVERIFY(!VeskCertificateWidget::isCertificateVisible(&neverConnected));
    // Accepting with the box ticked still runs the action once, but there is no certificate to
    // write.
    answer(dialogs.first(), true);
    QCOMPARE(recorder.calls.size(), 1);
    QVERIFY(storedFiles().isEmpty());
}

void TestCertificateWidget::everyCertificateOfTheChainHasItsPage()
{
    VeskActionRecorder recorder;
    Client client;
    VeskCertificateWidget *dialog = ask(client, "pages.test", recorder.action());
    QVERIFY(dialog);
    auto *list = dialog->findChild<QListWidget *>();
    // The stack holds one page per certificate, in the same order as the list.
    auto *pages = dialog->findChild<QStackedWidget *>();
    QVERIFY(list && pages);
    QCOMPARE(pages->count(), 2);
    QCOMPARE(pages->currentIndex(), 0);

    // Each page is wrapped in a QScrollArea; the group boxes sit in its inner widget.
    const auto page = [pages](int index) { return qobject_cast<QScrollArea *>(pages->widget(index))->widget(); };
    // Both test certificates share these name fields and differ only in the common name.
    const QStringList kit = {"Country: PL", "State/Province: Test", "Locality: Loopback", "Organization: Vesk Test",
                             "Organization Unit: Test Kit"};
    QCOMPARE(nameRows(page(0), "Subject Name"), kit + QStringList("Common Name: localhost"));
    // The leaf's issuer is the CA.
    QCOMPARE(nameRows(page(0), "Issuer Name"), kit + QStringList("Common Name: Vesk Test CA"));
    // The expiry is shown in the current locale's short date format.
    const QString expires = "Expires: " + QLocale().toString(m_chain.first().expiryDate(), QLocale::ShortFormat);
    QVERIFY(labelTexts(page(0)).contains(expires));

    // Choosing a certificate in the list shows its own page.
    list->setCurrentRow(1);
    QCOMPARE(pages->currentIndex(), 1);
    QCOMPARE(nameRows(page(1), "Subject Name"), kit + QStringList("Common Name: Vesk Test CA"));
    // The CA is self-issued, so its subject and issuer rows match.
    QCOMPARE(nameRows(page(1), "Issuer Name"), kit + QStringList("Common Name: Vesk Test CA"));
}

void TestCertificateWidget::namesInTheTrustBoxMakeNoShortcut()
{
    // "&" marks a button's shortcut key: a name from outside shows every character and
    // gives the trust box no key.
    VeskActionRecorder recorder;
    Client client;
    VeskCertificateWidget *dialog = ask(client, "r&d.test", recorder.action());
    QVERIFY(dialog);
    QCheckBox *trustBox = dialog->findChild<QCheckBox *>();
    // Doubling "&" to "&&" shows a literal ampersand; undoing that doubling must give back the
    // plain sentence.
    QVERIFY(QKeySequence::mnemonic(trustBox->text()).isEmpty());
    QCOMPARE(trustBox->text().replace("&&", "&"),
             QString("Always trust \"localhost\" when connecting to \"r&d.test\""));
}

void TestCertificateWidget::returnKeyTrustsNothing()
{
    VeskActionRecorder recorder;
    Client client;
    QPointer<VeskCertificateWidget> dialog = ask(client, "return.test", recorder.action());
    QVERIFY(dialog);
    // The dialog is made the active window so that key presses reach its focused widget as they
    // would in real use.
    QApplication::setActiveWindow(dialog);
    QVERIFY(QTest::qWaitForWindowActive(dialog));
    button(dialog, "Show Certificate")->click();
    dialog->findChild<QCheckBox *>()->setChecked(true);

    // Return and Enter, where the focus is and on the dialog itself.
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
        // Each key goes both to the focused widget and to the dialog itself.
        QTest::keyClick(QApplication::focusWidget(), key);
        QTest::keyClick(dialog, key);
    }
    QVERIFY(recorder.calls.isEmpty());
    QVERIFY(dialog && dialog->isVisible());
    // Focus rests on Cancel, and neither Return nor Enter answered the question.
    QCOMPARE(QApplication::focusWidget(), button(dialog, "Cancel"));
    QVERIFY(storedFiles().isEmpty());
    QVERIFY(!client.connectAs("return.test", m_peer.port()));
}

void TestCertificateWidget::dialogGoesWithItsLastReceiver()
{
    // The recorders go into the manager's id map so that pluginStop() handles them as running
    // plug-ins.
    VeskPluginManagerPrivate *manager = VeskPluginManager::getInstance()->d;
    VeskActionRecorder first("First");
    VeskActionRecorder second("Second");
    manager->pluginsById.insert(first.getPluginId(), &first);
    manager->pluginsById.insert(second.getPluginId(), &second);
    Client firstClient;
    Client secondClient;
    QPointer<VeskCertificateWidget> dialog = ask(firstClient, "receivers.test", first.action());
    QVERIFY(dialog);
    QVERIFY(!secondClient.connectAs("receivers.test", m_peer.port()));
    VeskMessageBox::confirmSslCertificate(&secondClient, second.action());

    // One receiver gone: the other still waits, and only it is called.
    manager->pluginStop(&first);
    QVERIFY(dialog && dialog->isVisible());
    // Continue is clicked directly, without showing the certificates first.
    button(dialog, "Continue")->click();
    QVERIFY(first.calls.isEmpty());
    QCOMPARE(second.calls.size(), 1);

    // The last receiver gone: the question closes unanswered.
    Client third;
    dialog = ask(third, "receivers-gone.test", second.action());
    QVERIFY(dialog);
    manager->pluginStop(&second);
    // Stopping the last receiver closes and deletes the dialog; QTRY_VERIFY waits for that
    // deletion.
    QTRY_VERIFY(!dialog);
    QCOMPARE(second.calls.size(), 1);
    // The earlier call stays the only one, and the name gained no trust.
    QVERIFY(!third.connectAs("receivers-gone.test", m_peer.port()));
}

VESK_TEST_MAIN(TestCertificateWidget)
#include "tst_certificatewidget.moc"
