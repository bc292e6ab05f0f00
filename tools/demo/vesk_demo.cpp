// Two clients chatting over a throw-away prosody on loopback, for a first look without
// any network. The server stops when both clients have quit.
//
//   vesk_demo                 starts the server and both clients
//   vesk_demo --seed ROOT JID PASSWORD PORT [xmpp-only] [place=X,Y,W,H]
//                             stores an XMPP account for the server on PORT in a new default
//                             profile of the data root ROOT, named after the JID's user and
//                             with that name as the account's description, and ends; with
//                             "xmpp-only" the profile loads no other plug-in library; with
//                             "place=" the client's windows open inside that part of the screen
#include "veskaccountconnection.h"
#include "veskaccountmanager.h"
#include "veskbusrecorder.h"
#include "veskformat.h"
#include "veskpluginlibrary.h"
#include "veskprofilemanager.h"
#include "veskprofilemanager_p.h"
#include "veskprosody.h"
#include "veskprotocol.h"
#include "veskroster.h"
#include "vesksettingsmanager.h"
#include "vesksettingsmanager_p.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QRect>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>

#include <cstdio>
#include <limits>
#include <memory>

namespace {

// The client's folder: this program sits in "libexec/" beside its "bin/", so that the
// plug-in loader it uses finds no plug-ins folder of its own to load everything from.
QString programDir()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/../bin");
}

const QString password = QStringLiteral("demo");

// What a stored account needs to reach the demo server: loopback, no TLS (the server has
// no certificate a client would trust), PLAIN allowed on that unencrypted loopback stream.
QList<VeskField> accountSettings(VeskProtocol *protocol, quint16 port)
{
    QList<VeskField> fields;
    for (VeskField field : protocol->getAccountSettings()) {
        field = field.deepCopy();
        const QString id = field.getId();
        if (id == QLatin1String("host"))
            field.setText(QStringLiteral("127.0.0.1"));
        else if (id == QLatin1String("port"))
            field.setIntValue(port);
        else if (id == QLatin1String("allow_plain"))
            field.setChecked(true);
        else if (id == QLatin1String("tls") || id == QLatin1String("tls_req"))
            field.setChecked(false);
        fields << field;
    }
    return fields;
}

VeskField numberSetting(const QString &key, int value)
{
    return VeskField::spinBox(QString(), key, std::numeric_limits<int>::max(), std::numeric_limits<int>::min(), value);
}

// Two clients on one screen would otherwise open their windows on the same spot: each gets
// its own part, the main window at its left edge and the chat window beside it.
QList<VeskField> placementSettings(const QRect &place)
{
    const QRect main(place.left() + 10, place.top() + 40, 290, qMin(500, place.height() - 80));
    const QRect chat(main.right() + 21, main.top(), qMax(300, qMin(500, place.right() - main.right() - 30)),
                     qMin(400, place.height() - 80));
    // The chat window's keys, as the tabbed and the single chat windows read them.
    const QString tabs = QStringLiteral("geometry/geometry/tabs//");
    return {numberSetting(QStringLiteral("geometry/x"), main.x()),
            numberSetting(QStringLiteral("geometry/y"), main.y()),
            numberSetting(QStringLiteral("geometry/width"), main.width()),
            numberSetting(QStringLiteral("geometry/height"), main.height()),
            numberSetting(tabs + QStringLiteral("x"), chat.x()),
            numberSetting(tabs + QStringLiteral("y"), chat.y()),
            numberSetting(tabs + QStringLiteral("width"), chat.width()),
            numberSetting(tabs + QStringLiteral("height"), chat.height()),
            numberSetting(QStringLiteral("last_chat_width"), chat.width()),
            numberSetting(QStringLiteral("last_chat_height"), chat.height())};
}

int seed(const QString &root, const QString &jid, const QString &secret, quint16 port, bool xmppOnly,
         const QRect &place)
{
    qputenv("APPDATA", QFile::encodeName(root));
    qputenv("QT_QPA_PLATFORM", "offscreen");
    int argc = 1;
    char name[] = "vesk_demo";
    char *argv[] = {name, nullptr};
    QApplication app(argc, argv);
    // Each client reads as its user: the profile and the description line carry the name.
    const QString profileName = jid.section(QLatin1Char('@'), 0, 0);
    VeskProfileManager::getInstance()->addProfile(profileName);
    VeskProfileManager::getInstance()->loadProfile(profileName);
    VeskRoster::getInstance();
    // The plug-in adds its entry to the menus the user interface announces: a stand-in
    // announces none.
    VeskBusRecorder gui(QStringLiteral("__VeskPluginGui"));
    gui.enterTable();
    gui.signalRegister(QStringLiteral("context_menu_requested"), {VeskArg::Pointer, VeskArg::Int, VeskArg::Int});
    int result = 1;
    {
        VeskPluginLibrary library(programDir() + QStringLiteral("/plugins/") + QStringLiteral(VESK_XMPP_PLUGIN_FILE));
        if (auto *protocol = library.load() ? dynamic_cast<VeskProtocol *>(library.plugin()) : nullptr) {
            const VeskPresence available = protocol->createPresenceWithFlag(VeskPresence::Available, profileName);
            if (VeskAccountManager::getInstance()->createAccount(jid, jid, secret, true, protocol, available,
                                                                 accountSettings(protocol, port)))
                result = 0;
        }
        QList<VeskField> stored;
        if (!place.isEmpty())
            stored << placementSettings(place);
        if (xmppOnly)
            stored << VeskField::comboBox(QString(), QStringLiteral("plugins/loaded"),
                                          {QStringLiteral("VeskPluginLoader.XMPP")}, QStringList(), QString(),
                                          QString());
        // The client takes a globals file without its version for a damaged one.
        if (!stored.isEmpty()) {
            stored << VeskField::lineEdit(QString(), QStringLiteral("version"), versionString(), 32767);
            VeskSettingsManagerPrivate::getInstance()->writeGlobalSettings(stored);
        }
        library.unload();
    }
    // The managers write their files whole as they go.
    delete VeskProfileManagerPrivate::instance;
    delete VeskSettingsManagerPrivate::settingsMgrInstance;
    // The client starts straight into the profile, without asking.
    QSettings profiles(root + QStringLiteral("/VeskNet/vesk_profiles/profiles.ini"), QSettings::IniFormat);
    profiles.setValue(QStringLiteral("default"), profileName);
    profiles.sync();
    if (result != 0 || profiles.status() != QSettings::NoError) {
        std::fprintf(stderr, "vesk_demo: the account %s could not be stored\n", qPrintable(jid));
        return 1;
    }
    return 0;
}

QRect parsePlace(const QString &text)
{
    const QStringList parts = text.split(QLatin1Char(','));
    if (parts.size() != 4)
        return QRect();
    int values[4] = {};
    for (int i = 0; i < 4; ++i) {
        bool number = false;
        values[i] = parts.at(i).toInt(&number);
        if (!number)
            return QRect();
    }
    return QRect(values[0], values[1], values[2], values[3]);
}

QString placeArgument(const QRect &place)
{
    return QStringLiteral("place=%1,%2,%3,%4").arg(place.x()).arg(place.y()).arg(place.width()).arg(place.height());
}

// A client on a data root of its own: nothing of the user's home is read or written.
std::unique_ptr<QProcess> startClient(const QString &root)
{
    auto client = std::make_unique<QProcess>();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Its own home and runtime folder too: two clients of one user would otherwise hand over
    // to one another as a second start does.
    for (const char *name :
         {"APPDATA", "HOME", "XDG_RUNTIME_DIR", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"})
        environment.insert(QString::fromLatin1(name), root);
    client->setProcessEnvironment(environment);
    client->setProcessChannelMode(QProcess::ForwardedChannels);
    client->setWorkingDirectory(root);
    client->start(programDir() + QStringLiteral("/vesk7"), {});
    return client;
}

int demo(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    VeskProsody::Options options;
    options.tls = false;
    options.plainWithoutTls = true;
    VeskProsody server(options);
    const QStringList users {QStringLiteral("alice"), QStringLiteral("bob")};
    for (const QString &user : users) {
        const QString other = users.at(user == users.first() ? 1 : 0);
        if (!server.addUser(user, password)
            || !server.addRosterItem(user, other + QStringLiteral("@localhost"), QStringLiteral("both"),
                                     other.left(1).toUpper() + other.mid(1))) {
            std::fprintf(stderr, "vesk_demo: the demo server's accounts could not be made\n");
            return 1;
        }
    }
    if (!server.start()) {
        std::fprintf(stderr, "vesk_demo: prosody did not start (is it installed? see scripts/deps.sh)\n");
        return 1;
    }

    // Alice on the left half of the screen, Bob on the right.
    const QScreen *screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1600, 900);
    const QRect halves[] {
        QRect(area.left(), area.top(), area.width() / 2, area.height()),
        QRect(area.left() + area.width() / 2, area.top(), area.width() - area.width() / 2, area.height())};
    std::vector<std::unique_ptr<QTemporaryDir>> roots;
    std::vector<std::unique_ptr<QProcess>> clients;
    for (const QString &user : users) {
        roots.push_back(std::make_unique<QTemporaryDir>());
        const QString root = roots.back()->path();
        const int seeded =
            QProcess::execute(QCoreApplication::applicationFilePath(),
                              {QStringLiteral("--seed"), root, user + QStringLiteral("@localhost"), password,
                               QString::number(server.port()), placeArgument(halves[roots.size() - 1])});
        if (seeded != 0)
            return 1;
        clients.push_back(startClient(root));
    }
    std::printf("vesk_demo: prosody on 127.0.0.1:%u; alice@localhost and bob@localhost (password \"%s\") are "
                "logging in.\nvesk_demo: write from one window to the other; the server stops when both clients "
                "have quit.\n",
                server.port(), qPrintable(password));
    std::fflush(stdout);
    int running = 0;
    for (const auto &client : clients) {
        if (client->waitForStarted(10000)) {
            ++running;
            QObject::connect(client.get(), QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), &app,
                             [&running](int code, QProcess::ExitStatus status) {
                                 std::printf("vesk_demo: a client ended (%s, exit code %d)\n",
                                             status == QProcess::NormalExit ? "normally" : "crashed", code);
                                 std::fflush(stdout);
                                 if (--running == 0)
                                     QCoreApplication::quit();
                             });
        }
    }
    if (running == 0) {
        std::fprintf(stderr, "vesk_demo: the clients did not start\n");
        return 1;
    }
    app.exec();
    std::printf("vesk_demo: both clients quit; the server stops.\n");
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    const QStringList arguments = [&] {
        QStringList list;
        for (int i = 1; i < argc; ++i)
            list << QString::fromLocal8Bit(argv[i]);
        return list;
    }();
    if (arguments.value(0) == QLatin1String("--seed")) {
        bool number = false;
        const uint port = arguments.value(4).toUInt(&number);
        bool valid = arguments.size() >= 5 && arguments.size() <= 7 && number && port > 0 && port <= 65535;
        bool xmppOnly = false;
        QRect place;
        for (const QString &option : arguments.mid(5)) {
            if (option == QLatin1String("xmpp-only") && !xmppOnly) {
                xmppOnly = true;
            } else if (option.startsWith(QLatin1String("place=")) && place.isNull()) {
                place = parsePlace(option.mid(6));
                valid = valid && !place.isEmpty();
            } else {
                valid = false;
            }
        }
        if (!valid) {
            std::fprintf(stderr, "usage: vesk_demo --seed ROOT JID PASSWORD PORT [xmpp-only] [place=X,Y,W,H]\n");
            return 2;
        }
        return seed(arguments.at(1), arguments.at(2), arguments.at(3), quint16(port), xmppOnly, place);
    }
    if (!arguments.isEmpty()) {
        std::fprintf(stderr, "usage: vesk_demo [--seed ROOT JID PASSWORD PORT [xmpp-only] [place=X,Y,W,H]]\n");
        return 2;
    }
    return demo(argc, argv);
}
