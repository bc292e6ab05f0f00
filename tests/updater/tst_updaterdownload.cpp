/*
 * Tests the download phase of VeskUpdaterEngine against a TLS HTTP stub. After checkUpdates has
 * listed packages, beginDownload asks each package's size, fetches the package and its ".sig" file
 * into the work folder and checks the signature. init clears the work folder and starts a new
 * stub, update server and fake program for each test. offerUpdates makes the server offer packages
 * at stub paths, builds the engine with short timeouts and attaches spies to its signals.
 * runDownloads waits for downloadFinished or error, and cleanup tears down spies, engine and
 * servers in that order.
 */
#include "vesktest.h"

#include "veskconstrange.h"
#include "veskfakeprogram.h"
#include "veskhttpstub.h"
#include "vesktestcerts.h"
#include "vesktestsigner.h"
#include "veskupdaterengine.h"
#include "veskupdatertestbox.h"
#include "veskupdaterworkfolder.h"
#include "veskupdateserver.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>

using Answer = VeskHttpStub::Answer;

// Size queries, downloads and signature checks of update packages, from a TLS web server.
class TestUpdaterDownload : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void twoPackagesWithProgress();
    void sizeWithoutContentLength();
    void failures_data();
    void failures();
    void cancelDuringSizes();
    void samePathTwice();
    void httpToLoopback();

private:
    // Asks the kit update server for updates whose packages lie at these paths of the stub.
    bool offerUpdates(const QList<QPair<QByteArray, QString>> &packages, VeskHttpStub *stub);
    void publish(const QString &path, const QByteArray &bytes);
    bool runDownloads();
    QByteArray workFile(const QString &name) const;

    std::unique_ptr<QTemporaryDir> m_root;
    std::unique_ptr<VeskHttpStub> m_stub;
    std::unique_ptr<VeskUpdateServer> m_server;
    std::unique_ptr<VeskUpdaterEngine> m_engine;
    // These watch the engine's signals and are replaced each time offerUpdates builds a new
    // engine.
    std::unique_ptr<QSignalSpy> m_progress, m_files, m_finished, m_errors;
    // Signs the packages served by the stub; its public key goes into the engine's config, so
    // verification succeeds only for its signatures.
    VeskTestSigner m_signer;
};

void TestUpdaterDownload::init()
{
    // The work folder path is fixed and shared by all tests, so it is removed first; otherwise
    // workFile could read files left by the previous test.
    QDir(VeskUpdaterWorkFolder::path()).removeRecursively();
    m_root.reset(new QTemporaryDir);
    m_stub.reset(new VeskHttpStub(VeskHttpStub::Tls));
    QVERIFY(m_stub->listen());
    m_server.reset(new VeskUpdateServer);
    QVERIFY(m_server->listen());
    // The fake program answers the query with an empty update list, and the engine's -root
    // argument points at this folder.
    QVERIFY(VeskFakeProgram::write(m_root->path(), QStringLiteral("vesk7"), "<s><update></update></s>"));
}

void TestUpdaterDownload::cleanup()
{
    // Spies go first since they watch the engine, and the engine goes before the servers it was
    // connected to.
    m_progress.reset();
    m_files.reset();
    m_finished.reset();
    m_errors.reset();
    m_engine.reset();
    m_server.reset();
    m_stub.reset();
}

bool TestUpdaterDownload::offerUpdates(const QList<QPair<QByteArray, QString>> &packages, VeskHttpStub *stub)
{
    // For {"first", "/p/first.zip"} the answer holds "<request
    // name='first'><version>2</version><link>" plus the stub's full URL for that path, then
    // "</link></request>".
    QByteArray answer = "<answer>";
    for (const auto &package : packages)
        answer += "<request name='" + package.first + "'><version>2</version><link>"
            + stub->url(package.second).toEncoded() + "</link></request>";
    m_server->answerWhole(answer + "</answer>");
    VeskUpdaterConfig config;
    config.serverHost = QStringLiteral("localhost");
    config.serverPort = m_server->port();
    config.caCertificates = {VeskTestCerts::caCertificate()};
    config.publicKeyPem = m_signer.publicKeyPem();
    config.connectTimeout = config.answerTimeout = config.queryTimeout = config.transferTimeout = 3000;
    m_engine.reset(new VeskUpdaterEngine(
        config, {QStringLiteral("updater"), QStringLiteral("-u"), QStringLiteral("-root"), m_root->path()}));
    m_progress.reset(new QSignalSpy(m_engine.get(), &VeskUpdaterEngine::downloadProgress));
    m_files.reset(new QSignalSpy(m_engine.get(), &VeskUpdaterEngine::downloadFile));
    m_finished.reset(new QSignalSpy(m_engine.get(), &VeskUpdaterEngine::downloadFinished));
    m_errors.reset(new QSignalSpy(m_engine.get(), &VeskUpdaterEngine::error));
    // True only if the check worked and the engine kept one update per package; a refused link
    // would lower the count.
    return m_engine->checkUpdates() && m_engine->updates().size() == packages.size();
}

void TestUpdaterDownload::publish(const QString &path, const QByteArray &bytes)
{
    // As the tests show, answers queued for one path are served in order, and a single queued
    // answer serves both the HEAD and the GET.
    m_stub->queue(path, Answer::ok(bytes));
    m_stub->queue(path + QStringLiteral(".sig"), Answer::ok(m_signer.sign(bytes)));
}

bool TestUpdaterDownload::runDownloads()
{
    m_engine->beginDownload();
    // Polls in 100 ms steps for up to 30 s. QSignalSpy::wait runs the event loop, which lets the
    // engine's network work proceed.
    QDeadlineTimer deadline(30000);
    while (m_finished->isEmpty() && m_errors->isEmpty() && !deadline.hasExpired())
        m_finished->wait(100);
    // Success means exactly one downloadFinished and no error.
    return m_finished->count() == 1 && m_errors->isEmpty();
}

QByteArray TestUpdaterDownload::workFile(const QString &name) const
{
    QFile file(VeskUpdaterWorkFolder::path() + name);
    // A missing file reads as "<missing>", so a failed comparison shows the cause instead of an
    // empty array.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

void TestUpdaterDownload::twoPackagesWithProgress()
{
    const QByteArray first(300000, 'a');
    const QByteArray second(100000, 'b');
    publish(QStringLiteral("/p/first.zip"), first);
    // The second one moves: redirects over https are followed.
    m_stub->queue(QStringLiteral("/q/second.zip"), Answer::redirect(m_stub->url(QStringLiteral("/moved/second.zip"))));
    m_stub->queue(QStringLiteral("/moved/second.zip"), Answer::ok(second));
    m_stub->queue(QStringLiteral("/q/second.zip.sig"), Answer::ok(m_signer.sign(second)));
    QVERIFY(offerUpdates({{"first", QStringLiteral("/p/first.zip")}, {"second", QStringLiteral("/q/second.zip")}},
                         m_stub.get()));
    QVERIFY(runDownloads());

    QCOMPARE(m_files->count(), 2);
    QCOMPARE(m_files->at(0).at(0).toString(), QStringLiteral("first"));
    QCOMPARE(m_files->at(1).at(0).toString(), QStringLiteral("second"));
    // Progress must start at 0, end at 100 and never go down in between.
    QVERIFY(m_progress->count() >= 3);
    QCOMPARE(m_progress->first().at(0).toInt(), 0);
    QCOMPARE(m_progress->last().at(0).toInt(), 100);
    int before = 0;
    for (const auto &report : qAsConst(*m_progress)) {
        QVERIFY(report.at(0).toInt() >= before);
        before = report.at(0).toInt();
    }
    // Packages and signatures are saved as pkg-<index> in the order they were offered.
    QCOMPARE(workFile(QStringLiteral("pkg-0.zip")), first);
    QCOMPARE(workFile(QStringLiteral("pkg-1.zip")), second);
    QCOMPARE(workFile(QStringLiteral("pkg-1.sig")), m_signer.sign(second));

    QStringList order;
    // Qt's client may send a request again on another connection: the first of each counts.
    for (const auto &request : vesk_constRange(m_stub->requests())) {
        const QString line = QString::fromLatin1(request.method) + QLatin1Char(' ') + request.path;
        if (!order.contains(line))
            order << line;
    }
    // All sizes come first with HEAD, following the redirect. Only then is each package fetched
    // with GET, followed by its signature.
    QCOMPARE(
        order.join(QLatin1Char(',')),
        QStringList({"HEAD /p/first.zip", "HEAD /q/second.zip", "HEAD /moved/second.zip", "GET /p/first.zip",
                     "GET /p/first.zip.sig", "GET /q/second.zip", "GET /moved/second.zip", "GET /q/second.zip.sig"})
            .join(QLatin1Char(',')));
}

void TestUpdaterDownload::sizeWithoutContentLength()
{
    const QByteArray first(5000, 'a');
    const QByteArray second(7000, 'b');
    publish(QStringLiteral("/first.zip"), first);
    Answer unsized = Answer::ok(second);
    // With this framing the body ends when the connection closes, so the size request learns no
    // length for the second package.
    unsized.framing = Answer::CloseConnection;
    m_stub->queue(QStringLiteral("/second.zip"), unsized);
    m_stub->queue(QStringLiteral("/second.zip.sig"), Answer::ok(m_signer.sign(second)));
    QVERIFY(offerUpdates({{"first", QStringLiteral("/first.zip")}, {"second", QStringLiteral("/second.zip")}},
                         m_stub.get()));
    QVERIFY(runDownloads());
    // Only the first size was announced: the bar stays at 100 once it is reached.
    QCOMPARE(m_progress->last().at(0).toInt(), 100);
    // No report goes past 100, even though one size was never known.
    for (const auto &report : qAsConst(*m_progress))
        QVERIFY(report.at(0).toInt() <= 100);
    QCOMPARE(workFile(QStringLiteral("pkg-1.zip")), second);
}

void TestUpdaterDownload::failures_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("message");
    // All signature faults share one message.
    const QString unsigned_ = QStringLiteral("Update package pkg is not signed correctly.");
    QTest::newRow("404") << "404"
                         << "Update package pkg could not be downloaded (HTTP status 404).";
    QTest::newRow("longer than announced") << "longer"
                                           << "Update package pkg is larger than announced.";
    QTest::newRow("wrong signature") << "wrong signature" << unsigned_;
    QTest::newRow("another key") << "another key" << unsigned_;
    QTest::newRow("missing signature") << "no signature" << unsigned_;
    QTest::newRow("short signature") << "short signature" << unsigned_;
    QTest::newRow("redirect to plain http") << "redirect"
                                            << "Update package pkg was redirected to a link that may not be used.";
}

void TestUpdaterDownload::failures()
{
    QFETCH(QString, fault);
    QFETCH(QString, message);
    const QString path = QStringLiteral("/pkg.zip");
    const QString sigPath = QStringLiteral("/pkg.zip.sig");
    const QByteArray bytes(20000, 'p');
    // For "404" the HEAD succeeds and the GET gets 404. For "longer" the HEAD announces 1000 bytes
    // but the GET delivers 20000. For "redirect" the target is plain http to another host, which
    // the link rules refuse. "no signature" queues no .sig answer at all.
    if (fault == QLatin1String("404")) {
        m_stub->queue(path, Answer::ok(bytes));
        m_stub->queue(path, Answer::error(404));
    } else if (fault == QLatin1String("longer")) {
        m_stub->queue(path, Answer::ok(bytes.left(1000)));
        m_stub->queue(path, Answer::ok(bytes));
        m_stub->queue(sigPath, Answer::ok(m_signer.sign(bytes)));
    } else if (fault == QLatin1String("redirect")) {
        m_stub->queue(path, Answer::redirect(QUrl(QStringLiteral("http://updates.example/pkg.zip"))));
    } else {
        m_stub->queue(path, Answer::ok(bytes));
        if (fault == QLatin1String("wrong signature"))
            m_stub->queue(sigPath, Answer::ok(m_signer.sign(bytes + "x")));
        else if (fault == QLatin1String("another key"))
            m_stub->queue(sigPath, Answer::ok(VeskTestSigner().sign(bytes)));
        else if (fault == QLatin1String("short signature"))
            m_stub->queue(sigPath, Answer::ok(m_signer.sign(bytes).left(63)));
    }
    QVERIFY(offerUpdates({{"pkg", path}}, m_stub.get()));
    QVERIFY(!runDownloads());
    QCOMPARE(m_errors->count(), 1);
    QCOMPARE(m_errors->first().at(0).toString(), message);
    QCOMPARE(m_finished->count(), 0);
    // After any failure, neither the package nor its signature is left at the paths the engine
    // reports for index 0.
    QVERIFY(!QFile::exists(m_engine->packagePath(0)));
    QVERIFY(!QFile::exists(m_engine->signaturePath(0)));
}

void TestUpdaterDownload::cancelDuringSizes()
{
    Answer slow = Answer::ok("zip");
    // The one-second delay keeps the size request open while abortDownload runs.
    slow.delayMs = 1000;
    m_stub->queue(QStringLiteral("/slow.zip"), slow);
    QVERIFY(offerUpdates({{"slow", QStringLiteral("/slow.zip")}}, m_stub.get()));
    QSignalSpy received(m_stub.get(), &VeskHttpStub::requestReceived);
    m_engine->beginDownload();
    // Waits until the stub has the request, so the abort hits a request that is still open.
    QVERIFY(received.wait(10000));
    m_engine->abortDownload();

    // A later request to the same server shows that the cancelled one left nothing behind.
    m_stub->queue(QStringLiteral("/after"), Answer::ok("done"));
    QNetworkAccessManager network;
    QNetworkRequest probe(m_stub->url(QStringLiteral("/after")));
    // The probe trusts the test CA, the same one the engine uses.
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setCaCertificates({VeskTestCerts::caCertificate()});
    probe.setSslConfiguration(tls);
    QNetworkReply *reply = network.get(probe);
    QSignalSpy done(reply, &QNetworkReply::finished);
    QVERIFY(done.wait(10000));
    QCOMPARE(reply->readAll(), QByteArray("done"));
    delete reply;

    QCOMPARE(m_errors->count(), 0);
    QCOMPARE(m_files->count(), 0);
    QCOMPARE(m_finished->count(), 0);
    // No GET reached the stub apart from the probe, so the abort came before any package download
    // began.
    for (const auto &request : vesk_constRange(m_stub->requests()))
        QVERIFY(request.method != "GET" || request.path == QLatin1String("/after"));
}

void TestUpdaterDownload::samePathTwice()
{
    const QByteArray bytes(4000, 's');
    // Both offers point to one path, yet each is saved under its own index.
    publish(QStringLiteral("/dir/same.zip"), bytes);
    QVERIFY(offerUpdates({{"one", QStringLiteral("/dir/same.zip")}, {"two", QStringLiteral("/dir/same.zip")}},
                         m_stub.get()));
    QVERIFY(runDownloads());
    QCOMPARE(workFile(QStringLiteral("pkg-0.zip")), bytes);
    QCOMPARE(workFile(QStringLiteral("pkg-1.zip")), bytes);
}

void TestUpdaterDownload::httpToLoopback()
{
    // A plain-http stub: its link passes the rules only because plain http is allowed to loopback
    // hosts.
    VeskHttpStub plain(VeskHttpStub::Plain);
    QVERIFY(plain.listen());
    const QByteArray bytes = "plain package";
    plain.queue(QStringLiteral("/a.zip"), Answer::ok(bytes));
    plain.queue(QStringLiteral("/a.zip.sig"), Answer::ok(m_signer.sign(bytes)));
    QVERIFY(offerUpdates({{"a", QStringLiteral("/a.zip")}}, &plain));
    QVERIFY(runDownloads());
    QCOMPARE(workFile(QStringLiteral("pkg-0.zip")), bytes);
}

VESK_TEST_MAIN(TestUpdaterDownload)
#include "tst_updaterdownload.moc"
