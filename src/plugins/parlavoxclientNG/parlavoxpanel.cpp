/*
 * Builds one HTTPS GET to the account panel from the plug-in's user name, password and an optional
 * e-mail, caps the answer's size, and arms a time-out for it. The outcome reaches the caller from
 * the event loop as either the body or a reason the user can read, and the requester then deletes
 * itself. AccountChecker makes a new requester for each balance query and hands the parsed credit
 * to the plug-in. ParlavoxTos shows the terms window and sends an accept request each time its
 * accept button fires. On an "OK" answer it marks the account active, applies the settings and
 * opens the call windows.
 */
#include "parlavoxpanel.h"

#include "parlavox.h"
#include "parlavoxpaneltext.h"
#include "veskcallout.h"
#include "vesklicencepage.h"
#include "veskmessagebox.h"
#include "vesknetdefaults.h"
#include "veskreplylimit.h"
#include "vesktimescale.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

namespace {

// The panel answers in a few characters; a stalled transfer must not hold a requester.
constexpr int transferTimeoutMs = 30000;
// Delay of the checker's one extra balance query; like the transfer time-out, it goes through
// VeskTimeScale::interval before a timer starts.
constexpr int recheckMs = 60000;

QString translated(const char *text)
{
    return QCoreApplication::translate("translation", text, "parlavox");
}

} // namespace

ParlavoxHTTPSRequester::ParlavoxHTTPSRequester(Parlavox *plugin)
    // Owned by the plug-in, so that unloading it ends requests still on their way.
    : QObject(plugin)
    , m_plugin(plugin)
{ }

ParlavoxHTTPSRequester::~ParlavoxHTTPSRequester() = default;

// Only stores the values: request() reads them, so this must come first. kind is one of the
// ParlavoxRequestKind values; any other value gives an invalid URL and a failure.
void ParlavoxHTTPSRequester::setRequest(int kind, const QString &email)
{
    m_kind = kind;
    m_email = email;
}

void ParlavoxHTTPSRequester::request()
{
    // Each requester makes at most one request: m_manager is set once a transfer starts, and
    // m_released is set once finish() has run, including for an invalid address.
    if (m_manager || m_released)
        return;
    QString email = m_email;
    // An accept request with no e-mail falls back to the user name at the default domain, for
    // example "alice@" followed by that domain.
    if (m_kind == ParlavoxAccept && email.isEmpty())
        email = m_plugin->userName + QLatin1Char('@') + VeskNetDefaults::domain();
    const QUrl url = parlavoxPanelUrl(Parlavox::panelBase(), m_kind, m_plugin->userName, m_plugin->password, email);
    // parlavoxPanelUrl gives an invalid URL for a base that is not https, has no host, or for an
    // unknown kind. The failure is still delivered through finish(), so it is queued and reaches
    // slots connected after setRequest.
    if (!url.isValid()) {
        finish(false,
               translated("The Parlavox service could not be reached: its address in the settings is not valid."));
        return;
    }
    // A child of this requester, so its deleteLater() also takes the manager and any reply still
    // running.
    m_manager = new QNetworkAccessManager(this);
    connect(m_manager, &QNetworkAccessManager::finished, this, &ParlavoxHTTPSRequester::requestFinished);
    connect(m_manager, &QNetworkAccessManager::sslErrors, this, &ParlavoxHTTPSRequester::requestSslErrors);
    QNetworkRequest request(url);
    // Qt's own TLS defaults; the credentials never leave through a redirect.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    QNetworkReply *reply = m_manager->get(request);
    VeskReplyLimit::limit(reply, parlavoxPanelMaxBody);
    m_timeout = new QTimer(this);
    m_timeout->setSingleShot(true);
    // m_timedOut is set before the abort so that failure() reports the time-out; the aborted reply
    // still ends in requestFinished.
    connect(m_timeout, &QTimer::timeout, this, [this, reply] {
        m_timedOut = true;
        reply->abort();
    });
    m_timeout->start(VeskTimeScale::interval(transferTimeoutMs));
}

void ParlavoxHTTPSRequester::requestFinished(QNetworkReply *reply)
{
    // Each reply is released, even one that arrives after the requester has finished.
    reply->deleteLater();
    if (m_released)
        return;
    QByteArray body;
    // Only a reply with no network error, status exactly 200 and a body read within
    // parlavoxPanelMaxBody counts as answered; a 204, for example, becomes a failure.
    const bool ok = reply->error() == QNetworkReply::NoError
        && reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 200
        && VeskReplyLimit::readBody(reply, parlavoxPanelMaxBody, &body);
    finish(ok, ok ? QString::fromUtf8(body) : failure(reply));
}

// The checks run in this order because a timed-out or oversized reply also carries a network
// error, which would otherwise give the generic text. A status of 0 means no HTTP answer arrived,
// so a 404 reads "error 404" while a refused connection falls through to the network message.
QString ParlavoxHTTPSRequester::failure(QNetworkReply *reply) const
{
    if (m_timedOut)
        return translated("The Parlavox service could not be reached: its server did not answer within %1 seconds.")
            .arg(transferTimeoutMs / 1000);
    if (VeskReplyLimit::tooLarge(reply, parlavoxPanelMaxBody))
        return translated("The Parlavox service could not be reached: its server's answer could not be read.");
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status != 0 && status != 200)
        return translated("The Parlavox service could not be reached: its server answered with error %1.").arg(status);
    if (reply->error() == QNetworkReply::SslHandshakeFailedError)
        return translated("The Parlavox service could not be reached: its server's certificate was not accepted.");
    return translated("The Parlavox service could not be reached, please check your network connection.");
}

void ParlavoxHTTPSRequester::requestSslErrors(QNetworkReply *, const QList<QSslError> &)
{
    // Not ignored: the reply fails and finishes with a handshake error.
}

// Marks the requester released first, so a later call, or a reply arriving after a time-out,
// changes nothing; the timer is stopped so it cannot abort a reply that is no longer watched.
void ParlavoxHTTPSRequester::finish(bool answered, const QString &text)
{
    if (m_released)
        return;
    m_released = true;
    if (m_timeout)
        m_timeout->stop();
    // Told from the event loop, not from within the network manager's signal or the caller of
    // request(): a box shown for it may see the plug-in unload, which deletes this requester
    // with its manager.
    QMetaObject::invokeMethod(
        this,
        [this, answered, text] {
            // alive is false when the requester did not survive the emitted slots; in that case it
            // must not be touched again, so deleteLater is skipped.
            const bool alive = vesk_callOut(this, [&] {
                if (answered)
                    emit getResults(text);
                else
                    emit failed(text);
            });
            if (alive)
                deleteLater();
        },
        Qt::QueuedConnection);
}

void parlavoxTellUnreachable(const QString &reason)
{
    VeskMessageBox::information(translated("Sorry."), reason, QMessageBox::Ok, QMessageBox::Ok);
}

AccountChecker::AccountChecker(Parlavox *plugin)
    : QObject(nullptr)
    , m_plugin(plugin)
{
    // A timer of its own, not QTimer::singleShot: the static form leaves an object behind
    // the checker that holds this library's code until it fires, and the library may be
    // gone by then.
    auto *recheck = new QTimer(this);
    // Single-shot: the constructor's own query plus this one are the only ones it starts; any more
    // come from outside calling make_request.
    recheck->setSingleShot(true);
    connect(recheck, &QTimer::timeout, this, &AccountChecker::make_request);
    recheck->start(VeskTimeScale::interval(recheckMs));
    make_request();
}

void AccountChecker::make_request()
{
    // A fresh requester per query, owned by the plug-in; only getResults is connected, so a failed
    // balance query shows nothing.
    auto *requester = new ParlavoxHTTPSRequester(m_plugin);
    requester->setRequest(ParlavoxCredit, QString());
    connect(requester, &ParlavoxHTTPSRequester::getResults, this, &AccountChecker::getResults);
    requester->request();
}

void AccountChecker::getResults(const QString &reply)
{
    // An answer that is not a decimal integer reaches showFunds as -1.
    m_plugin->showFunds(parlavoxCredit(reply));
}

ParlavoxTos::ParlavoxTos(Parlavox *plugin)
    : m_plugin(plugin)
{ }

ParlavoxTos::~ParlavoxTos()
{
    if (isOpen())
        closeWindow();
}

bool ParlavoxTos::isOpen()
{
    return window.isValid() && !window.isClosed();
}

void ParlavoxTos::show()
{
    if (isOpen())
        return;
    // The terms are read again on each show, and the window is given this object as the receiver
    // of its events.
    termsText = VeskLicencePage::read(QStringLiteral(":/Parlavox_License.txt"));
    window = m_plugin->createGui(QStringLiteral("tos"), this);
    // If the window could not be created, isOpen stays false and a later show() tries again.
    if (!window.isValid())
        return;
    window.show();
    window.setWidgetValue(QStringLiteral("license"), termsText);
    window.setStyleSheet(QStringLiteral("Parlavox_tos"));
}

void ParlavoxTos::closeWindow()
{
    // The member is reset before the window is closed, so a guiClosed that arrives during close()
    // finds it already empty. Marking it closed first keeps isOpen false from then on.
    VeskGui gui = window;
    window = VeskGui();
    if (gui.isValid() && !gui.isClosed()) {
        gui.setClosed();
        gui.close();
    }
}

void ParlavoxTos::guiValueChanged(QString, QString widget, VeskArg value)
{
    if (widget == QLatin1String("acceptbutton")) {
        // Each click sends its own accept request with the e-mail last typed into the "email"
        // widget; failures are reported to the user here, unlike balance queries.
        auto *requester = new ParlavoxHTTPSRequester(m_plugin);
        requester->setRequest(ParlavoxAccept, email);
        connect(requester, &ParlavoxHTTPSRequester::getResults, this, &ParlavoxTos::getResults);
        connect(requester, &ParlavoxHTTPSRequester::failed, this, &parlavoxTellUnreachable);
        requester->request();
    } else if (widget == QLatin1String("rejectbutton")) {
        closeWindow();
    } else if (widget == QLatin1String("email")) {
        email = value.toString();
    }
}

void ParlavoxTos::guiClosed(QString)
{
    window = VeskGui();
}

// Answers other than "OK" or "ERR" (after trimming) are ignored without a message.
void ParlavoxTos::getResults(const QString &reply)
{
    const QString answer = reply.trimmed();
    if (answer == QLatin1String("OK")) {
        // The success box runs through vesk_callOut; if this object did not survive it, nothing
        // after it may run.
        const bool alive = vesk_callOut(this, [] {
            VeskMessageBox::information(translated("Success."),
                                        translated("Your account has been sucessfully activated."), QMessageBox::Ok,
                                        QMessageBox::Ok);
        });
        if (!alive)
            return;
        closeWindow();
        // The flags are set before applySettings so that it re-registers the account with the now
        // active credentials.
        m_plugin->credentialsChanged = true;
        m_plugin->accountActive = true;
        m_plugin->applySettings();
        // The account registers in the background: the window opens now and follows it.
        m_plugin->openWindow();
        QList<VeskArg> none;
        m_plugin->openCallWindow(none);
        m_plugin->refreshCallWindow();
    } else if (answer == QLatin1String("ERR")) {
        VeskMessageBox::information(
            translated("Sorry."),
            translated("Account activation failed, server returned Error, please contact our tech support."),
            QMessageBox::Ok, QMessageBox::Ok);
    }
}
