#include "vesktest.h"

#include "veskaccountconnection.h"
#include "veskbuddycontact.h"
#include "veskbusrecorder.h"
#include "veskd.h"
#include "veskdigest.h"
#include "vesknetfixture.h"
#include "veskpictureserver.h"
#include "veskpluginlibrary.h"
#include "veskprotocolplugin.h"
#include "veskroster.h"
#include "veskscriptedmodals.h"
#include "vesktimescale.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <memory>

// Two accounts on veskd with the picture plug-in and the kit's picture server.
class TestPicture : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void sendAndReceive();
    void hostileOffers();
    void sizeLimits();
    void unloadInFlight();

private:
    struct World;
    std::unique_ptr<World> w;
};

struct TestPicture::World
{
    VeskScriptedModals modals;
    VeskNetFixture fixture;
    Veskd &server = fixture.server();
    VeskPictureServer pictures {&fixture.server()};
    std::shared_ptr<VeskBusRecorder::Log> log = std::make_shared<VeskBusRecorder::Log>();
    VeskBusRecorder received {QStringLiteral("message_received"), log};
    VeskBusRecorder sent {QStringLiteral("message_sent"), log};
    std::unique_ptr<VeskPluginLibrary> library;
    VeskAccountConnection *alice = nullptr;
    VeskAccountConnection *bob = nullptr;
    QTemporaryDir files;

    ~World()
    {
        received.leaveTable();
        sent.leaveTable();
    }

    VeskPlugin *plugin() const { return library->plugin(); }
    QString images() const { return fixture.plugin()->getCacheDir() + QStringLiteral("images/"); }
    int connectionOf(VeskAccountConnection *account) const
    {
        return server.connectionOf(fixture.plugin()->toFullId(account->getUid()));
    }
    VeskBuddyContact contact(const QString &id, VeskAccountConnection *account) const
    {
        return VeskBuddyContact(VeskRoster::getInstance()->getContactById(id, account));
    }
    QList<VeskBusRecorder::Call> calls(const QString &name, VeskAccountConnection *account) const
    {
        QList<VeskBusRecorder::Call> found;
        for (const VeskBusRecorder::Call &call : qAsConst(*log)) {
            if (call.receiver == name && call.args.value(0).toAccount() == account)
                found << call;
        }
        return found;
    }
    // The "pic" messages an account's client wrote.
    QList<VeskdElement> picMessages(VeskAccountConnection *account) const
    {
        QList<VeskdElement> found;
        for (const VeskdElement &message : server.received(QStringLiteral("message"), connectionOf(account))) {
            if (message.attribute(QStringLiteral("type")) == QLatin1String("pic"))
                found << message;
        }
        return found;
    }
    QString writeFile(const QString &name, int size) const
    {
        QByteArray bytes(size, Qt::Uninitialized);
        for (char &byte : bytes)
            byte = char(QRandomGenerator::global()->bounded(256));
        QFile file(files.filePath(name));
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != size)
            return QString();
        return file.fileName();
    }
    void send(const QString &path)
    {
        const QList<VeskService> services = plugin()->getProvidedServices();
        QList<VeskArg> args {VeskArg(VeskBuddy(contact(QStringLiteral("bob@vesk.example"), alice))), VeskArg(path)};
        VeskPluginAction action = services.first().getAction();
        action(args);
    }
};

void TestPicture::init()
{
    w = std::make_unique<World>();
    QVERIFY(w->files.isValid());
    QVERIFY(w->pictures.listen());
    w->received.enterTable();
    w->sent.enterTable();
    QVERIFY(w->received.connectTo(QStringLiteral("VeskNet"), QStringLiteral("message_received")));
    QVERIFY(w->sent.connectTo(QStringLiteral("VeskNet"), QStringLiteral("message_sent")));
    w->server.setRoster(QStringLiteral("alice"), {{QStringLiteral("bob"), {}, QStringLiteral("both"), {}, {}}});
    w->server.setRoster(QStringLiteral("bob"), {{QStringLiteral("alice"), {}, QStringLiteral("both"), {}, {}}});
    w->alice = w->fixture.addAccount(QStringLiteral("alice"), QStringLiteral("secret"), QStringLiteral("Home"));
    w->bob = w->fixture.addAccount(QStringLiteral("bob"), QStringLiteral("secret"), QStringLiteral("Home"));
    w->fixture.connect(w->alice);
    w->fixture.connect(w->bob);
    QTRY_VERIFY_WITH_TIMEOUT(w->alice->isLoggedIn() && w->bob->isLoggedIn(), 10000);
    QTRY_VERIFY(w->contact(QStringLiteral("bob@vesk.example"), w->alice).isValid());
    QTRY_VERIFY(w->contact(QStringLiteral("alice@vesk.example"), w->bob).isValid());
    w->library = std::make_unique<VeskPluginLibrary>(QStringLiteral(VESK_PICTURE_PLUGIN));
    QVERIFY(w->library->load());
    QVERIFY(w->plugin()->setPluginPref(QStringLiteral("picture_server"),
                                       VeskArg(QStringLiteral("127.0.0.1:%1").arg(w->pictures.port())), false));
}

void TestPicture::cleanup()
{
    QCOMPARE(w->modals.unexpected, 0);
    w.reset();
    VeskTimeScale::setFactor(1);
}

void TestPicture::sendAndReceive()
{
    const QString path = w->writeFile(QStringLiteral("holiday.png"), 10 * 1024);
    QVERIFY(!path.isEmpty());
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    const QString cached = w->images() + getArrayMd5(bytes) + QStringLiteral(".png");

    w->send(path);
    // Both accounts share this process's cache: without the sender's copy the receiver
    // has to fetch the picture.
    QVERIFY(QFile::exists(cached));
    QVERIFY(QFile::remove(cached));

    QTRY_COMPARE_WITH_TIMEOUT(w->calls(QStringLiteral("message_received"), w->bob).size(), 1, 10000);
    QVERIFY(w->calls(QStringLiteral("message_received"), w->bob).first().args.at(2).toString().contains(cached));
    QCOMPARE(w->calls(QStringLiteral("message_received"), w->bob).first().args.at(1).toString(),
             QStringLiteral("alice@vesk.example"));
    QTRY_COMPARE(w->calls(QStringLiteral("message_sent"), w->alice).size(), 1);
    QFile stored(cached);
    QVERIFY(stored.open(QIODevice::ReadOnly));
    QCOMPARE(stored.readAll(), bytes);

    // The download notice carried the server's pid and rt; the receiver presented them.
    QCOMPARE(w->pictures.pictures().size(), 1);
    const QString pid = w->pictures.pictures().keys().first();
    const QString rt = w->pictures.pictures().value(pid).rt;
    bool presented = false;
    for (const QByteArray &request : w->pictures.requests())
        presented |= request.contains("t=\"g\"") && request.contains(pid.toLatin1()) && request.contains(rt.toLatin1());
    QVERIFY(presented);
    const QList<VeskdElement> fromAlice = w->picMessages(w->alice);
    QVERIFY(std::any_of(fromAlice.begin(), fromAlice.end(), [&](const VeskdElement &message) {
        return message.attribute(QStringLiteral("pid")) == pid && message.attribute(QStringLiteral("rt")) == rt;
    }));

    // Sent again: the receiver has it, answers "f", and no connection is made.
    const int connections = w->pictures.connectionCount();
    w->send(path);
    QTRY_COMPARE(w->calls(QStringLiteral("message_received"), w->bob).size(), 2);
    QTRY_COMPARE(w->calls(QStringLiteral("message_sent"), w->alice).size(), 2);
    const QList<VeskdElement> fromBob = w->picMessages(w->bob);
    QCOMPARE(fromBob.last().attribute(QStringLiteral("crc_c")), QStringLiteral("f"));
    QCOMPARE(w->pictures.connectionCount(), connections);

    // "a.b.PNG" goes out as "b.PNG" and is kept as ".b.png".
    const QString dotted = w->writeFile(QStringLiteral("a.b.PNG"), 100);
    QFile dottedFile(dotted);
    QVERIFY(dottedFile.open(QIODevice::ReadOnly));
    w->send(dotted);
    QTRY_VERIFY(w->picMessages(w->alice).last().attribute(QStringLiteral("ext")) == QLatin1String("b.PNG"));
    QVERIFY(QFile::exists(w->images() + getArrayMd5(dottedFile.readAll()) + QStringLiteral(".b.png")));
}

void TestPicture::hostileOffers()
{
    const int bobConnection = w->connectionOf(w->bob);
    const QString crc = QStringLiteral("0123456789abcdef0123456789abcdef");
    struct Row
    {
        QString crc, ext, size;
    };
    const QList<Row> rows = {{QStringLiteral("../../etc/"), QStringLiteral("/passwd"), QStringLiteral("10")},
                             {crc, QStringLiteral("png/x"), QStringLiteral("10")},
                             {crc, QStringLiteral("png"), QStringLiteral("-1")},
                             {crc, QStringLiteral("png"), QStringLiteral("abc")}};
    int idt = 0;
    for (const Row &row : rows) {
        VeskdElement offer = VeskdElement::make(QStringLiteral("message"));
        offer.setAttribute(QStringLiteral("type"), QStringLiteral("pic"))
            .setAttribute(QStringLiteral("from"), QStringLiteral("alice@vesk.example/Home"))
            .setAttribute(QStringLiteral("idt"), QStringLiteral("BAD%1").arg(++idt))
            .setAttribute(QStringLiteral("crc"), row.crc)
            .setAttribute(QStringLiteral("ext"), row.ext)
            .setAttribute(QStringLiteral("size"), row.size);
        w->server.inject(offer, bobConnection);
    }
    // A good offer after them is answered: everything before it was handled and ignored.
    VeskdElement good = VeskdElement::make(QStringLiteral("message"));
    good.setAttribute(QStringLiteral("type"), QStringLiteral("pic"))
        .setAttribute(QStringLiteral("from"), QStringLiteral("alice@vesk.example/Home"))
        .setAttribute(QStringLiteral("idt"), QStringLiteral("GOOD"))
        .setAttribute(QStringLiteral("crc"), crc)
        .setAttribute(QStringLiteral("ext"), QStringLiteral("png"))
        .setAttribute(QStringLiteral("size"), QStringLiteral("10"));
    w->server.inject(good, bobConnection);
    QTRY_COMPARE(w->picMessages(w->bob).size(), 1);
    QCOMPARE(w->picMessages(w->bob).first().attribute(QStringLiteral("idt")), QStringLiteral("GOOD"));
    QCOMPARE(w->picMessages(w->bob).first().attribute(QStringLiteral("crc_c")), QStringLiteral("n"));

    // A download notice from someone else than the offer's sender starts nothing.
    VeskdElement notice = VeskdElement::make(QStringLiteral("message"));
    notice.setAttribute(QStringLiteral("type"), QStringLiteral("pic"))
        .setAttribute(QStringLiteral("from"), QStringLiteral("mallory@vesk.example/Home"))
        .setAttribute(QStringLiteral("idt"), QStringLiteral("GOOD"))
        .setAttribute(QStringLiteral("pid"), QStringLiteral("P"))
        .setAttribute(QStringLiteral("rt"), QStringLiteral("R"));
    w->server.inject(notice, bobConnection);
    // The right sender's notice with other bytes on the server: nothing is stored.
    w->pictures.addPicture(QStringLiteral("P"), {QStringLiteral("R"), QString(), QString(), QByteArray(10, 'z')});
    notice.setAttribute(QStringLiteral("from"), QStringLiteral("alice@vesk.example/Home"));
    w->server.inject(notice, bobConnection);
    QTRY_COMPARE(w->pictures.connectionCount(), 1);
    QTRY_VERIFY(w->pictures.requests().size() == 1);
    QTest::qWait(0);
    // Nothing was written anywhere but "images/", and no picture there.
    const QDir cacheRoot(w->fixture.plugin()->getCacheDir());
    QDirIterator all(cacheRoot.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (all.hasNext())
        QVERIFY2(!all.next().startsWith(w->images()), qPrintable(all.filePath()));
    QVERIFY(w->calls(QStringLiteral("message_received"), w->bob).isEmpty());
}

namespace {

VeskdElement offerOf(const QString &idt, qint64 size)
{
    VeskdElement offer = VeskdElement::make(QStringLiteral("message"));
    offer.setAttribute(QStringLiteral("type"), QStringLiteral("pic"))
        .setAttribute(QStringLiteral("from"), QStringLiteral("alice@vesk.example/Home"))
        .setAttribute(QStringLiteral("idt"), idt)
        .setAttribute(QStringLiteral("crc"), QStringLiteral("0123456789abcdef0123456789abcdef"))
        .setAttribute(QStringLiteral("ext"), QStringLiteral("png"))
        .setAttribute(QStringLiteral("size"), QString::number(size));
    return offer;
}

} // namespace

void TestPicture::sizeLimits()
{
    const int bob = w->connectionOf(w->bob);
    const auto answerTo = [this](const QString &idt) {
        for (const VeskdElement &message : w->picMessages(w->bob)) {
            if (message.attribute(QStringLiteral("idt")) == idt)
                return message;
        }
        return VeskdElement();
    };

    // The hard limit: exactly 1048576 bytes pass, one more gives the box and no answer.
    w->server.inject(offerOf(QStringLiteral("MAX"), 1048576), bob);
    QTRY_VERIFY(!answerTo(QStringLiteral("MAX")).isNull());
    QCOMPARE(answerTo(QStringLiteral("MAX")).attribute(QStringLiteral("crc_c")), QStringLiteral("n"));
    w->modals.enqueue(VeskScriptedModals::press(QMessageBox::Close));
    w->server.inject(offerOf(QStringLiteral("OVER"), 1048577), bob);
    QTRY_COMPARE(w->modals.seen.size(), 1);
    QCOMPARE(w->modals.seen.last().title, QStringLiteral("size limit"));
    QVERIFY(w->modals.seen.last().text.contains(QStringLiteral("1024 KB")));

    // Limit 0: 1023 bytes (0 KB) do not ask; 1024 do, and a No answers with "error".
    QVERIFY(w->plugin()->setPluginPref(QStringLiteral("maximum_picture_size"), VeskArg(0), false));
    w->server.inject(offerOf(QStringLiteral("SMALL"), 1023), bob);
    QTRY_VERIFY(!answerTo(QStringLiteral("SMALL")).isNull());
    QCOMPARE(w->modals.seen.size(), 1);
    w->modals.enqueue(VeskScriptedModals::press(QMessageBox::No));
    w->server.inject(offerOf(QStringLiteral("ASK"), 1024), bob);
    QTRY_VERIFY(!answerTo(QStringLiteral("ASK")).isNull());
    QCOMPARE(w->modals.seen.size(), 2);
    QVERIFY(w->modals.seen.last().text.contains(QStringLiteral("bigger than your limit 0 KB")));
    QCOMPARE(answerTo(QStringLiteral("ASK")).attribute(QStringLiteral("error")), QStringLiteral("1"));
    QCOMPARE(answerTo(QStringLiteral("OVER")).isNull(), true);

    // A Yes answers without "error".
    w->modals.enqueue(VeskScriptedModals::press(QMessageBox::Yes));
    w->server.inject(offerOf(QStringLiteral("YES"), 2048), bob);
    QTRY_VERIFY(!answerTo(QStringLiteral("YES")).isNull());
    QVERIFY(!answerTo(QStringLiteral("YES")).hasAttribute(QStringLiteral("error")));
}

void TestPicture::unloadInFlight()
{
    // The server stays silent: the upload is open when the plug-in goes.
    w->pictures.options().silent = true;
    const QString path = w->writeFile(QStringLiteral("big.png"), 4096);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString cached = w->images() + getArrayMd5(file.readAll()) + QStringLiteral(".png");
    w->send(path);
    QVERIFY(QFile::remove(cached));
    QTRY_COMPARE_WITH_TIMEOUT(w->pictures.connectionCount(), 1, 10000);
    w->library->unload();
    QTest::qWait(50);
    // Nothing of the plug-in is called after it is gone; the sanitizer tells.
    QCOMPARE(w->calls(QStringLiteral("message_sent"), w->alice).size(), 0);
}

VESK_TEST_MAIN(TestPicture)
#include "tst_picture.moc"
