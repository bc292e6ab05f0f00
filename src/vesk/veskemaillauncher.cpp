/*
 * Logs an account into its web mailbox over HTTP and passes on the result. launch reads the
 * configured links, posts the login form on a fresh network manager and marks itself busy.
 * requestFinished frees that manager and reads the "ssid" cookie. It then either opens the browser
 * on the login link with the session id, or hands a link and the cookie to plugin->emailOpened. A
 * "_logout_" target reuses the base link and cookies of the last login. The same object turns
 * anti-spam links into one-letter answers and rewrites unacknowledged stanzas from the plug-in's
 * resend list.
 */
#include "veskemaillauncher.h"

#include "veskaccountconnection.h"
#include "veskaccountmanager.h"
#include "veskfield.h"
#include "veskmessagebox.h"
#include "vesknetdefaults.h"
#include "vesknethttp_p.h"
#include "veskweblink.h"
#include "veskprotocolplugin.h"
#include "vesksettingsmanager_p.h"
#include "vesktimescale.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDesktopServices>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

namespace {

QString tr(const char *text, const char *comment = nullptr)
{
    return QCoreApplication::translate("translation", text, comment);
}

const QString logoutTarget = QStringLiteral("_logout_");
// Stanzas the server has not acknowledged for this long are written again.
constexpr qint64 resendAfterSeconds = 5;

} // namespace

VeskEmailLauncher::VeskEmailLauncher() = default;

VeskEmailLauncher::~VeskEmailLauncher()
{
    // network is a QPointer, so a manager already freed through deleteLater reads as null here.
    delete network.data();
}

void VeskEmailLauncher::launch(VeskAccountConnection *connection, const QString &target)
{
    // A launch that arrives while a request is out is dropped, not queued.
    if (busy || !plugin || !connection)
        return;
    // Ending a login that never began would send a bare logout link.
    if (target == logoutTarget && baseUrl.isEmpty())
        return;
    if (!plugin->hasConfiguration(connection,
                                  {QStringLiteral("login"), QStringLiteral("compose"), QStringLiteral("logout"),
                                   QStringLiteral("web-mail.base"), QStringLiteral("base")})) {
        return;
    }
    busy = true;
    mailTarget = target;
    account = connection;
    // The watch lets requestFinished tell whether the account was deleted while the request was
    // out.
    accountWatch = vesk_watch(connection);

    const VeskField internal = VeskSettingsManagerPrivate::getInstance()->readGlobalSetting(
        VeskField::radioButton(QString(), QStringLiteral("internal_mail_program"), false));
    // When the internal-mail radio setting is unchecked, the browser is used and the web-mail base
    // applies.
    useBrowser = !internal.isChecked();
    const QString chosenBase =
        plugin->configurationUrl(connection, useBrowser ? QStringLiteral("web-mail.base") : QStringLiteral("base"));
    composeTemplate = plugin->configurationUrl(connection, QStringLiteral("compose"));

    // A logout builds its link from the baseUrl and cookies left by the previous login; baseUrl is
    // not changed on this path.
    if (target == logoutTarget) {
        const QUrl link(baseUrl + plugin->configurationUrl(connection, QStringLiteral("logout")));
        if (!VeskWebLink::mayCarrySecrets(link)) {
            busy = false;
            return;
        }
        network = VeskNetHttp::newNetwork(nullptr);
        connect(network, &QNetworkAccessManager::finished, this, &VeskEmailLauncher::logoutFinished);
        QNetworkRequest request = VeskNetHttp::request(link);
        request.setHeader(QNetworkRequest::CookieHeader, QVariant::fromValue(cookies));
        network->get(request);
        return;
    }

    // baseUrl and loginPath are kept so that requestFinished and a later logout can build their
    // links from them.
    loginPath = plugin->configurationUrl(connection, QStringLiteral("login"));
    baseUrl = chosenBase;
    const QUrl login(baseUrl + loginPath);
    if (!VeskWebLink::mayCarrySecrets(login)) {
        busy = false;
        showError();
        return;
    }
    network = VeskNetHttp::newNetwork(nullptr);
    connect(network, &QNetworkAccessManager::finished, this, &VeskEmailLauncher::requestFinished);
    QNetworkRequest request = VeskNetHttp::request(login);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
    network->post(request, VeskNetHttp::loginForm(connection->getUid(), connection->getPassword()));
}

// deleteLater is used because this runs inside the manager's finished signal, while the reply and
// the manager are still in use.
void VeskEmailLauncher::finishRequest(QNetworkReply *reply)
{
    busy = false;
    reply->deleteLater();
    if (network)
        network->deleteLater();
    network = nullptr;
}

void VeskEmailLauncher::showError()
{
    VeskMessageBox::showWithoutBlocking(QMessageBox::Critical, tr("Vesk", "Vesk protocol name"),
                                        tr("Error launching webmail.", "an error occured while launching mail"),
                                        QMessageBox::Ok, QMessageBox::Ok, VeskPluginAction())
        ->show();
}

void VeskEmailLauncher::openLink(const QString &link)
{
    const QUrl url(link);
    if (VeskWebLink::isWebLink(url))
        QDesktopServices::openUrl(url);
}

void VeskEmailLauncher::requestFinished(QNetworkReply *reply)
{
    finishRequest(reply);
    // The reply is still readable here because it was only scheduled for deletion.
    if (!VeskNetHttp::liveAccount(account, accountWatch) || !plugin)
        return;
    if (reply->error() != QNetworkReply::NoError) {
        showError();
        return;
    }
    cookies = VeskNetHttp::replyCookies(reply);
    const QNetworkCookie cookie = VeskNetHttp::findCookie(cookies, "ssid");
    if (cookie.name().isEmpty()) {
        openLink(baseUrl);
        return;
    }
    if (useBrowser) {
        // The target follows "?sid=…", so its '?' becomes '&'. For example, "?folder=1" yields
        // "login?sid=X&folder=1".
        mailTarget.replace(QLatin1Char('?'), QLatin1Char('&'));
        QByteArray sid = cookie.value();
        // The cookie value is cut at its first zero byte before it is percent-encoded.
        const int zero = sid.indexOf('\0');
        if (zero >= 0)
            sid.truncate(zero);
        openLink(baseUrl + loginPath + QStringLiteral("?sid=") + QString::fromLatin1(QUrl::toPercentEncoding(sid))
                 + mailTarget);
        plugin->emailOpened(account, QString(), QByteArray());
        return;
    }
    // A "mailto:" target is replaced by the compose template, with "^to^" set to the encoded
    // address. For example, "mailto:a@b" becomes the template with the encoded "a@b" in place of
    // "^to^".
    if (mailTarget.contains(QLatin1String("mailto:"))) {
        const QString address = QString(mailTarget).remove(QStringLiteral("mailto:"));
        mailTarget = QString(composeTemplate).replace(QLatin1String("^to^"), VeskNetHttp::encodedValue(address));
    }
    plugin->emailOpened(account, baseUrl + mailTarget, cookie.toRawForm(QNetworkCookie::Full));
}

void VeskEmailLauncher::logoutFinished(QNetworkReply *reply)
{
    finishRequest(reply);
}

void VeskEmailLauncher::boorgardAction(const QUrl &url)
{
    if (!plugin || url.scheme() != QLatin1String("boorgard"))
        return;
    const QString uid = url.path().mid(1);
    VeskAccountConnection *connection = VeskAccountManager::getInstance()->getAccount(uid, plugin->name());
    if (!connection)
        return;
    const QString host = url.host();
    const QString answer = host == QLatin1String("skip") ? QStringLiteral("s")
        : host == QLatin1String("save")                  ? QStringLiteral("n")
                                                         : QStringLiteral("t");
    plugin->sendMessage(connection, VeskNetDefaults::antiSpamRobot(), answer, QString(), QString());
}

void VeskEmailLauncher::checkUndeliveredMessages()
{
    if (!plugin)
        return;
    // The timer is stopped first and restarted only for an entry that is not yet due.
    QTimer *timer = plugin->resendTimerObject();
    if (timer)
        timer->stop();
    // The loop runs over a copy because writeData may change resendList while the loop runs.
    const auto entries = plugin->resendList;
    for (const auto &entry : entries) {
        // An earlier write may have dropped it.
        if (!plugin->resendList.contains(entry))
            continue;
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        const qint64 age = now - entry->sent;
        // For example, an entry sent 2 s ago sets the timer to 3000 ms, before time scaling. The
        // loop stops at the first entry that is not due, which relies on later entries being
        // newer: every resent entry moves to the end with the current time.
        if (age < resendAfterSeconds) {
            // Due when it has waited its 5 s, not after as long again as it has waited
            // (which, for one just sent, would be at once and again and again).
            timer = plugin->resendTimerObject();
            if (timer)
                timer->start(VeskTimeScale::interval(int(resendAfterSeconds - age) * 1000));
            return;
        }
        // The entry is moved and re-stamped before the write, so it comes due again 5 s later if
        // still unacknowledged.
        plugin->resendList.removeAll(entry);
        plugin->resendList.append(entry);
        entry->sent = now;
        // A stanza whose connection is no longer among the accounts is not written, but it stays
        // in the list.
        if (!VeskAccountManager::getInstance()->getAccounts().contains(entry->connection))
            continue;
        const VeskLifeWatch pluginWatch = vesk_watch(plugin);
        // The loop stops when vesk_callOut reports false or when the write destroyed the plug-in,
        // whose resend list could then no longer be read.
        if (!vesk_callOut(this, [&] { plugin->writeData(entry->connection, entry->stanza); }) || !pluginWatch.isAlive())
            return;
    }
}
