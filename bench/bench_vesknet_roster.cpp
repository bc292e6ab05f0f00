// A login's contact list through the home-network plug-in: a roster answer of 5,000
// items in 50 groups and a storage reply with 1,000 meta groups (5,000 members), 5,000
// tags and 1,000 extra-information entries, both handed to onNode, beside the same
// VeskRoster::addContact and updateContact calls made directly on another account, in
// the same run. The figure is the ratio of the times; the goal is at most 1.5. The
// stanzas the plug-in writes while applying (other than the storage read) must be 0.
#include "benchtiming.h"
#include "veskaccountconnection.h"
#include "veskaccountmanager.h"
#include "veskbuddycontact.h"
#include "veskpluginmanager.h"
#include "veskpluginmanager_p.h"
#include "veskprofilemanager.h"
#include "veskprotocolplugin.h"
#include "veskroster.h"
#include "veskxmlnode.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QUrl>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {
const int contactCount = benchSize<int>(5000, 200);
const int groupCount = benchSize<int>(50, 5);
const int metaCount = benchSize<int>(1000, 40);
const int extraCount = benchSize<int>(1000, 20);
const int runs = benchSize<int>(7, 1);

class BenchPlugin : public VeskProtocolPlugin
{
public:
    using VeskProtocol::getSubscriptionWithId;
    using VeskProtocolPlugin::getIdForQuery;
    using VeskProtocolPlugin::onNode;
    qint64 written = 0;
    qint64 storageReads = 0;
    // The direct calls stand for the roster's own work: the plug-in hears nothing of them.
    bool direct = false;

    void updateContact(const VeskBuddyContact &contact) override
    {
        if (!direct)
            VeskProtocolPlugin::updateContact(contact);
    }

    void writeData(VeskAccountConnection *, const VeskXmlNode &node) override
    {
        if (node.name() == QLatin1String("iq") && node.getAttribute(QStringLiteral("to")) == QLatin1String("pxs")
            && node.getChild(QStringLiteral("store")).getAttribute(QStringLiteral("op")) == QLatin1String("get"))
            ++storageReads;
        else
            ++written;
    }
    void writeData(VeskAccountConnection *, const QByteArray &, qint64) override { ++written; }
};

QString contactId(int i)
{
    return QStringLiteral("contact%1@vesk.example").arg(i);
}

QString groupName(int i)
{
    return QStringLiteral("Group %1").arg(i % groupCount);
}

QString metaName(int i)
{
    return QStringLiteral("Meta %1").arg(i / 5);
}

QStringList tagsOf(int i)
{
    return {QStringLiteral("tag%1").arg(i % 7), QStringLiteral("t%1").arg(i % 3)};
}

QByteArray rosterAnswer(const QString &id)
{
    QByteArray xml = "<iq type=\"result\" id=\"" + id.toLatin1() + "\"><query xmlns=\"jabber:iq:roster\">";
    for (int i = 0; i < contactCount; ++i)
        xml += "<item jid=\"" + contactId(i).toLatin1() + "\" name=\"Contact+" + QByteArray::number(i)
            + "\" subscription=\"both\"><group>" + VeskProtocolPlugin::encodeString(groupName(i)).toLatin1()
            + "</group></item>";
    return xml + "</query></iq>";
}

QByteArray storageReply(const QString &uid, const QList<VeskField> &extra)
{
    VeskXmlNode metas(QStringLiteral("MetaGroups"));
    for (int m = 0; m < metaCount; ++m) {
        VeskXmlNode group = metas.addChild(QStringLiteral("MetaGroup"));
        group.setAttribute(QStringLiteral("expanded"), QStringLiteral("0"));
        group.setAttribute(QStringLiteral("MainText"), metaName(m * 5));
        for (int i = m * 5; i < m * 5 + 5; ++i) {
            VeskXmlNode item = group.addChild(QStringLiteral("Item"));
            item.setAttribute(QStringLiteral("i"), contactId(i));
            item.setAttribute(QStringLiteral("p"), QStringLiteral("VESK"));
            item.setAttribute(QStringLiteral("account"), uid);
        }
    }
    VeskXmlNode tags(QStringLiteral("ContactTags"));
    for (int i = 0; i < contactCount; ++i) {
        VeskXmlNode tag = tags.addChild(QStringLiteral("ContactTag"));
        tag.setAttribute(QStringLiteral("id"), contactId(i));
        tag.setAttribute(QStringLiteral("proto"), QStringLiteral("VeskNet"));
        tag.setAttribute(QStringLiteral("account"), uid);
        tag.setAttribute(QStringLiteral("tags"), tagsOf(i).join(QLatin1Char(',')));
    }
    VeskXmlNode infos(QStringLiteral("ContactsExtraInfo"));
    for (int i = 0; i < extraCount; ++i) {
        VeskXmlNode info = infos.addChild(QStringLiteral("ContactExtraInfo"));
        info.setAttribute(QStringLiteral("id"), contactId(i));
        info.setAttribute(QStringLiteral("proto"), QStringLiteral("VeskNet"));
        info.setAttribute(QStringLiteral("account"), uid);
        info.addChild(QStringLiteral("ExtraInfo")).appendChild(VeskField::toXml(extra));
    }
    QByteArray xml = "<iq from=\"pxs\"><store result=\"ok\">";
    const QList<QPair<QString, VeskXmlNode>> keys = {
        {QStringLiteral("MetaGroups"), metas}, {QStringLiteral("Tags"), tags}, {QStringLiteral("ExtraInfo"), infos}};
    for (const auto &key : keys)
        xml += "<key name=\"" + key.first.toLatin1() + "\" code=\"200\">"
            + QUrl::toPercentEncoding(key.second.toString(-1)) + "</key>";
    return xml + "</store></iq>";
}

VeskXmlNode parsed(const QByteArray &xml)
{
    VeskXmlNode node;
    node.setContent(xml);
    return node;
}

} // namespace

int main(int argc, char *argv[])
{
    QTemporaryDir dataRoot;
    qputenv("APPDATA", dataRoot.path().toUtf8());
    QCoreApplication app(argc, argv);
    VeskProfileManager::getInstance()->addProfile(QStringLiteral("bench"));
    VeskProfileManager::getInstance()->loadProfile(QStringLiteral("bench"));
    VeskRoster *roster = VeskRoster::getInstance();

    VeskPluginManagerPrivate *manager = VeskPluginManager::getInstance()->d;
    auto *plugin = new BenchPlugin;
    manager->pluginsById.insert(plugin->getPluginId(), plugin);
    manager->protocolRegister(plugin);
    VeskAccountManager *accounts = VeskAccountManager::getInstance();

    QList<VeskField> extra = plugin->getBuddyExtraInfo();
    for (VeskField &field : extra) {
        if (field.getId() == QLatin1String("city"))
            field.setText(QStringLiteral("Łódź"));
        if (field.getId() == QLatin1String("notes"))
            field.setText(QStringLiteral("Met <at> the conference & after"));
    }
    const VeskPresence offline = plugin->createPresenceWithFlag(VeskPresence::Unavailable, QString());
    const VeskSubscriptionType both = plugin->getSubscriptionWithId(QStringLiteral("both"));

    std::vector<double> directTimes, pluginTimes, answerTimes, ratios;
    qint64 written = 0;
    int wrongRuns = 0;
    for (int run = 0; run < runs; ++run) {
        // Fresh accounts each run (no password: they never connect), data made outside the timing.
        const QString viaPlugin = QStringLiteral("plugin%1").arg(run);
        const QString direct = QStringLiteral("direct%1").arg(run);
        VeskAccountConnection *account =
            accounts->createAccount(viaPlugin, viaPlugin, QString(), false, plugin, offline, {});
        VeskAccountConnection *baseline =
            accounts->createAccount(direct, direct, QString(), false, plugin, offline, {});
        const VeskXmlNode answer =
            parsed(rosterAnswer(plugin->getIdForQuery(QStringLiteral("jabber:iq:roster"), account, 6)));
        const VeskXmlNode reply = parsed(storageReply(viaPlugin, extra));

        plugin->direct = true;
        directTimes.push_back(seconds([&] {
            QList<VeskBuddyContact> added;
            added.reserve(contactCount);
            for (int i = 0; i < contactCount; ++i)
                added.append(roster->addContact(baseline, contactId(i), QStringLiteral("Contact %1").arg(i), offline,
                                                groupName(i), QString(), both));
            for (int i = 0; i < contactCount; ++i)
                roster->updateContact(added.at(i), added.at(i).getDisplay(), groupName(i), metaName(i),
                                      added.at(i).getExtraInfo(), added.at(i).getTags());
            for (int i = 0; i < contactCount; ++i)
                roster->updateContact(added.at(i), added.at(i).getDisplay(), groupName(i), metaName(i),
                                      added.at(i).getExtraInfo(), tagsOf(i));
            for (int i = 0; i < extraCount; ++i)
                roster->updateContact(added.at(i), extra);
        }));
        plugin->direct = false;
        const qint64 before = plugin->written;
        const double answerTime = seconds([&] { plugin->onNode(answer, account); });
        const double replyTime = seconds([&] { plugin->onNode(reply, account); });
        answerTimes.push_back(answerTime);
        pluginTimes.push_back(answerTime + replyTime);
        written += plugin->written - before;
        ratios.push_back(pluginTimes.back() / directTimes.back());

        const VeskBuddyContact last = roster->getContactById(contactId(contactCount - 1), account);
        if (!last.isValid() || last.getTags() != tagsOf(contactCount - 1)
            || last.getParent().getDisplay() != metaName(contactCount - 1))
            ++wrongRuns;
        accounts->disableAccount(viaPlugin, plugin->name());
        accounts->disableAccount(direct, plugin->name());
    }
    if (wrongRuns || plugin->storageReads != runs) {
        std::fprintf(stderr, "wrong result: %d runs did not apply the data, %lld storage reads of %d\n", wrongRuns,
                     plugin->storageReads, runs);
        return 1;
    }

    std::printf("%d contacts in %d groups, %d meta groups, %d tags, %d extra-information entries; medians of %d "
                "runs, ratio run by run\n\n",
                contactCount, groupCount, metaCount, contactCount, extraCount, runs);
    std::printf("| path                                        |  seconds |  ratio |\n");
    std::printf("|---------------------------------------------|----------|--------|\n");
    std::printf("| VeskRoster addContact/updateContact direct  | %8.3f |   1.00 |\n", median(directTimes));
    std::printf("| roster answer and storage reply via onNode  | %8.3f | %6.2f |\n", median(pluginTimes),
                median(ratios));
    std::printf("| of which the roster answer                  | %8.3f |        |\n", median(answerTimes));
    std::printf("\nstanzas written while applying: %lld\n", written);

    manager->protocolUnregister(plugin);
    manager->pluginsById.remove(plugin->getPluginId());
    delete plugin;
    delete VeskPluginManager::instance;
    return written == 0 ? 0 : 1;
}
