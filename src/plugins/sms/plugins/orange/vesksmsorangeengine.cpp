/*
 * Carries one Orange sending through three requests on its own manager. smsRequestFinished answers
 * each of them and switches on step. Step 0 reads the token answer into fields, then fetches a
 * rotated token whose answer is the captcha picture. That picture is shown in a modal dialog, and
 * step 2 posts the form with the user's code. The fields persist across steps, so a maxlen from
 * the first answer limits the text posted last. Every ending goes through finish, which takes the
 * engine off the operator's list before the one report.
 */
#include "vesksmsorangeengine.h"

#include "veskaccountconnection.h"
#include "veskaccountmanager.h"
#include "veskactionguard.h"
#include "vesklibrarypin.h"
#include "veskmodalrunner.h"
#include "veskprotocol.h"
#include "vesksmsgateway.h"
#include "vesksmsorange.h"
#include "veskuiloader.h"
#include "veskxmlnode.h"

#include <QDialog>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPixmap>
#include <QPushButton>

using VeskSMSGateway::tr;

namespace {
// A captcha is a small picture; a bigger one is no captcha, and decoding it could take
// any amount of memory.
const int largestCaptchaSide = 2048;

QByteArray encoded(const QString &value)
{
    return QUrl::toPercentEncoding(value);
}

// The first `length` characters, without cutting a character in two.
QString leftCharacters(const QString &text, int length)
{
    // For example, with length 3 and text "ab" followed by a surrogate pair, position 2 is a high
    // surrogate, so only "ab" is kept. A length of 0, or one not below the size, is left as it is.
    if (length < text.size() && length > 0 && text.at(length - 1).isHighSurrogate())
        --length;
    return text.left(length);
}
} // namespace

VeskSMSOrangeEngine::VeskSMSOrangeEngine(VeskSMSOrange *smsOperator, const QString &recipient, const QString &sender,
                                         const QString &text)
    : smsOperator(smsOperator)
    , recipient(recipient)
    , sender(sender)
    , text(text)
    , pin(new VeskLibraryPin(&staticMetaObject))
{
    // Each of the three replies arrives at smsRequestFinished; the step field tells them apart.
    connect(&manager, &QNetworkAccessManager::finished, this, &VeskSMSOrangeEngine::smsRequestFinished);
    get(QStringLiteral("/dev_getads.aspx?applid=")
        + QString::fromLatin1(encoded(smsOperator->setting("application_id"))));
}

VeskSMSOrangeEngine::~VeskSMSOrangeEngine()
{
    // Replies still going are aborted with the manager, unreported.
    manager.disconnect(this);
    // The QPointer is null if the dialog is already gone; deleting null does nothing.
    delete dialog;
    // Released once this code has returned to the event loop.
    pin->deleteLater();
}

void VeskSMSOrangeEngine::abandon()
{
    // The flag tells askForCode, once the modal run returns, to drop everything without reporting.
    abandoned = true;
    manager.disconnect(this);
    if (dialog)
        dialog->reject();
}

void VeskSMSOrangeEngine::get(const QString &pathAndQuery)
{
    const QString base = VeskSMSGateway::baseAddress(smsOperator->setting("gateway"));
    // Callers percent-encode their query values, so the strict parse takes the address as it is.
    QNetworkReply *reply = manager.get(VeskSMSGateway::request(QUrl(base + pathAndQuery, QUrl::StrictMode)));
    VeskSMSGateway::limitBody(reply);
}

void VeskSMSOrangeEngine::postMessage(const QString &code)
{
    const QString base = VeskSMSGateway::baseAddress(smsOperator->setting("gateway"));
    QNetworkRequest request = VeskSMSGateway::request(QUrl(base + QStringLiteral("/dev_sendsms.aspx")));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/x-www-form-urlencoded"));
    // For example, if the token answer said maxlen 160, only the first 160 characters of the text
    // are posted. The pass field carries the captcha code the user typed.
    const QByteArray form = "SENDER=" + encoded(sender) + "&RECIPIENT=" + encoded(recipient)
        + "&SHORT_MESSAGE=" + encoded(leftCharacters(text, fields.maxLength)) + "&token=" + encoded(fields.token)
        + "&pass=" + encoded(code);
    VeskSMSGateway::limitBody(manager.post(request, form));
}

void VeskSMSOrangeEngine::smsRequestFinished(QNetworkReply *reply)
{
    reply->deleteLater();
    const QString failure = VeskSMSGateway::transportFailure(reply);
    const QByteArray body = VeskSMSGateway::readBody(reply);
    // In every step, a transport failure or an empty body ends the sending.
    if (!failure.isEmpty() || body.isEmpty()) {
        fail(VeskSMSGateway::failureText(failure));
        return;
    }
    switch (step) {
    case 0:
        // Besides the token, this answer may carry maxlen, which later limits the posted text.
        vesk_readSMSOrangeReply(body, fields);
        if (fields.token.isEmpty()) {
            fail(tr("Error reading Orange token."));
            return;
        }
        step = 1;
        get(QStringLiteral("/rotate_token.aspx?token=") + QString::fromLatin1(encoded(fields.token)));
        break;
    case 1:
        // The body is the captcha picture itself.
        askForCode(body);
        break;
    case 2:
        // Only this answer's own verdict counts.
        fields.code.clear();
        vesk_readSMSOrangeReply(body, fields);
        if (fields.code != QLatin1String("OK")) {
            fail(VeskSMSGateway::failureText(fields.code));
            return;
        }
        // The inbox stanzas are written only when the answer carried an inbox guid.
        if (!fields.inboxGuid.isEmpty())
            writeInboxStanzas();
        {
            VeskSMSOrange *reporter = smsOperator;
            finish();
            // The report comes after finish has taken the engine off the list, using the operator
            // pointer saved before.
            reporter->smsSent(tr("Message sent"));
        }
        break;
    default:
        break;
    }
}

void VeskSMSOrangeEngine::askForCode(const QByteArray &image)
{
    const QString refused = tr("Error sending text message ");
    if (!captchaFile.open()) {
        fail(refused);
        return;
    }
    // The picture goes through a file, so QImageReader can read its size from the header before
    // anything is decoded.
    const bool written = captchaFile.write(image) == image.size();
    captchaFile.close();
    QImageReader reader(captchaFile.fileName());
    const QSize size = reader.size();
    // For example, a 4000 by 50 picture is refused because its width exceeds 2048, and so is data
    // whose format is not recognised.
    if (!written || !size.isValid() || size.width() > largestCaptchaSide || size.height() > largestCaptchaSide) {
        fail(refused);
        return;
    }

    // Names and classes of the three children that are looked up below.
    const QList<VeskUILoader::Part> parts {{"SMSOrange_Captcha_Image", &QLabel::staticMetaObject},
                                           {"SMSOrange_Captcha_Code", &QLineEdit::staticMetaObject},
                                           {"SMSOrange_Captcha_OK", &QPushButton::staticMetaObject}};
    dialog = qobject_cast<QDialog *>(VeskUILoader::getInstance()->loadUIWithParts(QStringLiteral("SMSOrange_Captcha"),
                                                                                  QDialog::staticMetaObject, parts));
    if (!dialog) {
        fail(refused);
        return;
    }
    auto *label = dialog->findChild<QLabel *>(QStringLiteral("SMSOrange_Captcha_Image"));
    auto *codeEdit = dialog->findChild<QLineEdit *>(QStringLiteral("SMSOrange_Captcha_Code"));
    auto *ok = dialog->findChild<QPushButton *>(QStringLiteral("SMSOrange_Captcha_OK"));
    label->setPixmap(QPixmap::fromImage(reader.read()));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, dialog.data(), &QDialog::accept);

    // The plug-in may be unloaded while the user reads the picture.
    const VeskActionGuard operatorGuard(VeskPluginAction(smsOperator, nullptr));
    // While this is true, unload calls abandon instead of deleting an engine that is still on the
    // stack.
    asking = true;
    const int answer = VeskModalRunner::run(dialog);
    asking = false;
    // The QPointer is null if the dialog was destroyed during the run, and then the code is empty.
    const QString code = dialog ? codeEdit->text() : QString();
    delete dialog;
    // Abandoned or orphaned: nothing is reported and finish is not called, because the operator's
    // list no longer holds this engine.
    if (abandoned || !operatorGuard.isAlive()) {
        deleteLater();
        return;
    }
    // Refused when the dialog was closed other than with OK, or when no code was typed.
    if (answer != QDialog::Accepted || code.isEmpty()) {
        fail(refused);
        return;
    }
    step = 2;
    postMessage(code);
}

void VeskSMSOrangeEngine::writeInboxStanzas()
{
    VeskAccountManager *accounts = VeskAccountManager::getInstance();
    const QString protocolName = QStringLiteral("VeskNet");
    const QList<VeskAccountConnection *> loggedIn = accounts->getLoggedInAccountsForProtocol(protocolName);
    for (VeskAccountConnection *account : loggedIn) {
        // Writing to one account may take another one away.
        if (!accounts->getLoggedInAccountsForProtocol(protocolName).contains(account))
            continue;
        // The same stanza, m to smsgate carrying the guid in i, goes to each logged-in VeskNet
        // account that has a protocol.
        VeskXmlNode stanza(QString::fromLatin1("m"));
        stanza.setAttribute(QString::fromLatin1("to"), QString::fromLatin1("smsgate"));
        stanza.setAttribute(QString::fromLatin1("i"), fields.inboxGuid);
        if (VeskProtocol *protocol = account->getProtocol())
            protocol->writeData(account, stanza);
    }
}

void VeskSMSOrangeEngine::fail(const QString &failure)
{
    VeskSMSOrange *reporter = smsOperator;
    finish();
    // Reported only after finish, through the pointer saved before the engine left the list.
    reporter->smsError(failure, recipient);
}

void VeskSMSOrangeEngine::finish()
{
    // Out of the operator's list before any report, so an unload meanwhile leaves it be.
    smsOperator->removeEngine(this);
}
