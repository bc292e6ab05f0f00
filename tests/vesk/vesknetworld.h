/*
 * Builds a test world in which a protocol plug-in talks to a veskd server through a fixture, while
 * an HTTP stub serves its web requests and bus listeners record chosen signals. A test constructs
 * it and calls online to log alice in. It then drives the plug-in and inspects the recorded calls
 * and HTTP requests. settle synchronises with the server by round-tripping a version query, and
 * online uses it after login and again after injecting the avatar token.
 */
#pragma once

#include "veskaccountconnection.h"
#include "veskbuslisteners.h"
#include "veskconstrange.h"
#include "veskd.h"
#include "veskhttpstub.h"
#include "vesknetfixture.h"
#include "veskprotocolplugin.h"
#include "vesktimescale.h"

#include <QtTest>

#include <functional>
#include <memory>
#include <vector>

// The plug-in against veskd, with its HTTP services on a VeskHttpStub, and recorders of
// the plug-in's bus signals. The account "alice" logs in with the contacts given, after
// which the service links veskd answers with and the avatar token "TOK" are in place.
struct VeskNetWorld
{
    class Plugin : public VeskProtocolPlugin
    {
    };

    Plugin *plugin = new Plugin;
    // Members are initialised in declaration order, so plugin is already allocated when the
    // fixture receives it.
    VeskNetFixture fixture {plugin};
    VeskHttpStub http;
    VeskBusListeners listeners {QStringLiteral("VeskNet")};
    std::shared_ptr<VeskBusRecorder::Log> log = listeners.log;
    VeskAccountConnection *alice = nullptr;

    explicit VeskNetWorld(VeskHttpStub::Mode mode = VeskHttpStub::Plain)
        : http(mode)
    {
        const bool listening = http.listen();
        // Q_ASSERT is compiled out in release builds, where Q_UNUSED keeps the otherwise unread
        // result from raising a warning.
        Q_ASSERT(listening);
        Q_UNUSED(listening);
        listeners.listen(
            {QStringLiteral("account_avatar_set"), QStringLiteral("account_avatar_set_error"),
              QStringLiteral("account_avatar_removed"), QStringLiteral("account_avatar_received"),
              QStringLiteral("open_mail_sig"), QStringLiteral("user_version_checked"),
              QStringLiteral("xml_protocol_node_sent")});
    }
    ~VeskNetWorld()
    {
        // Restores the time scale so that a factor changed by one test does not slow or speed the
        // next.
        VeskTimeScale::setFactor(1);
    }

    Veskd &server() { return fixture.server(); }
    QString base() const { return http.url(QStringLiteral("/")).toString(); }
    void link(const QString &name, const QString &url, const QString &section = QStringLiteral("mini-mail"))
    {
        server().addConfigurationLink(section, name, QString(), url);
    }
    // Needs online to have set alice first, because alice is null until then.
    int connection() { return server().connectionOf(plugin->toFullId(alice->getUid())); }

    // Contacts as "id" (subscription "both") or "id:subscription".
    bool online(const QStringList &contacts = {})
    {
        alice = fixture.addAccount(QStringLiteral("alice"), QStringLiteral("secret"));
        QList<VeskdRosterItem> items;
        for (const QString &contact : contacts) {
            // For "bob:to", the jid is the full id of "bob", the name is "bob" and the
            // subscription is "to". A plain "bob" gets "both", and text after a second colon is
            // ignored.
            const QStringList parts = contact.split(QLatin1Char(':'));
            VeskdRosterItem item;
            item.jid = plugin->toFullId(parts.at(0));
            item.name = parts.at(0);
            item.subscription = parts.value(1, QStringLiteral("both"));
            items << item;
        }
        server().setRoster(plugin->toFullId(QStringLiteral("alice")), items);
        fixture.connect(alice);
        if (!QTest::qWaitFor([&] { return alice->isLoggedIn(); }, 10000) || !settle())
            return false;
        // Injected only after the first settle, so the token arrives once login traffic is
        // handled; the second settle confirms the token was processed.
        server().inject(QByteArray("<avatar><t>TOK</t></avatar>"), connection());
        return settle();
    }
    // Everything veskd sent before is handled once the answer to a version query sent now
    // arrives.
    bool settle()
    {
        const int before = calls(QStringLiteral("user_version_checked")).size();
        const QString id = QStringLiteral("settle@vesk.example");
        plugin->requestUserVersion(alice, id, QString());
        const QList<VeskBusRecorder::Call> sent = calls(QStringLiteral("xml_protocol_node_sent"));
        if (sent.isEmpty())
            return false;
        // Takes the newest sent node as the query, so requestUserVersion must record it before
        // returning; argument 1 holds the node.
        const VeskXmlNode asked = sent.last().args.at(1).toXmlNode();
        server().inject("<iq type=\"result\" id=\"" + asked.getAttribute(QStringLiteral("id")).toLatin1()
                            + "\"><query xmlns=\"jabber:iq:info\" from=\"" + id.toLatin1()
                            + "/x\"><version>1</version></query></iq>",
                        connection());
        // Fails after 10 s if no new user_version_checked call appears.
        return QTest::qWaitFor([&] { return calls(QStringLiteral("user_version_checked")).size() > before; }, 10000);
    }
    QList<VeskBusRecorder::Call> calls(const QString &signal) const { return listeners.calls(signal); }
    QList<VeskHttpStub::Request> requestsTo(const QString &path) const
    {
        QList<VeskHttpStub::Request> found;
        for (const VeskHttpStub::Request &request : vesk_constRange(http.requests())) {
            // Matches the path exactly, and returns an empty list when no request matched.
            if (request.path == path)
                found << request;
        }
        return found;
    }
};

// Runs the deletions that deleteLater asked for.
inline void flushDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
