/*
 * Runs the picture plug-in end to end. Two accounts, alice and bob, log in to an in-process veskd,
 * the plug-in is loaded from its library and pointed at a local VeskPictureServer, and scripted
 * modals answer every dialog. Offers, answers and download notices are "pic" messages:
 * picMessages() reads what a client wrote to veskd, and inject() feeds hand-made stanzas to a
 * connection. Bus recorders log message_received and message_sent calls, and a message handler
 * gathers warnings so that time-outs can be seen. init builds a fresh World for each test, and
 * cleanup fails on any unexpected dialog before destroying it.
 */
#include "vesktest.h"

#include "veskaccountconnection.h"
#include "veskaccountmanager.h"
#include "veskbuddycontact.h"
#include "veskbuddygroup.h"
#include "veskbusrecorder.h"
#include "veskchatmanager.h"
#include "veskchatmessage.h"
#include "veskchatwindow.h"
#include "veskconstrange.h"
#include "veskd.h"
#include "veskdigest.h"
#include "veskfield.h"
#include "veskguifixture.h"
#include "vesknetfixture.h"
#include "veskpictureserver.h"
#include "veskpluginlibrary.h"
#include "veskprotocolplugin.h"
#include "veskroster.h"
#include "veskscriptedmodals.h"
#include "vesksettingsmanager.h"
#include "veskstyledchat.h"
#include "vesktimescale.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <memory>

namespace {

// The plug-in's warnings, so a test can wait for a time-out it cannot see otherwise.
QStringList *warnings = nullptr;
// Set by init to the handler that was in place before it, and put back by cleanup.
QtMessageHandler previousHandler = nullptr;

// Records warnings only while a test's list exists, and passes every message on to the earlier
// handler so output still appears.
void keepWarning(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (warnings && type == QtWarningMsg)
        warnings->append(text);
    previousHandler(type, context, text);
}

// True when a single warning line holds both texts, which ties a time-out message to one offer's
// idt. Usable only between init and cleanup, while warnings is set.
bool warned(const QString &part, const QString &idt)
{
    for (const QString &line : qAsConst(*warnings)) {
        if (line.contains(part) && line.contains(idt))
            return true;
    }
    return false;
}

} // namespace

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
    void imagesDeny();
    void refusalInOpenWindow();
    void accountRemovedDuringQuestion();
    void acknowledgements();
    void downloadOneByteTooMany();
    void picSendArguments();
    void timeOuts();
    void unloadInFlight();

private:
    // The per-test state. init makes a new World and cleanup resets it, so no test sees another's
    // server, accounts or files.
    struct World;
    std::unique_ptr<World> w;
};

// Members initialise in declaration order. net must come before fixture, server and pictures,
// which all read through it. Both recorders share one log, so their calls stay in a single
// sequence.
struct TestPicture::World
{
    // realGui: the GUI plug-in's world in place of the recorder, for chat windows.
    explicit World(bool realGui)
        : net(realGui ? std::make_unique<VeskNetFixture>(nullptr, VeskNetFixture::GuiMaker([](VeskProfileFixture &p) {
                                                             return VeskNetFixture::GuiWorld(
                                                                 std::make_shared<VeskGuiFixture>(p));
                                                         }))
                      : std::make_unique<VeskNetFixture>())
    { }

    VeskScriptedModals modals;
    std::unique_ptr<VeskNetFixture> net;
    // Bound to *net, which is valid only because net is declared, and so built, first.
    VeskNetFixture &fixture = *net;
    Veskd &server = fixture.server();
    // Registered with the same veskd that the accounts use.
    VeskPictureServer pictures {&fixture.server()};
    std::shared_ptr<VeskBusRecorder::Log> log = std::make_shared<VeskBusRecorder::Log>();
    VeskBusRecorder received {QStringLiteral("message_received"), log};
    VeskBusRecorder sent {QStringLiteral("message_sent"), log};
    std::unique_ptr<VeskPluginLibrary> library;
    VeskAccountConnection *alice = nullptr;
    VeskAccountConnection *bob = nullptr;
    // Holds the files a test writes in order to send them; the directory is removed with the
    // World.
    QTemporaryDir files;

    // The recorders leave the call table before any member is destroyed.
    ~World()
    {
        received.leaveTable();
        sent.leaveTable();
    }

    VeskPlugin *plugin() const { return library->plugin(); }
    // Pictures are cached here under the md5 of their bytes plus their extension.
    QString images() const { return fixture.plugin()->getCacheDir() + QStringLiteral("images/"); }
    int connectionOf(VeskAccountConnection *account) const
    {
        // Maps the account's uid to its full id and asks veskd which connection holds it.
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
            // Keeps the calls to this receiver name whose first argument is this account.
            if (call.receiver == name && call.args.value(0).toAccount() == account)
                found << call;
        }
        return found;
    }
    // The "pic" messages an account's client wrote.
    QList<VeskdElement> picMessages(VeskAccountConnection *account) const
    {
        QList<VeskdElement> found;
        for (const VeskdElement &message :
             vesk_constRange(server.received(QStringLiteral("message"), connectionOf(account)))) {
            if (message.attribute(QStringLiteral("type")) == QLatin1String("pic"))
                found << message;
        }
        return found;
    }
    QString writeFile(const QString &name, int size) const
    {
        // Random bytes give each file its own md5, so no test finds a picture already cached.
        // Returns an empty string if the file cannot be written in full.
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
        QList<VeskArg> args {VeskArg(VeskBuddy(contact(QStringLiteral("bob@vesk.example"), alice))), VeskArg(path)};
        picSend(args);
    }
    void picSend(QList<VeskArg> &args)
    {
        const QList<VeskService> services = plugin()->getProvidedServices();
        // The first service the plug-in provides is the send action, and args are passed to it by
        // reference.
        VeskPluginAction action = services.first().getAction();
        action(args);
    }
    // The offers an account's client wrote.
    QList<VeskdElement> offers(VeskAccountConnection *account) const
    {
        QList<VeskdElement> found;
        for (const VeskdElement &message : vesk_constRange(picMessages(account))) {
            // Offers are the pic messages that carry a crc attribute.
            if (message.hasAttribute(QStringLiteral("crc")))
                found << message;
        }
        return found;
    }
    // The account's "pic" message for this idt, null when there is none.
    VeskdElement picMessage(VeskAccountConnection *account, const QString &idt) const
    {
        for (const VeskdElement &message : vesk_constRange(picMessages(account))) {
            if (message.attribute(QStringLiteral("idt")) == idt)
                return message;
        }
        return VeskdElement();
    }
    // The bytes of a file, empty when unreadable.
    static QByteArray bytesOf(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    QString cachePathOf(const QString &path) const
    {
        // For "holiday.png" this is images() + the md5 from getArrayMd5 + ".png". The suffix is
        // lowercased.
        return images() + getArrayMd5(bytesOf(path)) + QLatin1Char('.') + QFileInfo(path).suffix().toLower();
    }
    // Sends and takes the sender's cache copy away, so the receiver has to fetch it.
    // Gives the offer's idt once veskd has the offer.
    QString sendFresh(const QString &name, int size)
    {
        const QString path = writeFile(name, size);
        // Counting first means the wait below sees only this new offer.
        const int before = offers(alice).size();
        send(path);
        // The cache copy is removed right after sending, so the receiver cannot find it and must
        // download.
        QFile::remove(cachePathOf(path));
        if (!QTest::qWaitFor([&] { return offers(alice).size() > before; }, 10000))
            return QString();
        // Returns an empty string when no new offer appears within 10 s.
        return offers(alice).constLast().attribute(QStringLiteral("idt"));
    }
    // Every stanza sent to the account before now has been handled once its client
    // answered this offer: one connection keeps its order.
    bool barrier(VeskAccountConnection *account, const QString &idt)
    {
        // A well-formed offer under the given idt. Only the account's answer to it matters, as
        // proof that earlier stanzas were handled.
        VeskdElement offer = VeskdElement::make(QStringLiteral("message"));
        offer.setAttribute(QStringLiteral("type"), QStringLiteral("pic"))
            .setAttribute(QStringLiteral("from"), QStringLiteral("stranger@vesk.example/Home"))
            .setAttribute(QStringLiteral("idt"), idt)
            .setAttribute(QStringLiteral("crc"), QStringLiteral("fedcba9876543210fedcba9876543210"))
            .setAttribute(QStringLiteral("ext"), QStringLiteral("png"))
            .setAttribute(QStringLiteral("size"), QStringLiteral("10"));
        server.inject(offer, connectionOf(account));
        // False if no pic message with this idt appears within 10 s.
        return QTest::qWaitFor([&] { return !picMessage(account, idt).isNull(); }, 10000);
    }
};

void TestPicture::init()
{
    // The list and the handler exist before the World does, so warnings from setup are kept too.
    warnings = new QStringList;
    previousHandler = qInstallMessageHandler(keepWarning);
    // Only refusalInOpenWindow needs real chat windows, so only it gets the GUI world.
    w = std::make_unique<World>(QTest::currentTestFunction() == QLatin1String("refusalInOpenWindow"));
    QVERIFY(w->files.isValid());
    // The server must be listening before its port is put into the plug-in's preference below.
    QVERIFY(w->pictures.listen());
    w->received.enterTable();
    w->sent.enterTable();
    QVERIFY(w->received.connectTo(QStringLiteral("VeskNet"), QStringLiteral("message_received")));
    QVERIFY(w->sent.connectTo(QStringLiteral("VeskNet"), QStringLiteral("message_sent")));
    // Each roster lists the other account with subscription both.
    w->server.setRoster(QStringLiteral("alice"), {{QStringLiteral("bob"), {}, QStringLiteral("both"), {}, {}}});
    w->server.setRoster(QStringLiteral("bob"), {{QStringLiteral("alice"), {}, QStringLiteral("both"), {}, {}}});
    w->alice = w->fixture.addAccount(QStringLiteral("alice"), QStringLiteral("secret"), QStringLiteral("Home"));
    w->bob = w->fixture.addAccount(QStringLiteral("bob"), QStringLiteral("secret"), QStringLiteral("Home"));
    w->fixture.connect(w->alice);
    w->fixture.connect(w->bob);
    // Both logins and both contacts must be ready before the plug-in loads.
    QTRY_VERIFY_WITH_TIMEOUT(w->alice->isLoggedIn() && w->bob->isLoggedIn(), 10000);
    QTRY_VERIFY(w->contact(QStringLiteral("bob@vesk.example"), w->alice).isValid());
    QTRY_VERIFY(w->contact(QStringLiteral("alice@vesk.example"), w->bob).isValid());
    w->library = std::make_unique<VeskPluginLibrary>(QStringLiteral(VESK_PICTURE_PLUGIN));
    QVERIFY(w->library->load());
    // Points the plug-in at the local picture server's port.
    QVERIFY(w->plugin()->setPluginPref(QStringLiteral("picture_server"),
                                       VeskArg(QStringLiteral("127.0.0.1:%1").arg(w->pictures.port())), false));
}

void TestPicture::cleanup()
{
    // Checked before the World is destroyed, so a dialog no script expected fails the test.
    QCOMPARE(w->modals.unexpected, 0);
    w.reset();
    VeskTimeScale::setFactor(1);
    // The handler is restored only after the World is gone, so warnings during teardown still
    // reach the list.
    qInstallMessageHandler(previousHandler);
    delete warnings;
    warnings = nullptr;
}

void TestPicture::sendAndReceive()
{
    const QString path = w->writeFile(QStringLiteral("holiday.png"), 10 * 1024);
    QVERIFY(!path.isEmpty());
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // The same name cachePathOf builds: the md5 of the bytes plus ".png".
    const QString cached = w->images() + getArrayMd5(bytes) + QStringLiteral(".png");

    w->send(path);
    // Both accounts share this process's cache: without the sender's copy the receiver
    // has to fetch the picture.
    QVERIFY(QFile::exists(cached));
    QVERIFY(QFile::remove(cached));

    // Bob's one message_received call names the cached path in its text and alice's bare id as the
    // sender. The stored file must equal the sent bytes.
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
    // Exactly one picture was uploaded, so its pid and rt can be read from the server's table.
    const QString pid = w->pictures.pictures().keys().first();
    const QString rt = w->pictures.pictures().value(pid).rt;
    bool presented = false;
    for (const QByteArray &request : vesk_constRange(w->pictures.requests()))
        presented |= request.contains("t=\"g\"") && request.contains(pid.toLatin1()) && request.contains(rt.toLatin1());
    QVERIFY(presented);
    // Alice's own pic message carried the same pid and rt.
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
    // Bob's latest pic message is his answer, carrying crc_c "f".
    QCOMPARE(fromBob.last().attribute(QStringLiteral("crc_c")), QStringLiteral("f"));
    QCOMPARE(w->pictures.connectionCount(), connections);

    // "a.b.PNG" goes out as "b.PNG" and is kept as ".b.png".
    const QString dotted = w->writeFile(QStringLiteral("a.b.PNG"), 100);
    QFile dottedFile(dotted);
    QVERIFY(dottedFile.open(QIODevice::ReadOnly));
    w->send(dotted);
    // The offer's ext keeps its case; only the cache name is lowercased.
    QTRY_VERIFY(w->picMessages(w->alice).last().attribute(QStringLiteral("ext")) == QLatin1String("b.PNG"));
    QVERIFY(QFile::exists(w->images() + getArrayMd5(dottedFile.readAll()) + QStringLiteral(".b.png")));
}

void TestPicture::hostileOffers()
{
    // Each bad offer goes straight to bob's connection as though it came from alice.
    const int bobConnection = w->connectionOf(w->bob);
    const QString crc = QStringLiteral("0123456789abcdef0123456789abcdef");
    struct Row
    {
        QString crc, ext, size;
    };
    // The rows are a crc and ext that together form a path, an ext containing a slash, a negative
    // size, and a size that is not a number.
    const QList<Row> rows = {{QStringLiteral("../../etc/"), QStringLiteral("/passwd"), QStringLiteral("10")},
                             {crc, QStringLiteral("png/x"), QStringLiteral("10")},
                             {crc, QStringLiteral("png"), QStringLiteral("-1")},
                             {crc, QStringLiteral("png"), QStringLiteral("abc")}};
    // Numbers the bad offers BAD1 to BAD4.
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
    // Only one answer exists, and it is GOOD's, with crc_c "n".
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
    // The right sender's notice with other bytes on the server: nothing is stored, and
    // the user hears of the failed transfer.
    w->pictures.addPicture(QStringLiteral("P"), {QStringLiteral("R"), QString(), QString(), QByteArray(10, 'z')});
    notice.setAttribute(QStringLiteral("from"), QStringLiteral("alice@vesk.example/Home"));
    // The failure box is expected exactly once and is closed with Ok.
    w->modals.enqueue(VeskScriptedModals::press(QMessageBox::Ok));
    w->server.inject(notice, bobConnection);
    QTRY_COMPARE(w->modals.seen.size(), 1);
    QCOMPARE(w->modals.seen.first().title, QStringLiteral("Picture"));
    // One connection and one request in total, so the notice from the wrong sender made none.
    QCOMPARE(w->pictures.connectionCount(), 1);
    QCOMPARE(w->pictures.requests().size(), 1);
    // Nothing was written anywhere but "images/", and no picture there.
    const QDir cacheRoot(w->fixture.plugin()->getCacheDir());
    QDirIterator all(cacheRoot.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    // Walks every file under the cache directory, hidden ones included.
    while (all.hasNext())
        QVERIFY2(!all.next().startsWith(w->images()), qPrintable(all.filePath()));
    QVERIFY(w->calls(QStringLiteral("message_received"), w->bob).isEmpty());
}

namespace {

// An offer from alice with a fixed crc and a png extension; only idt and size vary.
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
    // Bob's pic message with this idt, or a null element if there is none.
    const auto answerTo = [this](const QString &idt) {
        for (const VeskdElement &message : vesk_constRange(w->picMessages(w->bob))) {
            if (message.attribute(QStringLiteral("idt")) == idt)
                return message;
        }
        return VeskdElement();
    };

    // The hard limit: exactly 1048576 bytes pass, one more gives the box and no answer.
    w->server.inject(offerOf(QStringLiteral("MAX"), 1048576), bob);
    QTRY_VERIFY(!answerTo(QStringLiteral("MAX")).isNull());
    QCOMPARE(answerTo(QStringLiteral("MAX")).attribute(QStringLiteral("crc_c")), QStringLiteral("n"));
    // Only OVER raises a box, and the box is closed without any answer being sent.
    w->modals.enqueue(VeskScriptedModals::press(QMessageBox::Close));
    w->server.inject(offerOf(QStringLiteral("OVER"), 1048577), bob);
    QTRY_COMPARE(w->modals.seen.size(), 1);
    QCOMPARE(w->modals.seen.last().title, QStringLiteral("size limit"));
    QVERIFY(w->modals.seen.last().text.contains(QStringLiteral("1024 KB")));

    // Limit 0: 1023 bytes (0 KB) do not ask; 1024 do, and a No answers with "error".
    QVERIFY(w->plugin()->setPluginPref(QStringLiteral("maximum_picture_size"), VeskArg(0), false));
    w->server.inject(offerOf(QStringLiteral("SMALL"), 1023), bob);
    QTRY_VERIFY(!answerTo(QStringLiteral("SMALL")).isNull());
    // Still one dialog, because SMALL was answered without asking.
    QCOMPARE(w->modals.seen.size(), 1);
    w->modals.enqueue(VeskScriptedModals::press(QMessageBox::No));
    w->server.inject(offerOf(QStringLiteral("ASK"), 1024), bob);
    QTRY_VERIFY(!answerTo(QStringLiteral("ASK")).isNull());
    QCOMPARE(w->modals.seen.size(), 2);
    QVERIFY(w->modals.seen.last().text.contains(QStringLiteral("bigger than your limit 0 KB")));
    QCOMPARE(answerTo(QStringLiteral("ASK")).attribute(QStringLiteral("error")), QStringLiteral("1"));
    // OVER is still unanswered even though later offers have been handled.
    QCOMPARE(answerTo(QStringLiteral("OVER")).isNull(), true);

    // A Yes answers without "error".
    w->modals.enqueue(VeskScriptedModals::press(QMessageBox::Yes));
    w->server.inject(offerOf(QStringLiteral("YES"), 2048), bob);
    QTRY_VERIFY(!answerTo(QStringLiteral("YES")).isNull());
    QVERIFY(!answerTo(QStringLiteral("YES")).hasAttribute(QStringLiteral("error")));
}

void TestPicture::imagesDeny()
{
    // Carol writes to Bob, who knows her only as a temporary contact.
    w->server.setRoster(QStringLiteral("carol"), {{QStringLiteral("bob"), {}, QStringLiteral("both"), {}, {}}});
    // Carol's own roster lists bob so she can address him, while bob's roster from init lists only
    // alice.
    VeskAccountConnection *carol =
        w->fixture.addAccount(QStringLiteral("carol"), QStringLiteral("secret"), QStringLiteral("Home"));
    w->fixture.connect(carol);
    QTRY_VERIFY_WITH_TIMEOUT(carol->isLoggedIn(), 10000);
    QTRY_VERIFY(w->contact(QStringLiteral("bob@vesk.example"), carol).isValid());
    // Bob holds carol only as a temporary contact.
    QVERIFY(VeskRoster::getInstance()
                ->addTemporaryContact(w->bob, QStringLiteral("carol@vesk.example"), VeskPresence())
                .isValid());

    // "images_deny" on (the default): her offer, from a full id, gets no answer.
    VeskdElement fromCarol = offerOf(QStringLiteral("TEMP"), 10);
    fromCarol.setAttribute(QStringLiteral("from"), QStringLiteral("carol@vesk.example/Home"));
    w->server.inject(fromCarol, w->connectionOf(w->bob));
    // The answer to AFTER shows TEMP was handled before it, so TEMP's missing answer is a refusal
    // and not a delay.
    QVERIFY(w->barrier(w->bob, QStringLiteral("AFTER")));
    QVERIFY(w->picMessage(w->bob, QStringLiteral("TEMP")).isNull());

    // Off: her picture arrives.
    VeskSettingsManager::getInstance()->writeGlobalSetting(
        VeskField::checkBox(QString(), QStringLiteral("images_deny"), false));
    const QString path = w->writeFile(QStringLiteral("from-carol.png"), 2000);
    QList<VeskArg> args {VeskArg(VeskBuddy(w->contact(QStringLiteral("bob@vesk.example"), carol))), VeskArg(path)};
    w->picSend(args);
    // Removing carol's cache copy forces bob to download; the copy must exist again afterwards.
    QVERIFY(QFile::remove(w->cachePathOf(path)));
    QTRY_COMPARE_WITH_TIMEOUT(w->calls(QStringLiteral("message_received"), w->bob).size(), 1, 10000);
    QCOMPARE(w->calls(QStringLiteral("message_received"), w->bob).first().args.at(1).toString(),
             QStringLiteral("carol@vesk.example"));
    QVERIFY(QFile::exists(w->cachePathOf(path)));
}

void TestPicture::refusalInOpenWindow()
{
    // Alice's chat window with bob is open before sending, so the refusal has a window to appear
    // in.
    VeskChatWindow *window =
        VeskChatManager::getInstance()->createChatWindow(w->contact(QStringLiteral("bob@vesk.example"), w->alice));
    QVERIFY(window);
    const auto shown = [window] {
        QStringList texts;
        for (const VeskChatMessage &message : vesk_constRange(window->styledChat()->getRenderedMessages())) {
            // Collects only info-style messages.
            if (message.style == VeskChatWindow::InfoMessage)
                texts << message.text;
        }
        return texts;
    };
    // Bob declines the question: Alice's open window with him says so.
    QVERIFY(w->plugin()->setPluginPref(QStringLiteral("maximum_picture_size"), VeskArg(0), false));
    w->modals.enqueue(VeskScriptedModals::press(QMessageBox::No));
    // The No enqueued above answers bob's size question.
    const QString idt = w->sendFresh(QStringLiteral("large.png"), 4096);
    QVERIFY(!idt.isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(shown().contains(QStringLiteral("Image size too large")), 10000);
    QCOMPARE(w->picMessage(w->bob, idt).attribute(QStringLiteral("error")), QStringLiteral("1"));
    // Nothing reached the picture server, because the refusal came before any upload.
    QCOMPARE(w->pictures.connectionCount(), 0);
}

void TestPicture::accountRemovedDuringQuestion()
{
    QVERIFY(w->plugin()->setPluginPref(QStringLiteral("maximum_picture_size"), VeskArg(0), false));
    // While the question is open the account goes; the answer is given all the same.
    w->modals.enqueue([this](QDialog *) {
        VeskAccountManager::getInstance()->removeAccount(w->bob->getUid(), w->bob->getProtocolName());
        w->bob = nullptr;
        return int(QMessageBox::Yes);
    });
    // connectionOf reads bob's connection before the offer is injected, while his account still
    // exists.
    w->server.inject(offerOf(QStringLiteral("GONE"), 4096), w->connectionOf(w->bob));
    QTRY_COMPARE_WITH_TIMEOUT(w->modals.seen.size(), 1, 10000);
    // Shows the scripted handler ran and removed the account.
    QVERIFY(!w->bob);
    // The plug-in goes on for the other account; nothing touched the deleted one.
    QVERIFY(w->barrier(w->alice, QStringLiteral("STILL")));
    // The Yes from the removed account started no upload.
    QCOMPARE(w->pictures.connectionCount(), 0);
}

void TestPicture::acknowledgements()
{
    // In two pieces: accepted once whole, and the picture arrives.
    w->pictures.options().splitAcknowledgement = true;
    // The idt is not needed here; the received message proves the picture arrived.
    w->sendFresh(QStringLiteral("split.png"), 3000);
    QTRY_COMPARE_WITH_TIMEOUT(w->calls(QStringLiteral("message_received"), w->bob).size(), 1, 10000);
    // Every upload connection is closed afterwards.
    QTRY_COMPARE(w->pictures.openConnections(), 0);

    // Longer than any acknowledgement: the upload ends at once, nothing is written.
    w->pictures.options().splitAcknowledgement = false;
    w->pictures.options().acknowledgement = QByteArray(65, 'x');
    const QString tooLong = w->sendFresh(QStringLiteral("long.png"), 3000);
    QVERIFY(!tooLong.isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(warned(QStringLiteral("got no acknowledgement"), tooLong), 10000);
    QTRY_COMPARE(w->pictures.openConnections(), 0);
    // Still one picture on the server, so the failed upload stored nothing.
    QCOMPARE(w->pictures.pictures().size(), 1);

    // Another answer: nothing goes out, the upload waits until its time-out releases it.
    VeskTimeScale::setFactor(0.01);
    w->pictures.options().acknowledgement = QByteArrayLiteral("<pic err=1 />");
    const QString wrong = w->sendFresh(QStringLiteral("wrong.png"), 3000);
    QVERIFY(!wrong.isEmpty());
    // At factor 0.01 the test can wait out the upload's time-out. The connection stays open on the
    // wrong answer until then.
    QTRY_COMPARE_WITH_TIMEOUT(w->pictures.openConnections(), 1, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(warned(QStringLiteral("timed out"), wrong), 10000);
    QTRY_COMPARE(w->pictures.openConnections(), 0);
    QCOMPARE(w->pictures.pictures().size(), 1);
    // Bob received only the first picture, and alice reported only that send.
    QCOMPARE(w->calls(QStringLiteral("message_received"), w->bob).size(), 1);
    QCOMPARE(w->calls(QStringLiteral("message_sent"), w->alice).size(), 1);
}

void TestPicture::downloadOneByteTooMany()
{
    // The server sends one byte more than the picture's size.
    w->pictures.options().bodyDelta = 1;
    const QString idt = w->sendFresh(QStringLiteral("plus.png"), 1000);
    QVERIFY(!idt.isEmpty());
    // The file sendFresh wrote, needed to find its cache name.
    const QString path = w->files.filePath(QStringLiteral("plus.png"));
    QTRY_VERIFY_WITH_TIMEOUT(warned(QStringLiteral("longer than offered"), idt), 10000);
    QTRY_COMPARE(w->pictures.openConnections(), 0);
    // The oversized download is not cached, and no message is reported.
    QVERIFY(!QFile::exists(w->cachePathOf(path)));
    QVERIFY(w->calls(QStringLiteral("message_received"), w->bob).isEmpty());
}

void TestPicture::picSendArguments()
{
    const QString path = w->writeFile(QStringLiteral("args.png"), 100);
    const VeskBuddy bob(w->contact(QStringLiteral("bob@vesk.example"), w->alice));
    // Three arguments, a group entry, and a cancelled chooser send nothing.
    QList<VeskArg> three {VeskArg(bob), VeskArg(path), VeskArg(path)};
    w->picSend(three);
    QList<VeskArg> group {VeskArg(VeskBuddy(VeskRoster::getInstance()->addGroup(QStringLiteral("Friends")))),
                          VeskArg(path)};
    w->picSend(group);
    w->modals.enqueue(VeskScriptedModals::cancel());
    QList<VeskArg> one {VeskArg(bob)};
    w->picSend(one);
    // Only the chooser of the one-argument call opened. The three-argument call and the group
    // entry showed nothing.
    QCOMPARE(w->modals.seen.size(), 1);
    // One argument asks for the file and sends what is chosen.
    w->modals.enqueue(VeskScriptedModals::choose({path}));
    w->picSend(one);
    QCOMPARE(w->modals.seen.size(), 2);
    // The chooser is the dialog titled "Choose image", and the file chosen in it is sent.
    QCOMPARE(w->modals.seen.last().title, QStringLiteral("Choose image"));
    QTRY_COMPARE_WITH_TIMEOUT(w->calls(QStringLiteral("message_sent"), w->alice).size(), 1, 10000);
    QCOMPARE(w->offers(w->alice).size(), 1);
    // The offer's crc is the md5 of the chosen file's bytes.
    QCOMPARE(w->offers(w->alice).first().attribute(QStringLiteral("crc")), getArrayMd5(w->bytesOf(path)));
}

void TestPicture::timeOuts()
{
    // 60 s of silence on a connection, 10 minutes for an offer.
    VeskTimeScale::setFactor(0.005);
    // Factor 0.005 brings the 60 s and 10-minute waits within the test's time-outs. A silent
    // server never answers, so its connection can only end by time-out.
    w->pictures.options().silent = true;
    const QString silent = w->sendFresh(QStringLiteral("silent.png"), 2000);
    QVERIFY(!silent.isEmpty());
    QTRY_COMPARE_WITH_TIMEOUT(w->pictures.openConnections(), 1, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(warned(QStringLiteral("timed out"), silent), 10000);
    QTRY_COMPARE(w->pictures.openConnections(), 0);

    // Bob is gone: nobody answers the offer, which is dropped; a late answer starts nothing.
    w->fixture.disable(w->bob);
    // With bob disabled, no answer comes and the offer itself times out.
    const QString unanswered = w->sendFresh(QStringLiteral("unanswered.png"), 2000);
    QVERIFY(!unanswered.isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(warned(QStringLiteral("timed out"), unanswered), 20000);
    VeskdElement late = VeskdElement::make(QStringLiteral("message"));
    late.setAttribute(QStringLiteral("type"), QStringLiteral("pic"))
        .setAttribute(QStringLiteral("from"), QStringLiteral("bob@vesk.example/Home"))
        .setAttribute(QStringLiteral("idt"), unanswered)
        .setAttribute(QStringLiteral("crc_c"), QStringLiteral("n"));
    // A late refusal for the dropped offer reaches alice. Her answer to LATE proves it was
    // handled.
    w->server.inject(late, w->connectionOf(w->alice));
    QVERIFY(w->barrier(w->alice, QStringLiteral("LATE")));
    // Still only the silent upload's connection, so the late answer started no upload.
    QCOMPARE(w->pictures.connectionCount(), 1);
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
    // Waits for the upload's connection before unloading the plug-in.
    QTRY_COMPARE_WITH_TIMEOUT(w->pictures.connectionCount(), 1, 10000);
    w->library->unload();
    // A short wait lets any pending callback run after the unload.
    QTest::qWait(50);
    // Nothing of the plug-in is called after it is gone; the sanitizer tells.
    QCOMPARE(w->calls(QStringLiteral("message_sent"), w->alice).size(), 0);
}

VESK_TEST_MAIN(TestPicture)
#include "tst_picture.moc"
