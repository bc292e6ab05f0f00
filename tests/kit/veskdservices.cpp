#include "veskconstrange.h"
#include "veskd_p.h"

#include <algorithm>

namespace {

// Number of directory search results in one answer page; the client asks for later pages with the
// 1-based "f" field.
const int DirectoryPageSize = 20;

bool hasTo(const QString &s)
{
    return s == QLatin1String("to") || s == QLatin1String("both");
}

bool hasFrom(const QString &s)
{
    return s == QLatin1String("from") || s == QLatin1String("both");
}

// Rebuilds a subscription word from its two directions, e.g. to=false, from=true gives "from" and
// neither gives "none"; hasTo and hasFrom split it back.
QString subscriptionOf(bool to, bool from)
{
    if (to && from)
        return QStringLiteral("both");
    if (to)
        return QStringLiteral("to");
    return from ? QStringLiteral("from") : QStringLiteral("none");
}

// Builds one roster <item>; jid and subscription are always set, while name, ask and group appear
// only when non-empty, and name and group are text-encoded.
VeskdElement rosterElement(const VeskdRosterItem &item)
{
    VeskdElement e = VeskdElement::make(QStringLiteral("item"), {{QStringLiteral("jid"), item.jid}});
    if (!item.name.isEmpty())
        e.setAttribute(QStringLiteral("name"), VeskdText::encode(item.name));
    e.setAttribute(QStringLiteral("subscription"), item.subscription);
    if (!item.ask.isEmpty())
        e.setAttribute(QStringLiteral("ask"), item.ask);
    if (!item.group.isEmpty())
        e.append(VeskdElement::make(QStringLiteral("group"), {}, VeskdText::encode(item.group)));
    return e;
}

VeskdElement rosterQuery()
{
    return VeskdElement::make(QStringLiteral("query"), {{QStringLiteral("xmlns"), QStringLiteral("jabber:iq:roster")}});
}

// Starts a result iq that echoes the request's id so the client can match it; "from" is added only
// when a sender address is given.
VeskdElement result(const VeskdElement &iq, const QString &from = QString())
{
    VeskdElement answer =
        VeskdElement::make(QStringLiteral("iq"), {{QStringLiteral("type"), QStringLiteral("result")}});
    if (!from.isEmpty())
        answer.setAttribute(QStringLiteral("from"), from);
    answer.setAttribute(QStringLiteral("id"), iq.attribute(QStringLiteral("id")));
    return answer;
}

} // namespace

// Finds the roster item for jid in account; with create it adds the account (through operator[])
// and an empty item when missing. The pointer points into the roster list, so it is only valid
// until that list changes.
VeskdRosterItem *VeskdPrivate::item(const QString &account, const QString &jid, bool create)
{
    if (!accounts.contains(account) && !create)
        return nullptr;
    QList<VeskdRosterItem> &roster = accounts[account].roster;
    for (VeskdRosterItem &item : roster) {
        if (item.jid == jid)
            return &item;
    }
    if (!create)
        return nullptr;
    VeskdRosterItem item;
    item.jid = jid;
    roster.append(item);
    return &roster.last();
}

// Sends a roster "set" push with this single item to every connection of the account, the one that
// made the change included.
void VeskdPrivate::pushItem(const QString &account, const VeskdRosterItem &item)
{
    VeskdElement push = VeskdElement::make(QStringLiteral("iq"), {{QStringLiteral("type"), QStringLiteral("set")}});
    push.append(rosterQuery().append(rosterElement(item)));
    for (int j : vesk_constRange(connectionsOf(account)))
        send(j, push);
}

// Dispatch order matters: stanzas addressed to the service names "pxs", "tcfg" and "tuba" are
// served before any namespace check, and any other addressed iq is relayed to its peer; an
// unaddressed iq nobody serves is only logged.
void VeskdPrivate::handleIq(int i, const VeskdElement &iq)
{
    const QString to = iq.attribute(QStringLiteral("to"));
    const QString ns = iq.child(QStringLiteral("query")).attribute(QStringLiteral("xmlns"));
    const QString type = iq.attribute(QStringLiteral("type"));
    if (to == QLatin1String("pxs"))
        storage(i, iq);
    else if (to == QLatin1String("tcfg"))
        configuration(i, iq);
    else if (to == QLatin1String("tuba"))
        directory(i, iq);
    else if (ns == QLatin1String("jabber:iq:roster") && type == QLatin1String("get"))
        rosterGet(i, iq);
    else if (ns == QLatin1String("jabber:iq:roster") && type == QLatin1String("set"))
        rosterSet(i, iq);
    else if (ns == QLatin1String("jabber:iq:info") && type == QLatin1String("get"))
        clientVersion(i, iq);
    else if (!to.isEmpty())
        route(i, iq, QStringLiteral("to"), QStringLiteral("from"));
    else
        logEntry(i, VeskdLogEntry::In, VeskdLogEntry::Event, "iq not served");
}

// Answers with the whole roster of the connection's account, in stored order.
void VeskdPrivate::rosterGet(int i, const VeskdElement &iq)
{
    VeskdElement query = rosterQuery();
    for (const VeskdRosterItem &item : accounts.value(connections[i]->account).roster)
        query.append(rosterElement(item));
    send(i, result(iq).append(query));
}

// Handles both removal and add-or-update of one roster item; the item's subscription and ask are
// never changed here, only by subscription presences.
void VeskdPrivate::rosterSet(int i, const VeskdElement &iq)
{
    const QString account = connections[i]->account;
    const VeskdElement element = iq.child(QStringLiteral("query")).child(QStringLiteral("item"));
    const QString jid = fullId(element.attribute(QStringLiteral("jid")));
    // A missing item or an empty jid is logged and left without any reply.
    if (element.isNull() || element.attribute(QStringLiteral("jid")).isEmpty()) {
        logEntry(i, VeskdLogEntry::In, VeskdLogEntry::Event, "roster set without item");
        return;
    }
    if (element.attribute(QStringLiteral("subscription")) == QLatin1String("remove")) {
        QList<VeskdRosterItem> &roster = accounts[account].roster;
        // Walks backwards so removeAt does not skip the entry after each removed one; every entry
        // with this jid is removed.
        for (int k = roster.size() - 1; k >= 0; --k) {
            if (roster.at(k).jid == jid)
                roster.removeAt(k);
        }
        // The requester gets its result first, then every connection of the account, the requester
        // included, gets the "remove" push.
        send(i, result(iq));
        VeskdRosterItem removed;
        removed.jid = jid;
        removed.subscription = QStringLiteral("remove");
        pushItem(account, removed);
        return;
    }
    VeskdRosterItem *entry = item(account, jid, true);
    // The name is replaced, not merged: an item set without a name ends up with an empty name.
    entry->name = VeskdText::decode(element.attribute(QStringLiteral("name")));
    entry->group.clear();
    // Only one group is kept; when several group children are present, the last one wins.
    for (const VeskdElement &child : element.children) {
        if (child.name == QLatin1String("group"))
            entry->group = VeskdText::decode(child.text);
    }
    // The item is copied before sending so the push does not read through a pointer into the
    // roster.
    const VeskdRosterItem copy = *entry;
    send(i, result(iq));
    pushItem(account, copy);
}

// Subscription requests go to subscription and directed presence to route; only undirected
// presence is stored as the connection's presence and broadcast to subscribers.
void VeskdPrivate::handlePresence(int i, VeskdElement presence)
{
    const QString type = presence.attribute(QStringLiteral("type"));
    if (type == QLatin1String("subscribe") || type == QLatin1String("subscribed")
        || type == QLatin1String("unsubscribe") || type == QLatin1String("unsubscribed")) {
        subscription(i, presence);
        return;
    }
    if (presence.hasAttribute(QStringLiteral("to"))) {
        route(i, presence, QStringLiteral("to"), QStringLiteral("from"));
        return;
    }
    VeskdConnection *c = connections[i];
    // On the connection's first presence it also receives the current presence of its contacts, so
    // the client starts with a full view.
    const bool first = c->presence.isNull();
    c->presence = presence;
    broadcast(i, presence);
    if (first)
        sendContactsPresence(i);
}

// Updates both sides of a subscription between account a and peer b: a's item for b always, and
// b's item for a only when b is itself an account here. Example: a sends "subscribed" while a's
// item for b is "to"; it becomes "both", and b's item for a gains "to".
void VeskdPrivate::subscription(int i, const VeskdElement &presence)
{
    const QString a = connections[i]->account;
    const QString b = bareOf(presence.attribute(QStringLiteral("to")));
    const QString type = presence.attribute(QStringLiteral("type"));
    const bool bIsAccount = accounts.contains(b);
    // A subscription presence addressed to oneself or to nobody is logged and ignored.
    if (b == a || presence.attribute(QStringLiteral("to")).isEmpty()) {
        logEntry(i, VeskdLogEntry::In, VeskdLogEntry::Event, "subscription presence without a peer");
        return;
    }

    VeskdRosterItem *mine = item(a, b, true);
    // b is already known to be an account, so this lookup can add only an item, never an account.
    VeskdRosterItem *theirs = bIsAccount ? item(b, a, true) : nullptr;
    if (type == QLatin1String("subscribe")) {
        if (!hasTo(mine->subscription))
            mine->ask = QStringLiteral("subscribe");
    } else if (type == QLatin1String("subscribed")) {
        mine->subscription = subscriptionOf(hasTo(mine->subscription), true);
        if (theirs) {
            theirs->subscription = subscriptionOf(true, hasFrom(theirs->subscription));
            theirs->ask.clear();
        }
    } else if (type == QLatin1String("unsubscribed")) {
        mine->subscription = subscriptionOf(hasTo(mine->subscription), false);
        if (theirs) {
            theirs->subscription = subscriptionOf(false, hasFrom(theirs->subscription));
            theirs->ask.clear();
        }
    } else { // unsubscribe
        mine->subscription = subscriptionOf(false, hasFrom(mine->subscription));
        mine->ask.clear();
        if (theirs)
            theirs->subscription = subscriptionOf(hasTo(theirs->subscription), false);
    }
    // Copies are pushed so later sends do not depend on the item pointers.
    const VeskdRosterItem mineCopy = *mine;
    const VeskdRosterItem theirsCopy = theirs ? *theirs : VeskdRosterItem();
    pushItem(a, mineCopy);
    if (!bIsAccount)
        return;
    pushItem(b, theirsCopy);

    // b's connections also get the subscription presence itself, from a's bare address.
    VeskdElement routed =
        VeskdElement::make(QStringLiteral("presence"), {{QStringLiteral("from"), a}, {QStringLiteral("type"), type}});
    for (int j : vesk_constRange(connectionsOf(b)))
        send(j, routed);
    // A new subscriber sees the present state at once; a cancelled one sees it end.
    for (int k : vesk_constRange(connectionsOf(a))) {
        const VeskdElement own = connections[k]->presence;
        if (own.isNull())
            continue;
        VeskdElement state = own;
        if (type == QLatin1String("unsubscribed")) {
            state = VeskdElement::make(QStringLiteral("presence"),
                                       {{QStringLiteral("type"), QStringLiteral("unavailable")}});
        } else if (type != QLatin1String("subscribed")) {
            continue;
        }
        // A connection that is invisible shows up to the new subscriber as unavailable.
        if (state.attribute(QStringLiteral("type")) == QLatin1String("invisible"))
            state.setAttribute(QStringLiteral("type"), QStringLiteral("unavailable"));
        state.setAttribute(QStringLiteral("from"), fullAddress(k));
        for (int j : vesk_constRange(connectionsOf(b)))
            send(j, state);
    }
}

// Sends a connection's presence to every connection of each roster contact whose subscription
// includes "from", i.e. contacts subscribed to this account. The addressee is dropped, "invisible"
// is shown as "unavailable", and "from" is put first with the sender's full address.
void VeskdPrivate::broadcast(int i, const VeskdElement &presence)
{
    VeskdElement out = presence;
    out.removeAttribute(QStringLiteral("to"));
    if (out.attribute(QStringLiteral("type")) == QLatin1String("invisible"))
        out.setAttribute(QStringLiteral("type"), QStringLiteral("unavailable"));
    out.removeAttribute(QStringLiteral("from"));
    out.attributes.prepend({QStringLiteral("from"), fullAddress(i)});
    for (const VeskdRosterItem &item : accounts.value(connections[i]->account).roster) {
        if (!hasFrom(item.subscription))
            continue;
        for (int j : vesk_constRange(connectionsOf(item.jid)))
            send(j, out);
    }
}

// Sends to connection i the stored presence of every connection of each contact it is subscribed
// to ("to"); connections with no presence yet, or unavailable or invisible, are skipped.
void VeskdPrivate::sendContactsPresence(int i)
{
    for (const VeskdRosterItem &item : accounts.value(connections[i]->account).roster) {
        if (!hasTo(item.subscription))
            continue;
        for (int j : vesk_constRange(connectionsOf(item.jid))) {
            VeskdElement state = connections[j]->presence;
            const QString type = state.attribute(QStringLiteral("type"));
            if (state.isNull() || type == QLatin1String("unavailable") || type == QLatin1String("invisible"))
                continue;
            state.removeAttribute(QStringLiteral("from"));
            state.attributes.prepend({QStringLiteral("from"), fullAddress(j)});
            send(i, state);
        }
    }
}

// Relays a stanza to every connection of the bare address in toAttribute, replacing any
// fromAttribute the client set with the sender's full address; an empty or unconnected target is
// only logged.
void VeskdPrivate::route(int i, VeskdElement stanza, const QString &toAttribute, const QString &fromAttribute)
{
    const QString target = bareOf(stanza.attribute(toAttribute));
    const QList<int> targets = connectionsOf(target);
    if (stanza.attribute(toAttribute).isEmpty() || targets.isEmpty()) {
        logEntry(i, VeskdLogEntry::In, VeskdLogEntry::Event, "undeliverable to " + target.toUtf8());
        return;
    }
    // With the usual "to"/"from" pair the addressee is kept; with other attribute names it is
    // removed before relaying.
    if (fromAttribute != QLatin1String("from"))
        stanza.removeAttribute(toAttribute);
    stanza.removeAttribute(fromAttribute);
    stanza.attributes.prepend({fromAttribute, fullAddress(i)});
    for (int j : targets)
        send(j, stanza);
}

// Runs set, del or get on the account's key storage for each <key> child of <store>, in order. The
// reply <store> echoes the request's id and carries result "ok", or "error" for an unknown op,
// with each key processed either way. A get answers each key with code 200 and its value, or 404
// and empty text.
void VeskdPrivate::storage(int i, const VeskdElement &iq)
{
    if (!options.answerStorage) {
        logEntry(i, VeskdLogEntry::In, VeskdLogEntry::Event, "storage request left unanswered");
        return;
    }
    QHash<QString, QString> &stored = accounts[connections[i]->account].storage;
    const VeskdElement store = iq.child(QStringLiteral("store"));
    const QString op = store.attribute(QStringLiteral("op"));
    VeskdElement answerStore = VeskdElement::make(QStringLiteral("store"),
                                                  {{QStringLiteral("result"), QStringLiteral("ok")},
                                                   {QStringLiteral("id"), store.attribute(QStringLiteral("id"))}});
    for (const VeskdElement &key : store.children) {
        if (key.name != QLatin1String("key"))
            continue;
        const QString name = key.attribute(QStringLiteral("name"));
        if (op == QLatin1String("set")) {
            stored.insert(name, key.text);
        } else if (op == QLatin1String("del")) {
            stored.remove(name);
        } else if (op == QLatin1String("get")) {
            const bool found = stored.contains(name);
            answerStore.append(
                VeskdElement::make(QStringLiteral("key"),
                                   {{QStringLiteral("name"), name},
                                    {QStringLiteral("code"), found ? QStringLiteral("200") : QStringLiteral("404")}},
                                   stored.value(name)));
        }
    }
    if (op != QLatin1String("get") && op != QLatin1String("set") && op != QLatin1String("del"))
        answerStore.setAttribute(QStringLiteral("result"), QStringLiteral("error"));
    // This reply comes from "pxs" and, unlike other answers, carries no type or id; the store's
    // own id ties it to the request.
    VeskdElement answer = VeskdElement::make(QStringLiteral("iq"), {{QStringLiteral("from"), QStringLiteral("pxs")}});
    send(i, answer.append(answerStore));
}

// Groups configLinks by section in a fixed order, mini-mail then web-mail, and leaves out sections
// with no links.
void VeskdPrivate::configuration(int i, const VeskdElement &iq)
{
    VeskdElement query = VeskdElement::make(QStringLiteral("query"));
    for (const QString &section : {QStringLiteral("mini-mail"), QStringLiteral("web-mail")}) {
        VeskdElement part = VeskdElement::make(section);
        for (const auto &link : qAsConst(configLinks)) {
            if (link.first == section)
                part.append(link.second);
        }
        if (!part.children.isEmpty())
            query.append(part);
    }
    send(i, result(iq, QStringLiteral("tcfg")).append(query));
}

// The version query names its target, with or without a resource, in the query's "to";
// the answer gives it back as "from".
void VeskdPrivate::clientVersion(int i, const VeskdElement &iq)
{
    const VeskdElement query = iq.child(QStringLiteral("query"));
    const QString target = query.attribute(QStringLiteral("to"));
    // The target is looked up without its resource, e.g. "abc/home" uses "abc"; a version of zero
    // or below leaves the query unanswered.
    const int version = accounts.value(fullId(target.section(QLatin1Char('/'), 0, 0))).clientVersion;
    if (version <= 0) {
        logEntry(i, VeskdLogEntry::In, VeskdLogEntry::Event, "version query not answered");
        return;
    }
    VeskdElement answerQuery = VeskdElement::make(
        QStringLiteral("query"), {{QStringLiteral("xmlns"), QStringLiteral("jabber:iq:info")}, {QStringLiteral("from"), target}});
    answerQuery.append(VeskdElement::make(QStringLiteral("version"), {}, QString::number(version)));
    send(i, result(iq).append(answerQuery));
}

// Serves the member directory under "tuba": a register get returns the caller's own entry and a
// register set replaces it or clears it with <remove>. A search returns one page of matching
// entries, sorted by account id. Every served request gets a result, empty when nothing matches.
void VeskdPrivate::directory(int i, const VeskdElement &iq)
{
    const QString account = connections[i]->account;
    const VeskdElement query = iq.child(QStringLiteral("query"));
    const QString ns = query.attribute(QStringLiteral("xmlns"));
    const QString type = iq.attribute(QStringLiteral("type"));
    VeskdElement answerQuery = VeskdElement::make(QStringLiteral("query"), {{QStringLiteral("xmlns"), ns}});
    VeskdElement answer = result(iq, QStringLiteral("tuba"));

    // Fields are emitted sorted by name so answers come in a stable order despite the hash.
    auto entryElement = [](const QString &id, const QHash<QString, QString> &fields) {
        VeskdElement item = VeskdElement::make(QStringLiteral("item"), {{QStringLiteral("jid"), id}});
        QStringList names = fields.keys();
        names.sort();
        for (const QString &name : qAsConst(names))
            item.append(VeskdElement::make(name, {}, VeskdText::encode(fields.value(name))));
        return item;
    };

    if (ns == QLatin1String("jabber:iq:register") && type == QLatin1String("get")) {
        const QHash<QString, QString> entry = accounts.value(account).directory;
        if (!entry.isEmpty())
            answerQuery.append(entryElement(account, entry));
    } else if (ns == QLatin1String("jabber:iq:register") && type == QLatin1String("set")) {
        QHash<QString, QString> &entry = accounts[account].directory;
        if (!query.child(QStringLiteral("remove")).isNull()) {
            entry.clear();
        } else {
            // A set replaces the whole entry: each child element name becomes a field, so fields
            // left out are dropped.
            entry.clear();
            for (const VeskdElement &field : query.children)
                entry.insert(field.name, VeskdText::decode(field.text));
        }
    } else if (ns == QLatin1String("jabber:iq:search")) {
        int start = 1;
        QString id;
        QHash<QString, QString> criteria;
        for (const VeskdElement &field : query.children) {
            // "f" is the 1-based first result wanted, at least 1; "i" narrows the search to one
            // account.
            if (field.name == QLatin1String("f"))
                start = qMax(1, field.text.toInt());
            else if (field.name == QLatin1String("i"))
                id = fullId(field.text);
            else if (!field.text.isEmpty() && field.text != QLatin1String("0")) // "0": unspecified, any
                criteria.insert(field.name, VeskdText::decode(field.text));
        }
        QStringList matches;
        QStringList ids = accounts.keys();
        std::sort(ids.begin(), ids.end());
        for (const QString &candidate : qAsConst(ids)) {
            const QHash<QString, QString> entry = accounts.value(candidate).directory;
            if (entry.isEmpty() || (!id.isEmpty() && candidate != id))
                continue;
            bool match = true;
            for (auto it = criteria.cbegin(); it != criteria.cend() && match; ++it) {
                // Criterion "m" does not compare a field; it requires the candidate to be
                // connected right now. Other criteria must equal the field ignoring case.
                if (it.key() == QLatin1String("m"))
                    match = !connectionsOf(candidate).isEmpty();
                else
                    match = entry.value(it.key()).compare(it.value(), Qt::CaseInsensitive) == 0;
            }
            if (match)
                matches.append(candidate);
        }
        // Example: 45 matches and f=21 give matches 21 to 40 and no "n"; f=41 gives 41 to 45, and
        // since 40 + 20 >= 45 the answer is marked "n"="1", the last page.
        const QStringList page = matches.mid(start - 1, DirectoryPageSize);
        for (const QString &candidate : page)
            answerQuery.append(entryElement(candidate, accounts.value(candidate).directory));
        if (start - 1 + DirectoryPageSize >= matches.size())
            answer.setAttribute(QStringLiteral("n"), QStringLiteral("1"));
    } else {
        logEntry(i, VeskdLogEntry::In, VeskdLogEntry::Event, "directory request not served");
        return;
    }
    send(i, answer.append(answerQuery));
}
