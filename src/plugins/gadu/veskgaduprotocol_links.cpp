// Links of the network's directory page and of blog notices, and the page itself.
#include "veskgaduprotocolnew.h"

#include "veskaccountconnection.h"
#include "veskbuddycontact.h"
#include "veskchatmanager.h"
#include "veskchatwindow.h"
#include "veskgaduhosts.h"
#include "veskgaduuserdata.h"
#include "veskroster.h"

#include <QDebug>
#include <QDesktopServices>
#include <QUrl>
#include <QWebPage>
#include <QWebSettings>
#include <QWebView>

// Acts only on links of the form gg:<number> or gg:<number>/action_add. gg:123/action_add adds 123
// as a lasting contact of the directory account and gg:123 as a temporary one; either way a chat
// window opens. Anything else is ignored.
void VeskGaduProtocolNew::openLinkSlot(const QUrl &link)
{
    const QStringList parts = link.toString().split(QLatin1Char(':'));
    if (parts.size() != 2 || parts.first() != QLatin1String("gg"))
        return;
    const QStringList pieces = parts.at(1).split(QLatin1Char('/'));
    const bool adding = pieces.size() == 2 && pieces.at(1) == QLatin1String("action_add");
    quint32 uin = 0;
    // The account remembered by openDirectoryPage(); without one nothing happens.
    VeskAccountConnection *connection = directoryPageAccount();
    // Only a number: the text becomes a contact id.
    if (!connection || !veskGaduNumber(pieces.size() == 2 ? pieces.first() : parts.at(1), &uin))
        return;
    const QString number = QString::number(uin);
    VeskRoster *roster = VeskRoster::getInstance();
    // The connection is watched across the roster calls; if it dies there, the function returns
    // before opening a window.
    const VeskLifeWatch watch = vesk_watch(connection);
    VeskBuddy item = roster->getContactById(number, connection);
    if (!item.isValid()) {
        const VeskPresence offline = createPresenceWithFlag(VeskPresence::Unavailable, QString());
        // The server hears of an added contact at the next login.
        if (adding)
            item = roster->addContact(connection, number, number, offline, QString(), QString(),
                                      VeskSubscriptionType(QString(), QString(), 0, QString()));
        else
            item = roster->addTemporaryContact(connection, number, offline);
        if (!watch.isAlive() || !item.isValid())
            return;
    }
    if (VeskChatWindow *window = VeskChatManager::getInstance()->createChatWindow(item))
        window->show();
}

void VeskGaduProtocolNew::openLink(QList<VeskArg> &args)
{
    // Only http and https links reach the desktop's handler; other schemes are logged and dropped.
    const QUrl link(args.value(0).toString());
    const QString scheme = link.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) {
        qWarning() << "gadu: a link that is not http or https is not opened";
        return;
    }
    QDesktopServices::openUrl(link);
}

void VeskGaduProtocolNew::openDirectoryPage(QList<VeskArg> &args)
{
    // Acts only on an account argument that belongs to this protocol.
    VeskAccountConnection *connection = args.value(0).getType() == VeskArg::Account ? args.at(0).toAccount() : nullptr;
    if (!connection || connection->getProtocol() != this)
        return;
    // The account and its watch are kept so that links clicked later in the page add contacts to
    // this account.
    m_directoryAccount = connection;
    m_directoryWatch = vesk_watch(connection);
    auto *view = new QWebView;
    // The view deletes itself when closed; linkClicked is connected with the view as context, so
    // the connection ends with it.
    view->setAttribute(Qt::WA_DeleteOnClose);
    QWebSettings *settings = view->settings();
    settings->setAttribute(QWebSettings::PluginsEnabled, false);
    settings->setAttribute(QWebSettings::LocalContentCanAccessFileUrls, false);
    settings->setAttribute(QWebSettings::LocalContentCanAccessRemoteUrls, false);
    settings->setAttribute(QWebSettings::LocalStorageEnabled, false);
    // Every link comes here; the page itself never follows one.
    view->page()->setLinkDelegationPolicy(QWebPage::DelegateAllLinks);
    QObject::connect(view, &QWebView::linkClicked, view, [this](const QUrl &link) { openLinkSlot(link); });
    view->setFixedSize(680, 620);
    // Null entries are removed before the new view is added, so the list does not keep growing
    // with them.
    m_directoryPages.removeAll(nullptr);
    m_directoryPages.append(view);
    view->load(QUrl(VeskGaduHosts::directoryUrl() + QStringLiteral("/ngg/")));
    view->show();
}
