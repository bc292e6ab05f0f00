/*
 * Exercises the XMPP plug-in's vCard, avatar, services browser and account menu code against a
 * local XMPP server that VeskProsody starts for each test, with VeskXmppPeerClient sessions acting
 * as contacts. init builds a fresh XmppStanzaWorld and records five bus signals. Each test then
 * calls startServer, logs bob in through logInBob, and checks both the stanzas listed in
 * plugin.sent and the recorded signal calls. cleanup tears down in a fixed order: windows first,
 * then listeners, the extra protocol, the world and finally the server.
 */
#include "vesktest.h"

#include "veskbuslisteners.h"
#include "veskconstrange.h"
#include "veskcontextmenu.h"
#include "veskdigest.h"
#include "veskprosody.h"
#include "vesktestcerts.h"
#include "vesktestpictures.h"
#include "vesktestprotocol.h"
#include "vesktimescale.h"
#include "veskxmpppeerclient.h"
#include "xmppstanzaworld.h"

#include <QBuffer>
#include <QDirIterator>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <memory>

namespace {

// The account JID used by every test that logs in; startServer also makes it the mutual roster
// peer of each contact.
const QString bob = QStringLiteral("bob@localhost");

// Renders an 8x8 image filled with one colour and encodes it in the given Qt image format, giving
// a small, valid picture; callers vary the colour to get different bytes.
QByteArray picture(const QColor &color, const char *format = "PNG")
{
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// Builds a raw iq set stanza with single-quoted attributes, in the form a peer client sends;
// content is inserted unescaped, so callers must pass ready-made XML.
QByteArray vcardSet(const QByteArray &id, const QByteArray &content)
{
    return "<iq type='set' id='" + id + "'><vCard xmlns='vcard-temp'>" + content + "</vCard></iq>";
}

// Wraps bytes as a vCard PHOTO element with single-line Base64; type is inserted raw, so tests can
// place arbitrary text, such as paths, in TYPE.
QByteArray photo(const QByteArray &type, const QByteArray &bytes)
{
    return "<PHOTO><TYPE>" + type + "</TYPE><BINVAL>" + bytes.toBase64() + "</BINVAL></PHOTO>";
}

// Lists every file under folder, hidden files included, recursing into subfolders; sorting makes
// the list comparable no matter what order the iterator returns.
QStringList filesUnder(const QString &folder)
{
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    files.sort();
    return files;
}

// Returns the text of the first field with the given id, with a Date field rendered as ISO text
// (for example 1990-02-28); the "<missing>" result keeps an absent field from matching an expected
// empty string.
QString fieldText(const QList<VeskField> &fields, const QString &id)
{
    for (const VeskField &field : fields) {
        if (field.getId() == id)
            return field.getType() == VeskField::Date ? field.getDate().toString(Qt::ISODate) : field.getText();
    }
    return QStringLiteral("<missing>");
}

// A protocol of another kind beside the XMPP plug-in, in the plug-in table while it lives;
// it goes before the world, which then deletes the account manager.
class OtherProtocol
{
public:
    // Adds the standard types, enters the protocol into the table and registers it with the
    // plug-in manager, so accounts of this protocol show up next to the XMPP ones.
    OtherProtocol()
        : protocol(QStringLiteral("Test"), false)
    {
        protocol.addStandardTypes();
        protocol.enterTable();
        VeskPluginManager::getInstance()->d->protocolRegister(&protocol);
    }
    // Unregisters only while the manager's private instance still exists; if that instance is
    // already gone, destruction does nothing.
    ~OtherProtocol()
    {
        if (VeskPluginManagerPrivate *manager = VeskPluginManagerPrivate::instance)
            manager->protocolUnregister(&protocol);
    }
    // Creates an account on the test protocol with an Available presence and returns whatever
    // createAccount returns, which callers check for null.
    VeskAccountConnection *add(const QString &uid)
    {
        return VeskAccountManager::getInstance()->createAccount(
            uid, uid, QString(), false, &protocol, protocol.createPresenceWithFlag(VeskPresence::Available, QString()),
            {});
    }

    // Held by value, so the registration lasts exactly as long as this wrapper.
    VeskTestProtocol protocol;
};

} // namespace

// vCards, avatars, the services browser and the account menu entry against prosody, with
// small clients as the contacts.
class TestXmppVCard : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void ownEntryWrittenAndReadBack();
    void newAvatarPublishedOnceAfterTwoChanges();
    void avatarChangedWhileAwayPublishedAtLogin();
    void ownPictureScaledWithin128KiB();
    void contactPhotoStoredAndHashesCompared();
    void contactPhotoRefused_data();
    void contactPhotoRefused();
    void contactRequestsQueued();
    void servicesBrowser();
    void servicesBrowserWindowsApart();
    void accountsMenuEntry();

private:
    bool startServer(const QStringList &contacts, bool muc = false);
    VeskAccountConnection *logInBob();
    std::unique_ptr<VeskXmppPeerClient> client(const QString &name);
    QStringList sentWith(const QString &text) const;
    QList<VeskField> lastOwnEntry() const;
    // Folder where the plug-in stores avatars; the tests expect each file to be named by the SHA-1
    // digest of its bytes plus an extension.
    QString avatarFolder() const { return m_world->plugin.getCacheDir() + QStringLiteral("avatars/"); }

    // Stays null until a test calls startServer; accountsMenuEntry never starts a server.
    std::unique_ptr<VeskProsody> m_server;
    std::unique_ptr<XmppStanzaWorld> m_world;
    std::unique_ptr<VeskBusListeners> m_signals;
    // Only accountsMenuEntry sets this; cleanup resets it before m_world, as the class comment
    // requires.
    std::unique_ptr<OtherProtocol> m_others;
};

void TestXmppVCard::initTestCase()
{
    // A factor of 0.1 shortens the timers that VeskTimeScale scales, so the waits below finish
    // sooner.
    VeskTimeScale::setFactor(0.1);
    // Trusts the localhost test certificate, so the plug-in accepts the TLS stream to the local
    // server.
    VeskSocket::trustCertificates(QStringLiteral("localhost"), {VeskTestCerts::localhostCertificate()});
}

void TestXmppVCard::init()
{
    // A new world for each test, so neither plug-in state nor the sent-stanza log carries over
    // from one test to the next.
    m_world = std::make_unique<XmppStanzaWorld>();
    QVERIFY(m_world->loaded);
    m_signals = std::make_unique<VeskBusListeners>(m_world->plugin.getPluginId());
    // Only these five signals are recorded; the tests count them to find out when logins, vCard
    // reads, search results and incoming stanzas have happened.
    m_signals->listen({QStringLiteral("account_logged_in"), QStringLiteral("pubdir_account_data_received"),
                       QStringLiteral("pubdir_search_result_received"), QStringLiteral("account_avatar_set"),
                       QStringLiteral("xml_protocol_on_node")});
}

void TestXmppVCard::cleanup()
{
    // Closes browser windows and other top-level widgets; flushing deferred deletes then destroys
    // them while the account and plug-in still exist.
    for (QWidget *widget : vesk_constRange(QApplication::topLevelWidgets()))
        widget->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Listeners go first, then the extra protocol (before the world), then the world; the server
    // stops last, after everything that used its port.
    m_signals.reset();
    m_others.reset();
    m_world.reset();
    m_server.reset();
}

bool TestXmppVCard::startServer(const QStringList &contacts, bool muc)
{
    VeskProsody::Options options;
    // The vcard module is always loaded; muc is enabled only for the services browser tests, which
    // need a conference component.
    options.modules << QStringLiteral("vcard");
    options.muc = muc;
    m_server = std::make_unique<VeskProsody>(options);
    if (!m_server->addUser(QStringLiteral("bob"), QStringLiteral("secret")))
        return false;
    for (const QString &contact : contacts) {
        // Each contact gets password "pw", which client() uses to log in, plus a "both"
        // subscription in each direction, so presences flow both ways. The first failing step
        // stops the setup with false, and the server starts only once every user exists.
        if (!m_server->addUser(contact, QStringLiteral("pw"))
            || !m_server->addRosterItem(QStringLiteral("bob"), contact + QStringLiteral("@localhost"),
                                        QStringLiteral("both"))
            || !m_server->addRosterItem(contact, bob, QStringLiteral("both")))
            return false;
    }
    return m_server->start();
}

VeskAccountConnection *TestXmppVCard::logInBob()
{
    // Adding the account does not connect it; the login starts only when the presence is set to
    // Available below.
    VeskAccountConnection *account =
        m_world->addAccount(bob, QStringLiteral("secret"), QStringLiteral("127.0.0.1"), m_server->port());
    if (!account)
        return nullptr;
    account->setPresence(VeskPresence::Available, QString());
    // The listeners are created fresh for each test, so the first account_logged_in call is this
    // login; if none arrives within 20 s, the function returns null.
    if (!QTest::qWaitFor([&] { return !m_signals->calls(QStringLiteral("account_logged_in")).isEmpty(); }, 20000))
        return nullptr;
    return account;
}

std::unique_ptr<VeskXmppPeerClient> TestXmppVCard::client(const QString &name)
{
    auto peer = std::make_unique<VeskXmppPeerClient>();
    // Logs in with the "pw" password that startServer gave every contact; returns null on failure,
    // so callers can QVERIFY the result.
    if (!peer->logInAndWait(m_server->port(), name, QStringLiteral("pw")))
        return nullptr;
    return peer;
}

QStringList TestXmppVCard::sentWith(const QString &text) const
{
    QStringList found;
    // A plain substring scan over every stanza the plug-in sent, in send order; the searches in
    // this file use double-quoted attributes to match that text, whereas peer stanzas use single
    // quotes.
    for (const QString &node : qAsConst(m_world->plugin.sent)) {
        if (node.contains(text))
            found << node;
    }
    return found;
}

QList<VeskField> TestXmppVCard::lastOwnEntry() const
{
    const QList<VeskBusRecorder::Call> calls = m_signals->calls(QStringLiteral("pubdir_account_data_received"));
    // Argument 1 of the latest pubdir_account_data_received call, read as a field list; an empty
    // list when that signal has not fired yet.
    return calls.isEmpty() ? QList<VeskField>() : calls.last().args.value(1).toFieldList();
}

void TestXmppVCard::ownEntryWrittenAndReadBack()
{
    QVERIFY(startServer({}));
    VeskAccountConnection *account = logInBob();
    QVERIFY(account);
    // The account has no picture: its vCard is read at login; the server has none yet.
    QTRY_COMPARE(m_signals->calls(QStringLiteral("pubdir_account_data_received")).size(), 1);
    // The server holds no vCard yet, so only the id header comes back.
    QCOMPARE(lastOwnEntry().size(), 1);
    QCOMPARE(lastOwnEntry().constFirst().getId(), QStringLiteral("id"));

    // The form's order; the list read back starts with its "id" header, which stays home.
    QList<VeskField> form;
    // Values include XML special characters and non-Latin letters, to check escaping and the text
    // round trip; a QMap iterates in key order, which the comparison loop below does not depend
    // on.
    const QMap<QString, QString> texts {{QStringLiteral("NICKNAME"), QStringLiteral("Bobek <&>")},
                                        {QStringLiteral("FAMILY"), QStringLiteral("Żółć")},
                                        {QStringLiteral("FN"), QStringLiteral("Bob Żółć")},
                                        {QStringLiteral("GIVEN"), QStringLiteral("Bob")},
                                        {QStringLiteral("URL"), QStringLiteral("https://example.org/")}};
    form << VeskField::lineEdit(QString(), QStringLiteral("id"), bob);
    for (VeskField field : vesk_constRange(m_world->plugin.getPubdirAccountFields())) {
        // Edits go to a deep copy, so the plug-in's own field list keeps the labels checked at the
        // end.
        field = field.deepCopy();
        if (field.getType() == VeskField::Date)
            field.setDate(QDate(1990, 2, 28));
        else
            field.setText(texts.value(field.getId()));
        form << field;
    }
    m_world->plugin.updateAccountPubdirInfo(account, form);
    // The latest set stanza is the vCard update just sent.
    const QString set = sentWith(QStringLiteral("type=\"set\"")).constLast();
    QStringList order;
    // Collects the position of each tag, with -1 for a missing tag; positions such as 40, 45, 70,
    // 90 must rise, so N wraps FAMILY and GIVEN and the other elements follow in form order.
    for (const char *name : {"<N>", "<FAMILY>", "<GIVEN>", "</N>", "<NICKNAME>", "<FN>", "<BDAY>", "<URL>"})
        order << QString::number(set.indexOf(QLatin1String(name)));
    QStringList sorted = order;
    // Sorted numerically, because a string sort would put "100" before "95".
    std::sort(sorted.begin(), sorted.end(), [](const QString &a, const QString &b) { return a.toInt() < b.toInt(); });
    QVERIFY2(!order.contains(QStringLiteral("-1")) && order == sorted, qPrintable(set));
    QVERIFY(set.contains(QLatin1String("<BDAY>1990-02-28</BDAY>")));
    QVERIFY(!set.contains(QLatin1String("<id>")));
    QVERIFY(!set.contains(QLatin1String("<PHOTO>")));

    // Reads the vCard back from the server to check the round trip.
    m_world->plugin.getAccountPubdirInfo(account);
    QTRY_COMPARE(m_signals->calls(QStringLiteral("pubdir_account_data_received")).size(), 2);
    const QList<VeskField> entry = lastOwnEntry();
    QStringList ids;
    for (const VeskField &field : entry)
        ids << field.getId();
    // The read-back list puts the id header first and then the vCard fields in this order,
    // whatever the order of the form.
    QCOMPARE(ids, QStringList({"id", "FAMILY", "GIVEN", "NICKNAME", "FN", "BDAY", "URL"}));
    for (auto it = texts.cbegin(); it != texts.cend(); ++it)
        QCOMPARE(fieldText(entry, it.key()), it.value());
    QCOMPARE(fieldText(entry, QStringLiteral("BDAY")), QStringLiteral("1990-02-28"));
    // Index 3 is NICKNAME; its label matches the first of the plug-in's fields, while FAMILY at
    // index 1 carries no label.
    QCOMPARE(entry.at(3).getLabel(), m_world->plugin.getPubdirAccountFields().constFirst().getLabel());
    QVERIFY(entry.at(1).getLabel().isEmpty());
}

void TestXmppVCard::newAvatarPublishedOnceAfterTwoChanges()
{
    QVERIFY(startServer({}));
    VeskAccountConnection *account = logInBob();
    QVERIFY(account);
    // Waits for the vCard read at login, so later counts start from a known value.
    QTRY_COMPARE(m_signals->calls(QStringLiteral("pubdir_account_data_received")).size(), 1);
    QTemporaryDir pictures;
    const QString oldPath = pictures.filePath(QStringLiteral("old.png"));
    const QString newPath = pictures.filePath(QStringLiteral("new.png"));
    const QByteArray oldPicture = picture(Qt::red);
    const QByteArray newPicture = picture(Qt::blue);
    // Writes both pictures to disk, because setAccountAvatar takes a file path.
    for (const auto &file : {qMakePair(oldPath, oldPicture), qMakePair(newPath, newPicture)}) {
        QFile out(file.first);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(file.second);
    }

    // The server's vCard gets the old picture first.
    m_world->plugin.setAccountAvatar(account, oldPath);
    QTRY_COMPARE(sentWith(QStringLiteral("<PHOTO>")).size(), 1);
    QVERIFY(sentWith(QStringLiteral("<PHOTO>")).constFirst().contains(QString::fromLatin1(oldPicture.toBase64())));
    QVERIFY(sentWith(QStringLiteral("<PHOTO>")).constFirst().contains(QLatin1String("<TYPE>image/png</TYPE>")));

    // Two changes before an answer: both reads hold the old picture, which must not come back.
    const int reads = m_signals->calls(QStringLiteral("pubdir_account_data_received")).size();
    m_world->plugin.setAccountAvatar(account, newPath);
    m_world->plugin.setAccountAvatar(account, newPath);
    QTRY_COMPARE(m_signals->calls(QStringLiteral("pubdir_account_data_received")).size(), reads + 2);
    // Until the read-back arrives, the current path is the file on disk.
    QCOMPARE(account->getCurrentAvatarPath(), newPath);
    // A marker read after both: every set has reached the server by now.
    m_world->plugin.getAccountPubdirInfo(account);
    // Once this third read arrives, everything the two changes sent has been handled.
    QTRY_COMPARE(m_signals->calls(QStringLiteral("pubdir_account_data_received")).size(), reads + 3);
    const QStringList published = sentWith(QStringLiteral("<PHOTO>"));
    // One PHOTO set for the old picture and only one for the new, although setAccountAvatar ran
    // twice.
    QCOMPARE(published.size(), 2);
    QVERIFY(published.last().contains(QString::fromLatin1(newPicture.toBase64())));

    // The server holds the new picture; read back it is stored under its digest.
    const QString stored = avatarFolder() + getArraySha1(newPicture) + QStringLiteral(".png");
    // After the read-back, the avatar path moves to the cached copy named by the SHA-1 of the new
    // bytes.
    QTRY_COMPARE(account->getCurrentAvatarPath(), stored);
    QFile file(stored);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), newPicture);

    // Removing the picture publishes the vCard without it.
    m_world->plugin.removeAccountAvatar(account);
    // Three vCard sets in total: the old picture, the new picture, and the removal.
    QTRY_COMPARE(sentWith(QStringLiteral("<vCard")).filter(QStringLiteral("type=\"set\"")).size(), 3);
    QVERIFY(!sentWith(QStringLiteral("type=\"set\"")).constLast().contains(QLatin1String("<PHOTO>")));
    QVERIFY(account->getCurrentAvatarPath().isEmpty());
}

void TestXmppVCard::avatarChangedWhileAwayPublishedAtLogin()
{
    QVERIFY(startServer({}));
    // The account is added but not put online, so it has no stream.
    VeskAccountConnection *account =
        m_world->addAccount(bob, QStringLiteral("secret"), QStringLiteral("127.0.0.1"), m_server->port());
    QVERIFY(account);
    QTemporaryDir pictures;
    const QString path = pictures.filePath(QStringLiteral("away.png"));
    const QByteArray bytes = picture(Qt::magenta);
    QFile out(path);
    QVERIFY(out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size());
    out.close();
    // With no stream, the path is recorded at once and no vcard-temp stanza goes out.
    m_world->plugin.setAccountAvatar(account, path);
    QCOMPARE(account->getCurrentAvatarPath(), path);
    QVERIFY(sentWith(QStringLiteral("vcard-temp")).isEmpty());

    account->setPresence(VeskPresence::Available, QString());
    // Going online publishes the picture set while away; the timeout is raised to 20 s to cover
    // the login.
    QTRY_COMPARE_WITH_TIMEOUT(sentWith(QStringLiteral("<PHOTO>")).size(), 1, 20000);
    QVERIFY(sentWith(QStringLiteral("<PHOTO>")).constFirst().contains(QString::fromLatin1(bytes.toBase64())));
    // Exactly one get of the account's own vCard is sent at this login.
    QCOMPARE(sentWith(QStringLiteral("vcard-temp")).filter(QStringLiteral("type=\"get\"")).size(), 1);
}

// A picture far larger than a server takes in one stanza goes into the vCard scaled down to
// 128 KiB: the server keeps the stream and hands the picture back.
void TestXmppVCard::ownPictureScaledWithin128KiB()
{
    QVERIFY(startServer({}));
    VeskAccountConnection *account = logInBob();
    QVERIFY(account);
    QTRY_COMPARE(m_signals->calls(QStringLiteral("pubdir_account_data_received")).size(), 1);
    QTemporaryDir pictures;
    const QString path = pictures.filePath(QStringLiteral("large.png"));
    const QByteArray large = vesk_noisePng(600);
    // The source file is over 1 MiB, so the plug-in must shrink it.
    QVERIFY(large.size() > 1024 * 1024);
    QFile out(path);
    QVERIFY(out.open(QIODevice::WriteOnly) && out.write(large) == large.size());
    out.close();

    m_world->plugin.setAccountAvatar(account, path);
    QTRY_COMPARE(sentWith(QStringLiteral("<PHOTO>")).size(), 1);
    const QString set = sentWith(QStringLiteral("<PHOTO>")).constFirst();
    // Adding 8 skips the length of "<BINVAL>" to reach the Base64 text.
    const int from = set.indexOf(QLatin1String("<BINVAL>")) + 8;
    const QByteArray sent =
        QByteArray::fromBase64(set.mid(from, set.indexOf(QLatin1String("</BINVAL>")) - from).toLatin1());
    // The decoded picture fits within 131072 bytes, is still labelled PNG, and still decodes as
    // one.
    QVERIFY(sent.size() <= 128 * 1024);
    QVERIFY(set.contains(QLatin1String("<TYPE>image/png</TYPE>")));
    QVERIFY(!QImage::fromData(sent, "PNG").isNull());

    // Read back from the server over the same stream.
    const int reads = m_signals->calls(QStringLiteral("pubdir_account_data_received")).size();
    m_world->plugin.getAccountPubdirInfo(account);
    QTRY_COMPARE_WITH_TIMEOUT(m_signals->calls(QStringLiteral("pubdir_account_data_received")).size(), reads + 1,
                              20000);
    // Still logged in after the read, so the server kept the stream despite the picture.
    QVERIFY(account->isLoggedIn());
    // The cached file is named by the digest of the scaled bytes that were sent, not of the
    // original file.
    const QString stored = avatarFolder() + getArraySha1(sent) + QStringLiteral(".png");
    QTRY_COMPARE(account->getCurrentAvatarPath(), stored);
}

void TestXmppVCard::contactPhotoStoredAndHashesCompared()
{
    QVERIFY(startServer({QStringLiteral("c1")}));
    std::unique_ptr<VeskXmppPeerClient> c1 = client(QStringLiteral("c1"));
    QVERIFY(c1);
    const QByteArray bytes = picture(Qt::green);
    // c1 stores its own vCard, with a name and a green PNG, on the server before bob logs in.
    c1->send(vcardSet("v1", "<FN>Cee</FN>" + photo("image/png", bytes)));
    QVERIFY(c1->waitFor({QStringLiteral("id='v1'"), QStringLiteral("type='result'")}));

    // The roster contact has no picture yet: its vCard is asked for at login.
    VeskAccountConnection *account = logInBob();
    QVERIFY(account);
    // Expected cache path of c1's picture, named by its SHA-1.
    const QString stored = avatarFolder() + getArraySha1(bytes) + QStringLiteral(".png");
    QTRY_COMPARE(VeskBuddyContact(m_world->roster->getContactById(QStringLiteral("c1@localhost"), account))
                     .getServerAvatarPath(),
                 stored);
    QFile file(stored);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), bytes);
    // The vCard answer is also reported as a search result: argument 1 is the row count and
    // argument 2 is the row.
    QTRY_COMPARE(m_signals->calls(QStringLiteral("pubdir_search_result_received")).size(), 1);
    const QList<VeskArg> result = m_signals->calls(QStringLiteral("pubdir_search_result_received")).first().args;
    QCOMPARE(result.value(1).toInt(), 1);
    const QList<VeskField> row = result.value(2).toFieldList();
    QCOMPARE(fieldText(row, QStringLiteral("id")), QStringLiteral("c1@localhost"));
    QCOMPARE(fieldText(row, QStringLiteral("FN")), QStringLiteral("Cee"));

    // Counts the vcard-temp stanzas the plug-in sent to c1.
    const auto requests = [this] {
        return sentWith(QStringLiteral("to=\"c1@localhost\"")).filter(QStringLiteral("vcard-temp")).size();
    };
    // One request at login.
    QCOMPARE(requests(), 1);
    // The same picture announced: nothing asked; another one: asked once.
    c1->send("<presence><x xmlns='vcard-temp:x:update'><photo>" + getArraySha1(bytes).toLatin1()
             + "</photo></x></presence>");
    // Announces a digest that differs from the green picture's, which should trigger exactly one
    // more request.
    c1->send("<presence><x xmlns='vcard-temp:x:update'><photo>0123456789abcdef0123456789abcdef01234567</photo></x>"
             "</presence>");
    QTRY_COMPARE(requests(), 2);
    // The ping answer comes back after the server has handled c1's earlier stanzas, so it bounds
    // the wait before the count is checked again.
    c1->send("<iq type='get' id='mark'><ping xmlns='urn:xmpp:ping'/></iq>");
    QVERIFY(c1->waitFor({QStringLiteral("id='mark'")}));
    // The second request's answer gives a second search result.
    QTRY_COMPARE(m_signals->calls(QStringLiteral("pubdir_search_result_received")).size(), 2);
    // The presence with the matching digest caused no request.
    QCOMPARE(requests(), 2);

    // A vCard that answers no request of ours to that contact is ignored.
    c1->send("<iq type='result' id='result1234' to='bob@localhost/Vesk'><vCard xmlns='vcard-temp'>"
             + photo("image/png", picture(Qt::yellow)) + "</vCard></iq>");
    // A chat message sent after the stray result on the same stream serves as a marker: once it is
    // recorded, the result before it has been handled.
    c1->send("<message to='bob@localhost/Vesk' type='chat'><body>mark</body></message>");
    // Looks through the recorded incoming nodes for the marker's body text.
    const auto marked = [this] {
        for (const VeskBusRecorder::Call &call :
             vesk_constRange(m_signals->calls(QStringLiteral("xml_protocol_on_node")))) {
            if (call.args.value(1).toXmlNode().toString().contains(QLatin1String(">mark<")))
                return true;
        }
        return false;
    };
    QTRY_VERIFY(marked());
    // Only the green picture is in the cache; the yellow one from the stray result was never
    // stored.
    QCOMPARE(filesUnder(avatarFolder()), QStringList(stored));
    QCOMPARE(m_signals->calls(QStringLiteral("pubdir_search_result_received")).size(), 2);
}

void TestXmppVCard::contactPhotoRefused_data()
{
    // Each row gives the PHOTO element to serve and the expected cache file name, or an empty name
    // when the picture is refused.
    QTest::addColumn<QByteArray>("photo");
    QTest::addColumn<QString>("stored");
    const QByteArray png = picture(Qt::cyan);
    // 600 bytes that decode as no image.
    QTest::newRow("not an image") << photo("image/png", QByteArray(600, 'x')) << QString();
    // A valid PNG at the start of a 2 MiB buffer padded with zeros, refused for its size.
    QByteArray big = QByteArray(2 * 1024 * 1024, '\0');
    big.replace(0, png.size(), png);
    QTest::newRow("2 MiB") << photo("image/png", big) << QString();
    // A PNG with very large dimensions, refused.
    QTest::newRow("20000 x 20000 pixels") << photo("image/png", vesk_hugePng(20000, 20000)) << QString();
    // A path-like TYPE is not used in the file name; the picture is still stored under its digest
    // with the extension .png.
    QTest::newRow("a path for a type") << photo("../../x", png) << getArraySha1(png) + QStringLiteral(".png");
    QTest::newRow("a path after image/") << photo("image/../../../y", png)
                                         << getArraySha1(png) + QStringLiteral(".png");
    // JPEG bytes labelled image/png are stored with .jpeg, so the extension follows the decoded
    // content, not TYPE.
    QTest::newRow("a JPEG called PNG") << photo("image/png", picture(Qt::cyan, "JPEG"))
                                       << getArraySha1(picture(Qt::cyan, "JPEG")) + QStringLiteral(".jpeg");
    // Characters outside the Base64 alphabet.
    QTest::newRow("broken Base64") << QByteArray("<PHOTO><TYPE>image/png</TYPE><BINVAL>@@@@</BINVAL></PHOTO>")
                                   << QString();
    QByteArray wrapped = png.toBase64();
    // Breaks the Base64 text with a newline and a space, first at 60, then at 121 and so on, so
    // decoding must skip the whitespace.
    for (int i = 60; i < wrapped.size(); i += 61)
        wrapped.insert(i, "\n ");
    QTest::newRow("Base64 in lines") << "<PHOTO><TYPE>image/png</TYPE><BINVAL>" + wrapped + "</BINVAL></PHOTO>"
                                     << getArraySha1(png) + QStringLiteral(".png");
}

void TestXmppVCard::contactPhotoRefused()
{
    QFETCH(QByteArray, photo);
    QFETCH(QString, stored);
    QVERIFY(startServer({QStringLiteral("c1")}));
    std::unique_ptr<VeskXmppPeerClient> c1 = client(QStringLiteral("c1"));
    QVERIFY(c1);
    c1->send(vcardSet("v1", "<FN>Cee</FN>" + photo));
    QVERIFY(c1->waitFor({QStringLiteral("id='v1'"), QStringLiteral("type='result'")}, 20000));
    // The parent of the cache folder; the snapshot taken before login catches files written
    // anywhere under it.
    const QString root = QFileInfo(m_world->plugin.getCacheDir()).absoluteDir().absolutePath();
    const QStringList before = filesUnder(root);
    VeskAccountConnection *account = logInBob();
    QVERIFY(account);
    // The rest of the vCard still arrives.
    QTRY_COMPARE_WITH_TIMEOUT(m_signals->calls(QStringLiteral("pubdir_search_result_received")).size(), 1, 20000);
    const VeskBuddyContact contact(m_world->roster->getContactById(QStringLiteral("c1@localhost"), account));
    QStringList added;
    // Files created during login, excluding .xml files and roster data.
    for (const QString &file : vesk_constRange(filesUnder(root))) {
        if (!before.contains(file) && !file.endsWith(QLatin1String(".xml")) && !file.contains(QLatin1String("/roster")))
            added << file;
    }
    // A refused picture leaves the contact without a path and the avatar folder empty; an accepted
    // one leaves exactly one file.
    if (stored.isEmpty()) {
        QVERIFY(contact.getServerAvatarPath().isEmpty());
        QVERIFY2(filesUnder(avatarFolder()).isEmpty(), qPrintable(filesUnder(avatarFolder()).join(' ')));
    } else {
        QCOMPARE(contact.getServerAvatarPath(), avatarFolder() + stored);
        QCOMPARE(filesUnder(avatarFolder()), QStringList(avatarFolder() + stored));
    }
    // No file may end in x or y, the last parts of the path-like types.
    for (const QString &file : qAsConst(added))
        QVERIFY2(!file.endsWith(QLatin1String("/x")) && !file.endsWith(QLatin1String("/y")), qPrintable(file));
}

void TestXmppVCard::contactRequestsQueued()
{
    QStringList contacts;
    // Eleven contacts, c0 to c10, more than the request limit checked below.
    for (int i = 0; i < 11; ++i)
        contacts << QStringLiteral("c%1").arg(i);
    QVERIFY(startServer(contacts));
    VeskAccountConnection *account = logInBob();
    QVERIFY(account);
    // Counts vcard-temp stanzas addressed to JIDs that start with c.
    const auto asked = [this] {
        return sentWith(QStringLiteral("vcard-temp")).filter(QStringLiteral("to=\"c")).size();
    };
    // The contacts have no vCards: every request is answered with an error.
    QTRY_COMPARE(asked(), 11);
    // Waits for every request to be answered and none to remain outstanding.
    QTRY_COMPARE(m_world->plugin.outstandingVCardRequests(account), 0);
    // At most 4 requests are in flight at once, so the 11 go out in batches.
    QCOMPARE(m_world->plugin.maxOutstanding, 4);
    QCOMPARE(m_world->plugin.outstandingVCardRequests(account), 0);
    // Each contact once, though the roster and presences may both ask.
    for (const QString &contact : qAsConst(contacts))
        QCOMPARE(sentWith(QStringLiteral("to=\"%1@localhost\"").arg(contact)).filter(QStringLiteral("vcard")).size(),
                 1);

    // What is queued goes with the stream.
    for (const QString &contact : qAsConst(contacts))
        m_world->plugin.searchPubdir(account, contact + QStringLiteral("@localhost"));
    QCOMPARE(m_world->plugin.outstandingVCardRequests(account), 4);
    account->setPresence(VeskPresence::Unavailable, QString());
    QTRY_VERIFY(!account->isConnectedToHost());
    // Ending the stream clears the outstanding count, and the queued requests go with it.
    QCOMPARE(m_world->plugin.outstandingVCardRequests(account), 0);
    // Answers that came before the stream ended let a few more go, never all of them.
    QVERIFY(asked() < 22);
    QCOMPARE(m_world->plugin.maxOutstanding, 4);
}

void TestXmppVCard::servicesBrowser()
{
    QVERIFY(startServer({}, true));
    VeskAccountConnection *account = logInBob();
    QVERIFY(account);
    // Baseline used to show that opening the browser sends nothing by itself.
    const int sent = m_world->plugin.sent.size();
    QList<VeskArg> args {VeskArg(account)};
    m_world->plugin.openServicesBrowser(args);
    QWidget *window = nullptr;
    // Finds the browser window by its tree child among all top-level widgets.
    for (QWidget *widget : vesk_constRange(QApplication::topLevelWidgets())) {
        if (widget->findChild<QTreeWidget *>(QStringLiteral("Xmpp_ServicesBrowser_Tree")))
            window = widget;
    }
    QVERIFY(window);
    QCOMPARE(window->objectName(), QStringLiteral("Xmpp_ServicesBrowser"));
    auto *server = window->findChild<QLineEdit *>(QStringLiteral("Xmpp_ServicesBrowser_Server"));
    auto *tree = window->findChild<QTreeWidget *>(QStringLiteral("Xmpp_ServicesBrowser_Tree"));
    auto *show = window->findChild<QPushButton *>(QStringLiteral("Xmpp_ServicesBrowser_ShowButton"));
    // The server field starts with the account's host.
    QCOMPARE(server->text(), QStringLiteral("127.0.0.1"));
    QCOMPARE(m_world->plugin.sent.size(), sent);

    server->setText(m_server->domain());
    show->click();
    // The server's disco lists one item; column 1 holds the conference component's JID.
    QTRY_COMPARE(tree->topLevelItemCount(), 1);
    QCOMPARE(tree->topLevelItem(0)->text(1), QStringLiteral("conference.localhost"));
    // Activating the row asks the component; it has no rooms.
    const int queries = sentWith(QStringLiteral("disco#items")).size();
    // Emitting itemActivated directly is what a double-click would do.
    emit tree->itemActivated(tree->topLevelItem(0), 0);
    QCOMPARE(server->text(), QStringLiteral("conference.localhost"));
    QCOMPARE(sentWith(QStringLiteral("disco#items")).size(), queries + 1);
    QVERIFY(sentWith(QStringLiteral("disco#items")).constLast().contains(QLatin1String("to=\"conference.localhost\"")));
    QTRY_COMPARE(tree->topLevelItemCount(), 0);

    // An answer after the window closed changes nothing.
    const auto itemAnswers = [this] {
        int found = 0;
        for (const VeskBusRecorder::Call &call :
             vesk_constRange(m_signals->calls(QStringLiteral("xml_protocol_on_node"))))
            found += call.args.value(1).toXmlNode().toString().contains(QLatin1String("disco#items")) ? 1 : 0;
        return found;
    };
    const int answers = itemAnswers();
    server->setText(m_server->domain());
    show->click();
    // The window is closed and then deleted before the answer arrives, so the late answer must
    // find no window to update.
    window->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QTRY_VERIFY(itemAnswers() > answers);

    // A browser of an account that is not logged in sends nothing; disabling the account
    // closes it.
    m_world->plugin.openServicesBrowser(args);
    account->setPresence(VeskPresence::Unavailable, QString());
    QTRY_VERIFY(!account->isConnectedToHost());
    // QPointer clears itself when the window is deleted, which the final check relies on.
    QPointer<QWidget> second;
    for (QWidget *widget : vesk_constRange(QApplication::topLevelWidgets())) {
        if (widget->objectName() == QLatin1String("Xmpp_ServicesBrowser") && widget->isVisible())
            second = widget;
    }
    QVERIFY(second);
    const int before = m_world->plugin.sent.size();
    // Clicking Show while offline must not add to the sent log.
    second->findChild<QPushButton *>(QStringLiteral("Xmpp_ServicesBrowser_ShowButton"))->click();
    QCOMPARE(m_world->plugin.sent.size(), before);
    VeskAccountManager::getInstance()->disableAccount(bob, m_world->plugin.name());
    QTRY_VERIFY(!second);
}

void TestXmppVCard::servicesBrowserWindowsApart()
{
    QVERIFY(startServer({}, true));
    VeskAccountConnection *account = logInBob();
    QVERIFY(account);
    QList<VeskArg> args {VeskArg(account)};
    // Two browsers for the same account, opened one after the other.
    m_world->plugin.openServicesBrowser(args);
    m_world->plugin.openServicesBrowser(args);
    QList<QWidget *> windows;
    for (QWidget *widget : vesk_constRange(QApplication::topLevelWidgets())) {
        if (widget->objectName() == QLatin1String("Xmpp_ServicesBrowser"))
            windows << widget;
    }
    QCOMPARE(windows.size(), 2);
    // The server lists the component; the component lists its one room.
    std::unique_ptr<VeskXmppPeerClient> c1;
    // c1 is added after the server has started, only to create a room.
    QVERIFY(m_server->addUser(QStringLiteral("c1"), QStringLiteral("pw")));
    c1 = client(QStringLiteral("c1"));
    QVERIFY(c1);
    // Joining creates the room; the configuration below makes it public, so the component lists
    // it.
    c1->send("<presence to='lobby@conference.localhost/c1'><x xmlns='http://jabber.org/protocol/muc'/></presence>");
    QVERIFY(c1->waitFor({QStringLiteral("lobby@conference.localhost")}));
    c1->send("<iq type='set' id='cfg' to='lobby@conference.localhost'><query "
             "xmlns='http://jabber.org/protocol/muc#owner'><x xmlns='jabber:x:data' type='submit'>"
             "<field var='FORM_TYPE'><value>http://jabber.org/protocol/muc#roomconfig</value></field>"
             "<field var='muc#roomconfig_publicroom'><value>1</value></field></x></query></iq>");
    QVERIFY(c1->waitFor({QStringLiteral("id='cfg'")}));

    const QStringList targets {m_server->domain(), QStringLiteral("conference.localhost")};
    // Each window asks a different target; every tree must show only its own answer, so each reply
    // goes back to the window that asked.
    for (int i = 0; i < 2; ++i) {
        windows.at(i)->findChild<QLineEdit *>(QStringLiteral("Xmpp_ServicesBrowser_Server"))->setText(targets.at(i));
        windows.at(i)->findChild<QPushButton *>(QStringLiteral("Xmpp_ServicesBrowser_ShowButton"))->click();
    }
    auto *first = windows.at(0)->findChild<QTreeWidget *>(QStringLiteral("Xmpp_ServicesBrowser_Tree"));
    auto *second = windows.at(1)->findChild<QTreeWidget *>(QStringLiteral("Xmpp_ServicesBrowser_Tree"));
    QTRY_COMPARE(first->topLevelItemCount(), 1);
    QTRY_COMPARE(second->topLevelItemCount(), 1);
    QCOMPARE(first->topLevelItem(0)->text(1), QStringLiteral("conference.localhost"));
    QCOMPARE(second->topLevelItem(0)->text(1), QStringLiteral("lobby@conference.localhost"));
}

void TestXmppVCard::accountsMenuEntry()
{
    // No server is started; the test only needs an XMPP account object.
    VeskAccountConnection *xmpp = m_world->addAccount(bob, QStringLiteral("127.0.0.1"));
    QVERIFY(xmpp);
    // Created after the world, as the OtherProtocol comment requires.
    m_others = std::make_unique<OtherProtocol>();
    VeskAccountConnection *other = m_others->add(QStringLiteral("other"));
    QVERIFY(other);

    // The same menu tree is handed over as an accounts menu and as a contact menu.
    for (const char *id : {"accounts_menu", "contact_menu"}) {
        VeskContextMenu menu(QLatin1String(id), QString(), QString(), {});
        // Submenus carry their account in the action data, which is how the plug-in finds its own.
        auto *xmppMenu = new VeskContextMenu(QStringLiteral("a1"), bob, QString(), {VeskArg(xmpp)});
        xmppMenu->addAction(QStringLiteral("Status"), QString(), VeskPluginAction(), {});
        auto *otherMenu =
            new VeskContextMenu(QStringLiteral("a2"), QStringLiteral("other"), QString(), {VeskArg(other)});
        menu.addMenu(xmppMenu);
        menu.addMenu(otherMenu);
        menu.addAction(QStringLiteral("Plain"), QString(), VeskPluginAction(), {VeskArg(xmpp)});
        // The menu pointer is passed as an argument, along with 0 and 0.
        m_world->gui.signalEmit(QStringLiteral("context_menu_requested"),
                                {VeskArg(static_cast<void *>(&menu)), VeskArg(0), VeskArg(0)});
        // The other protocol's submenu is left alone, and the top menu keeps its two submenus and
        // its Plain action.
        QCOMPARE(otherMenu->actionsCount(), 0);
        QCOMPARE(menu.actionsCount(), 3);
        // A contact menu gets no entry.
        if (QLatin1String(id) != QLatin1String("accounts_menu")) {
            QCOMPARE(xmppMenu->actionsCount(), 1);
            continue;
        }
        // Status, a separator, then Services browser.
        QCOMPARE(xmppMenu->actionsCount(), 3);
        QVERIFY(xmppMenu->actionList().at(1)->isSeparator());
        VeskAction *entry = xmppMenu->actionList().at(2);
        QCOMPARE(entry->getLabel(), QStringLiteral("Services browser"));
        QVERIFY(entry->getIcon().isEmpty());
        QCOMPARE(entry->getActionData().value(0).toAccount(), xmpp);
        // Choosing it opens the browser for that account.
        QList<VeskArg> data = entry->getActionData();
        // Calls the entry's plug-in action with its own data, as choosing it from the menu would.
        entry->getPluginAction()(data);
        QWidget *window = nullptr;
        for (QWidget *widget : vesk_constRange(QApplication::topLevelWidgets())) {
            if (widget->objectName() == QLatin1String("Xmpp_ServicesBrowser"))
                window = widget;
        }
        QVERIFY(window);
        QCOMPARE(window->findChild<QLineEdit *>(QStringLiteral("Xmpp_ServicesBrowser_Server"))->text(),
                 QStringLiteral("127.0.0.1"));
    }
}

VESK_TEST_MAIN(TestXmppVCard)
#include "tst_xmppvcard.moc"
