// What the plug-in offers the rest of the client: its services and its menu entries.
#include "veskgaduprotocolnew.h"

#include "veskaccountconnection.h"
#include "veskbuddycontact.h"
#include "veskconstrange.h"
#include "veskcontextmenu.h"
#include "veskgaduaccountsession.h"
#include "vesksettingsmanager.h"

#include <QCoreApplication>

namespace {

// Looks the text up in the "translation" context, with the second argument as the translator's
// disambiguating comment; Qt returns the text unchanged when it has no translation.
QString translated(const char *text, const char *comment)
{
    return QCoreApplication::translate("translation", text, comment);
}

// A label made of server text: one line, and no "&" that would pick a shortcut key.
QString plainLabel(const QString &text)
{
    // Builds the result one character at a time. Control and format characters and line and
    // paragraph separators are dropped, and everything else is kept. For example, "PC & phone\n"
    // becomes "PC && phone".
    QString out;
    for (const QChar c : text) {
        const QChar::Category category = c.category();
        if (category == QChar::Other_Control || category == QChar::Other_Format || category == QChar::Separator_Line
            || category == QChar::Separator_Paragraph)
            continue;
        out.append(c);
        // A Qt menu shows "&&" as one literal ampersand, so the doubled character prints as typed
        // instead of marking the next letter as a shortcut.
        if (c == QLatin1Char('&'))
            out.append(c);
    }
    return out;
}

} // namespace

QList<VeskService> VeskGaduProtocolNew::getProvidedServices() const
{
    // Every service action is bound to this object seen as a VeskPlugin, reached through the
    // VeskProtocol base. The lambda casts each member function to the member type the action
    // stores.
    const VeskPlugin *receiver = static_cast<const VeskProtocol *>(this);
    const auto action = [receiver](void (VeskGaduProtocolNew::*member)(QList<VeskArg> &)) {
        return VeskPluginAction(receiver, static_cast<VeskPluginAction::Member>(member));
    };
    // Icons come from the current theme, so the picture service uses the theme directory followed
    // by "icons/picture.png". The hide and block services carry no label and no icon.
    const QString icons = VeskSettingsManager::getInstance()->getCurrentThemeDir() + QStringLiteral("icons/");
    return {
        VeskService(QStringLiteral("hide"), QString(), QString(), name(),
                    action(&VeskGaduProtocolNew::hideStatusFromContact)),
        VeskService(QStringLiteral("block"), QString(), QString(), name(), action(&VeskGaduProtocolNew::blockContact)),
        VeskService(QStringLiteral("picsend"), translated("picture", "service label"),
                    icons + QStringLiteral("picture.png"), name(), action(&VeskGaduProtocolNew::sendPictureAction)),
        VeskService(QStringLiteral("transfers"), translated("file", "service label"),
                    icons + QStringLiteral("transfer.png"), name(), action(&VeskGaduProtocolNew::sendFileAction)),
        // The peer-to-peer core finds its clients by this one.
        VeskService(QStringLiteral("dc"), translated("dc", "service name"), QString(), QString(), VeskPluginAction()),
    };
}

void VeskGaduProtocolNew::contextMenuRequested(const QString &, QList<VeskArg> &args)
{
    // The first argument must be a pointer to the menu. Any other argument kind, or a null
    // pointer, leaves every menu untouched.
    if (args.value(0).getType() != VeskArg::Pointer)
        return;
    auto *menu = static_cast<VeskContextMenu *>(args.at(0).toPointer());
    if (!menu)
        return;
    const VeskPlugin *receiver = static_cast<const VeskProtocol *>(this);
    const auto action = [receiver](void (VeskGaduProtocolNew::*member)(QList<VeskArg> &)) {
        return VeskPluginAction(receiver, static_cast<VeskPluginAction::Member>(member));
    };
    const QString id = menu->getId();
    // Two families of menus are handled: the roster's contact menu, and the status, tray and
    // accounts menus, which hold one submenu per account.
    if (id == QLatin1String("roster_contact_items")) {
        const QList<VeskArg> data = menu->getActionData();
        // Only a selection of exactly one buddy gets the entry; several selected items get
        // nothing.
        if (data.size() != 1 || data.first().getType() != VeskArg::Buddy)
            return;
        const VeskBuddy item = data.first().toBuddy();
        if (!item.isValid() || item.getType() != VeskBuddy::Contact)
            return;
        const VeskBuddyContact contact(item);
        // Contacts with no account, or with an account of another protocol, get no entry from this
        // plug-in.
        if (!contact.getAccount() || contact.getAccount()->getProtocol() != this)
            return;
        // The entry appears only when the description contains the translated heading followed by
        // a line break, for example "Graphic status:\n" and then more text.
        const QString heading = translated("Graphic status:", "gg") + QLatin1Char('\n');
        if (contact.getPresence().getDescription().contains(heading))
            menu->addAction(translated("show graphic status", "gg"), QString(),
                            action(&VeskGaduProtocolNew::showGraphicStatus), data);
        return;
    }
    if (id != QLatin1String("vesk_status_menu") && id != QLatin1String("vesk_tray_menu")
        && id != QLatin1String("accounts_menu"))
        return;
    // Only submenus whose first action datum is an account of this protocol are extended. Plain
    // actions and other accounts' submenus are skipped.
    for (VeskAction *entry : vesk_constRange(menu->actionList())) {
        if (!entry->isMenu())
            continue;
        const QList<VeskArg> data = entry->getActionData();
        if (data.isEmpty() || data.first().getType() != VeskArg::Account)
            continue;
        VeskAccountConnection *connection = data.first().toAccount();
        if (!connection || connection->getProtocol() != this)
            continue;
        // An action that reports itself as a menu is taken to be a VeskContextMenu here.
        auto *submenu = static_cast<VeskContextMenu *>(entry);
        // Every entry below passes this one-element list, so each handler finds the account as its
        // first argument.
        const QList<VeskArg> account {data.first()};
        submenu->addSeparator();
        const bool privateStatus = connection->getAccountSetting(QStringLiteral("private_status")).isChecked();
        // The label offers the opposite of the current setting. With private status on, the entry
        // reads "Private status off".
        submenu->addAction(privateStatus ? translated("Private status off", "gg")
                                         : translated("Private status on", "gg"),
                           QString(), action(&VeskGaduProtocolNew::togglePrivateStatus), account);
        submenu->addAction(translated("Import contact list from server", "gg"), QString(),
                           action(&VeskGaduProtocolNew::askImportUserList), account);
        submenu->addAction(translated("Export contact list to server", "gg"), QString(),
                           action(&VeskGaduProtocolNew::askExportUserList), account);
        submenu->addAction(translated("Import contact list from file", "gg"), QString(),
                           action(&VeskGaduProtocolNew::chooseImportFile), account);
        submenu->addAction(translated("Export contact list to file", "gg"), QString(),
                           action(&VeskGaduProtocolNew::chooseExportFile), account);
        submenu->addAction(translated("Erase contact list on server", "gg"), QString(),
                           action(&VeskGaduProtocolNew::askEraseUserList), account);
        // Logout entries exist only while the account has a session. Each entry carries the
        // account and the other session's id as a 64-bit integer, which logoutSession reads as its
        // second argument. The server-supplied text goes through plainLabel first.
        if (VeskGaduAccountSession *current = m_sessions.value(connection)) {
            for (const VeskGaduSessionInfo &other : vesk_constRange(current->otherSessions()))
                submenu->addAction(translated("Logout session (%1)", "gg").arg(plainLabel(other.text)), QString(),
                                   action(&VeskGaduProtocolNew::logoutSession),
                                   {data.first(), VeskArg(qint64(other.id))});
        }
        // The search entry comes last, after any logout entries.
        submenu->addAction(translated("Search", "gg"), QString(), action(&VeskGaduProtocolNew::openDirectoryPage),
                           account);
    }
}
