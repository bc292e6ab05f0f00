// An XMPP login's roster: after a scripted bind, the roster result of 5,000 items is handed
// to the plug-in's stream, from the "roster get" it answers to the last "contact_added",
// beside parsing the same stanza and adding the 5,000 contacts straight to the roster on
// another account, in the same run. The figure is the median of the per-run ratios; the
// goal is at most 1.5. The contacts have no pictures, so each asks for its vCard: the
// requests waiting for answers must never be more than 4.
//
// bench_xmpp_login (runs offscreen unless QT_QPA_PLATFORM says otherwise)
#include "benchtiming.h"
#include "veskbusrecorder.h"
#include "xmppstanzaworld.h"

#include <QApplication>
#include <QRegularExpression>

#include <cstdio>
#include <vector>

namespace {

const int contactCount = benchSize<int>(5000, 200);
const int runs = benchSize<int>(7, 1);

QString contactId(int i)
{
    return QStringLiteral("contact%1@example.org").arg(i);
}

QByteArray rosterResult(const QString &id)
{
    QByteArray xml = "<iq type='result' id='" + id.toLatin1() + "'><query xmlns='jabber:iq:roster'>";
    for (int i = 0; i < contactCount; ++i)
        xml += "<item jid='" + contactId(i).toLatin1() + "' name='Kontakt " + QByteArray::number(i)
            + "' subscription='both'><group>Grupa " + QByteArray::number(i % 50) + "</group></item>";
    return xml + "</query></iq>";
}

// The id of the last stanza written whose text holds marker.
QString lastId(const QStringList &sent, const QString &marker)
{
    static const QRegularExpression id(QStringLiteral("id=\"([^\"]+)\""));
    for (int i = sent.size() - 1; i >= 0; --i) {
        if (sent.at(i).contains(marker))
            return id.match(sent.at(i)).captured(1);
    }
    return QString();
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    XmppStanzaWorld world;
    VeskBusRecorder rosterEvents(QStringLiteral("BenchCounter"));
    rosterEvents.enterTable();
    int added = 0;
    rosterEvents.reaction = [&added](VeskBusRecorder *self, const QString &, QList<VeskArg> &) {
        ++added;
        self->log->clear();
    };
    rosterEvents.connectTo(world.roster->getPluginId(), QStringLiteral("contact_added"));

    std::vector<double> pluginTimes, directTimes, ratios;
    int wrongRuns = 0;
    for (int run = 0; run < runs; ++run) {
        const QString uid = QStringLiteral("me%1@example.org").arg(run);
        VeskAccountConnection *account =
            world.addAccount(uid, QStringLiteral("secret"), QStringLiteral("127.0.0.1"), 5222,
                             {{QStringLiteral("tls"), false}, {QStringLiteral("tls_req"), false}});
        VeskAccountConnection *baseline = world.addAccount(QStringLiteral("direct%1@example.org").arg(run));
        // A stream that is already authenticated offers binding; the bind answer logs in.
        world.plugin.receive(account,
                             "<stream:features><bind xmlns='urn:ietf:params:xml:ns:xmpp-bind'/>"
                             "</stream:features>");
        const QString bindId = lastId(world.plugin.sent, QStringLiteral("xmpp-bind"));
        world.plugin.receive(account,
                             "<iq type='result' id='" + bindId.toLatin1()
                                 + "'><bind xmlns='urn:ietf:params:xml:ns:xmpp-bind'><jid>" + uid.toLatin1()
                                 + "/Vesk</jid></bind></iq>");
        const QString rosterId = lastId(world.plugin.sent, QStringLiteral("jabber:iq:roster"));
        const QByteArray stanza = rosterResult(rosterId);
        world.plugin.maxOutstanding = 0;

        added = 0;
        const double viaPlugin = seconds([&] { world.plugin.receive(account, stanza); });
        const int pluginAdded = added;
        const int outstanding = world.plugin.maxOutstanding;

        added = 0;
        const VeskPresence offline = world.plugin.createPresenceWithFlag(VeskPresence::Unavailable, QString());
        const VeskSubscriptionType both = world.plugin.getSubscriptionWithId(QStringLiteral("both"));
        const double direct = seconds([&] {
            VeskXmlNode parsed;
            parsed.setContent(stanza);
            for (const VeskXmlNode &item : parsed.getChild(QStringLiteral("query")).getChildNodes()) {
                if (item.isNull())
                    continue;
                world.roster->addContact(baseline, item.getAttribute(QStringLiteral("jid")),
                                         item.getAttribute(QStringLiteral("name")), offline,
                                         item.getChild(QStringLiteral("group")).getData(), QString(), both);
            }
        });
        const int directAdded = added;
        if (rosterId.isEmpty() || pluginAdded != contactCount || directAdded != contactCount || outstanding > 4
            || outstanding == 0)
            ++wrongRuns;
        std::printf("run %d: plugin %.4f s, direct %.4f s, contacts %d/%d, most vCard requests waiting %d\n", run,
                    viaPlugin, direct, pluginAdded, directAdded, outstanding);
        pluginTimes.push_back(viaPlugin);
        directTimes.push_back(direct);
        ratios.push_back(viaPlugin / direct);
        world.plugin.sent.clear();
    }

    const double ratio = median(ratios);
    std::printf("\n%-44s %10s\n", "figure", "median");
    std::printf("%-44s %10.4f s\n", "roster result through the plug-in", median(pluginTimes));
    std::printf("%-44s %10.4f s\n", "parse and add straight to the roster", median(directTimes));
    std::printf("%-44s %10.2f x (goal <= 1.5)\n", "ratio", ratio);
    std::printf("%-44s %10d\n", "runs with a wrong count", wrongRuns);
    rosterEvents.leaveTable();
    return wrongRuns == 0 ? benchVerdict(ratio <= 1.5) : 1;
}
