/*
 * Drives the updater's dialogs against a real VeskUpdaterEngine that has checked a local update
 * server; windows are found by object name and operated through their buttons. init builds a fake
 * installed program, the update server, a TLS download stub and a box recorder. offer loads the
 * server's answer and runs the check, so each test calls it before creating a dialog. cleanup
 * closes every top-level window and waits for the changelog and summary windows to disappear
 * before destroying the engine and the servers.
 */
#include "vesktest.h"

#include "veskcataloguewatch.h"
#include "veskconstrange.h"
#include "veskfakeprogram.h"
#include "veskhttpstub.h"
#include "vesktestcerts.h"
#include "veskupdaterdialogs.h"
#include "veskupdaterengine.h"
#include "veskupdatertestbox.h"
#include "veskupdaterworkfolder.h"
#include "veskupdateserver.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {
// Only visible windows count, so a closed window that still exists reads as gone; returns the
// first match, else null.
QWidget *topLevel(const QString &name)
{
    for (QWidget *widget : vesk_constRange(QApplication::topLevelWidgets())) {
        if (widget->objectName() == name && widget->isVisible())
            return widget;
    }
    return nullptr;
}
} // namespace

// The updater's windows over a real engine: changelog, download, install and summary.
class TestUpdaterWindows : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void changelogBlocksAndToggle();
    void cancelDuringSizesEndsQuietly();
    void failedRunShowsTheFailure();
    void polishTexts();

private:
    bool offer(const QByteArray &requests);

    std::unique_ptr<QTemporaryDir> m_root;
    std::unique_ptr<VeskUpdateServer> m_server;
    std::unique_ptr<VeskHttpStub> m_stub;
    std::unique_ptr<VeskUpdaterEngine> m_engine;
    // The recorder answers and logs every updater box for the whole test, and its destructor
    // removes the handler.
    std::unique_ptr<VeskUpdaterTestBoxes> m_boxes;
};

void TestUpdaterWindows::init()
{
    QDir(VeskUpdaterWorkFolder::path()).removeRecursively();
    m_root.reset(new QTemporaryDir);
    // A fake vesk7 in the root folder stands for the installed application; its recorded calls are
    // read back after a restart.
    QVERIFY(VeskFakeProgram::write(m_root->path(), QStringLiteral("vesk7"), "<s><update></update></s>"));
    m_server.reset(new VeskUpdateServer);
    QVERIFY(m_server->listen());
    // Download requests reach this stub, so its request count and signal show whether a download
    // started.
    m_stub.reset(new VeskHttpStub(VeskHttpStub::Tls));
    QVERIFY(m_stub->listen());
    m_boxes.reset(new VeskUpdaterTestBoxes);
}

void TestUpdaterWindows::cleanup()
{
    for (QWidget *widget : vesk_constRange(QApplication::topLevelWidgets()))
        widget->close();
    // Waits until both windows are gone before the engine they use is destroyed.
    QTRY_VERIFY(!topLevel(QStringLiteral("Updater_Changelog_MainWindow"))
                && !topLevel(QStringLiteral("Updater_Summary_MainWindow")));
    // The engine goes first, then the stub and server it talked to, then the box handler.
    m_engine.reset();
    m_stub.reset();
    m_server.reset();
    m_boxes.reset();
}

bool TestUpdaterWindows::offer(const QByteArray &requests)
{
    // All the requests are wrapped in a single answer element and served whole.
    m_server->answerWhole("<answer>" + requests + "</answer>");
    VeskUpdaterConfig config;
    config.serverHost = QStringLiteral("localhost");
    config.serverPort = m_server->port();
    // The test CA lets the engine accept the local server's certificate.
    config.caCertificates = {VeskTestCerts::caCertificate()};
    m_engine.reset(new VeskUpdaterEngine(
        config, {QStringLiteral("updater"), QStringLiteral("-u"), QStringLiteral("-root"), m_root->path()}));
    // True only when the check succeeds and finds at least one update, so QVERIFY(offer(...)) also
    // fails on an empty offer.
    return m_engine->checkUpdates() && !m_engine->updates().isEmpty();
}

void TestUpdaterWindows::changelogBlocksAndToggle()
{
    QVERIFY(offer("<request name='a'><version>1.1</version><description>First</description>"
                  "<changelog>fixes</changelog><link>https://h/a.zip</link></request>"
                  "<request name='b'><version>2</version><changelog>more</changelog>"
                  "<link>https://h/b.zip</link></request>"));
    // The dialog shows its form on construction and, as checked below, deletes itself once the
    // form is closed.
    auto *dialog = new VeskChangelogDialog(m_engine.get());
    QPointer<QWidget> form = dialog->form();
    QVERIFY(form && form->isVisible());
    auto *details = form->findChild<QPlainTextEdit *>(QStringLiteral("Updater_Changelog_Details"));
    auto *link = form->findChild<QPushButton *>(QStringLiteral("Updater_Changelog_ViewChangelog"));
    // Expected text: a's description, a header with a's version, its changelog, then two blank
    // lines before b's header and changelog; b has no description.
    QCOMPARE(details->toPlainText(), QStringLiteral("First\nZmiany w wersji 1.1\nfixes\n\n\nZmiany w wersji 2\nmore"));
    // The details stay hidden until the toggle is pressed.
    QVERIFY(!details->isVisible());
    link->click();
    QVERIFY(details->isVisible());
    // The toggle's label follows the state: "Hide" while shown, "Show" while hidden.
    QCOMPARE(link->text(), QStringLiteral("Hide changelog"));
    link->click();
    QVERIFY(!details->isVisible());
    QCOMPARE(link->text(), QStringLiteral("Show changelog"));

    // A QPointer becomes null on deletion, which lets the wait below detect that the controller is
    // gone.
    QPointer<VeskChangelogDialog> controller(dialog);
    form->findChild<QPushButton *>(QStringLiteral("Updater_Changelog_DownloadLater"))->click();
    // Download later must close the form and delete the controller without a single download
    // request.
    QTRY_VERIFY(!form && !controller);
    QCOMPARE(m_stub->requestCount(), 0);
}

void TestUpdaterWindows::cancelDuringSizesEndsQuietly()
{
    // The 1 s delay keeps the download dialog busy long enough for the cancel to arrive while it
    // waits on this request.
    VeskHttpStub::Answer slow = VeskHttpStub::Answer::ok("zip");
    slow.delayMs = 1000;
    m_stub->queue(QStringLiteral("/slow.zip"), slow);
    QVERIFY(offer("<request name='slow'><link>" + m_stub->url(QStringLiteral("/slow.zip")).toEncoded()
                  + "</link></request>"));
    QSignalSpy received(m_stub.get(), &VeskHttpStub::requestReceived);
    QSignalSpy errors(m_engine.get(), &VeskUpdaterEngine::error);
    auto *dialog = new VeskDownloadDialog(m_engine.get());
    QPointer<QWidget> form = dialog->form();
    // Waits until the stub has seen the first request, so the cancel happens mid-fetch.
    QVERIFY(received.wait(10000));
    form->findChild<QPushButton *>(QStringLiteral("Updater_Download_Cancel"))->click();
    QTRY_VERIFY(!form);
    // The cancel must end without an engine error, a message box or an install window.
    QVERIFY(errors.isEmpty());
    QVERIFY(m_boxes->boxes.isEmpty());
    QVERIFY(!topLevel(QStringLiteral("Updater_Install_MainWindow")));
}

void TestUpdaterWindows::failedRunShowsTheFailure()
{
    // No package was downloaded: the installation fails at once and is rolled back.
    QVERIFY(offer("<request project='vesk' name='p' type='plugin'><link>https://h/p.zip</link></request>"));
    // The first box raised is answered with Abort.
    m_boxes->answers << QMessageBox::Abort;
    // The dialog is not kept; the summary must already be showing when the constructor returns,
    // with no install window left.
    new VeskInstallDialog(m_engine.get());
    QWidget *summary = topLevel(QStringLiteral("Updater_Summary_MainWindow"));
    QVERIFY(summary);
    QVERIFY(!topLevel(QStringLiteral("Updater_Install_MainWindow")));
    QCOMPARE(summary->findChild<QLabel *>(QStringLiteral("Updater_Summary_Status"))->text(),
             QStringLiteral("Installation failed"));
    QCOMPARE(summary->findChild<QLabel *>(QStringLiteral("Updater_Summary_Instruction"))->text(),
             QStringLiteral("Please reinstall application with package from official web page"));
    auto *details = summary->findChild<QPlainTextEdit *>(QStringLiteral("Updater_Summary_Details"));
    QCOMPARE(details->toPlainText(), QStringLiteral("An error occured while installing updates"));
    // On failure the details start out shown, and ViewDetails hides them.
    QVERIFY(details->isVisible());
    summary->findChild<QPushButton *>(QStringLiteral("Updater_Summary_ViewDetails"))->click();
    QVERIFY(!details->isVisible());

    summary->findChild<QPushButton *>(QStringLiteral("Updater_Summary_Restart"))->click();
    // Two calls to vesk7 are expected in all, the newest one with no arguments.
    QTRY_COMPARE(VeskFakeProgram::calls(m_root->path(), QStringLiteral("vesk7")).size(), 2);
    QCOMPARE(VeskFakeProgram::calls(m_root->path(), QStringLiteral("vesk7")).constLast(), QStringList());
}

void TestUpdaterWindows::polishTexts()
{
    // The catalogue stays loaded until the test returns, so every text checked below is expected
    // in Polish.
    const VeskPolishCatalogue polish;
    QVERIFY(polish.isLoaded());
    QVERIFY(offer("<request name='a'><link>https://h/a.zip</link></request>"));
    auto *dialog = new VeskChangelogDialog(m_engine.get());
    QWidget *form = dialog->form();
    QCOMPARE(form->windowTitle(), QStringLiteral("Aktualizuj"));
    QCOMPARE(form->findChild<QPushButton *>(QStringLiteral("Updater_Changelog_DownloadNow"))->text(),
             QStringLiteral("Pobierz teraz"));
    auto *link = form->findChild<QPushButton *>(QStringLiteral("Updater_Changelog_ViewChangelog"));
    QCOMPARE(link->text(), QStringLiteral("Pokaż listę zmian"));
    link->click();
    QCOMPARE(link->text(), QStringLiteral("Ukryj listę zmian"));
    // The changelog form is closed before the install dialog is created.
    form->close();

    m_boxes->answers << QMessageBox::Abort;
    new VeskInstallDialog(m_engine.get());
    QWidget *summary = topLevel(QStringLiteral("Updater_Summary_MainWindow"));
    QVERIFY(summary);
    QCOMPARE(summary->findChild<QLabel *>(QStringLiteral("Updater_Summary_Status"))->text(),
             QStringLiteral("Aktualizacja nie powiodła się"));
    QCOMPARE(summary->findChild<QPushButton *>(QStringLiteral("Updater_Summary_Restart"))->text(),
             QStringLiteral("Zamknij"));
    // The first box names the package that failed, here a.
    QVERIFY(m_boxes->texts().first().startsWith(QStringLiteral("Błąd podczas instalowania pakietu a")));
}

VESK_TEST_MAIN(TestUpdaterWindows)
#include "tst_updaterwindows.moc"
