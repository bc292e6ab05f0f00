// Web mail inside the main window: the mail notices per account, the view that takes the
// roster's place, composing through an account's web mail, and the attachment downloads
// started from the view.

#include "veskmainwindowprivate.h"

#include "veskaccountconnection.h"
#include "veskaccountmanager.h"
#include "veskattachmentname.h"
#include "veskbuddycontact.h"
#include "veskconstrange.h"
#include "veskfield.h"
#include "veskmodalrunner.h"
#include "veskprotocol.h"
#include "veskrosterview.h"
#include "vesksettingsmanager.h"
#include "vesksettingsmanager_p.h"
#include "vesktransfersmanager.h"
#include "vesktransferstatus.h"
#include "veskuiloader.h"
#include "veskweblink.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QClipboard>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLayout>
#include <QMenu>
#include <QNetworkAccessManager>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPair>
#include <QPointer>
#include <QScreen>
#include <QStandardPaths>
#include <QToolButton>
#include <QUrl>
#include <QWebFrame>
#include <QWebPage>
#include <QWebSettings>
#include <QWebView>

#include <limits>

namespace {

// Only accounts of this protocol are offered for web mail and used for composing.
const QString mainProtocol = QStringLiteral("VeskNet");
// Sent as the launch text when the mail view closes.
const QString logoutText = QStringLiteral("_logout_");
// Width of the view when no width was saved before.
const int defaultMailWidth = 650;
// What a download may hold unread: the rest waits in the network until the file takes it.
const qint64 downloadBufferSize = 1024 * 1024;

VeskSettingsManagerPrivate *settings()
{
    return VeskSettingsManagerPrivate::getInstance();
}

// Every string here is looked up in the "translation" context. The comment defaults to "nc".
QString translated(const char *text, const char *comment = "nc")
{
    return QCoreApplication::translate("translation", text, comment);
}

// A spin-box field spanning the whole int range, keyed by a settings path. It is used to read and
// write the view's stored size, with value as the default.
VeskField anyInt(const QString &key, int value)
{
    return VeskField::spinBox(QString(), key, std::numeric_limits<int>::max(), std::numeric_limits<int>::min(), value);
}

QString themeFile(const QString &name)
{
    // Adds the slash only when missing. The theme dir "t/x" plus "icons/a.png" gives
    // "t/x/icons/a.png".
    QString dir = VeskSettingsManager::getInstance()->getCurrentThemeDir();
    if (!dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    return dir + name;
}

bool liveAccount(VeskAccountConnection *account)
{
    // A stored account pointer is used only while the account manager still lists it. Null is
    // never live.
    return account && VeskAccountManager::getInstance()->getAccounts().contains(account);
}

// The uid of an account as a menu label: no mnemonics.
QString menuLabel(const QString &text)
{
    // "a&b" becomes "a&&b", which a menu shows as "a&b" with no mnemonic.
    return QString(text).replace(QLatin1Char('&'), QStringLiteral("&&"));
}

// Ids of the downloads, unique in the process: the transfers window keeps old rows.
QString nextDownloadId()
{
    // The first id is "mail1". The count only grows.
    static quint64 counter = 0;
    return QStringLiteral("mail%1").arg(++counter);
}

} // namespace

// ---- Notices

void VeskMainWindowPrivate::newMail(VeskAccountConnection *account, QString address)
{
    // Records the notice's address for the account, then redraws the presence icon with its mail
    // mark.
    m_newMails.insert(account, address);
    setPresenceIcon();
}

void VeskMainWindowPrivate::emailOpened(VeskAccountConnection *account)
{
    // The icon is redrawn only when a notice was really removed.
    if (m_newMails.remove(account) > 0)
        setPresenceIcon();
}

// Empty when mail status display is off or no notice waits. For a given account, only that
// account's notice counts. With a null account, any notice whose account the manager still lists
// counts.
QString VeskMainWindowPrivate::mailIconPath(VeskAccountConnection *account) const
{
    if (!m_showMailStatus || m_newMails.isEmpty())
        return QString();
    bool waiting = false;
    if (account) {
        waiting = m_newMails.contains(account);
    } else {
        // A notice of an account gone since shows nothing.
        const QList<VeskAccountConnection *> accounts = VeskAccountManager::getInstance()->getAccounts();
        for (auto it = m_newMails.cbegin(); it != m_newMails.cend() && !waiting; ++it)
            waiting = accounts.contains(it.key());
    }
    return waiting ? themeFile(QStringLiteral("icons/small_mail.png")) : QString();
}

void VeskMainWindowPrivate::launchMail(VeskAccountConnection *account, const QString &text)
{
    if (!liveAccount(account) || !account->getProtocol())
        return;
    account->getProtocol()->launchMail(account, text);
}

// A given account is launched even without a notice, with the empty string that take() returns for
// it. A null account launches every notice and clears them all.
void VeskMainWindowPrivate::launchWaitingMail(VeskAccountConnection *account)
{
    if (m_newMails.isEmpty())
        return;
    // The notices are copied out before any launch, so launches never walk the live notice map.
    QList<QPair<VeskAccountConnection *, QString>> launches;
    if (account) {
        launches.append({account, m_newMails.take(account)});
    } else {
        for (auto it = m_newMails.cbegin(); it != m_newMails.cend(); ++it)
            launches.append({it.key(), it.value()});
        m_newMails.clear();
    }
    // The mark goes with the notices, also when the click then only brings the window up.
    setPresenceIcon();
    QPointer<VeskMainWindowPrivate> alive(this);
    for (const auto &launch : qAsConst(launches)) {
        launchMail(launch.first, launch.second);
        // A launch may destroy the window. The loop then stops before touching it again.
        if (!alive)
            return;
    }
}

// ---- The view

void VeskMainWindowPrivate::openMail(VeskAccountConnection *account, const QString &address, const QByteArray &cookie)
{
    // An empty address only marks the account's mail as opened. Later loads reuse the existing
    // view, and only the first one builds it and resizes the window.
    if (!address.isEmpty()) {
        const QUrl url(address);
        if (!VeskWebLink::isWebLink(url)) {
            qWarning("web mail: an address that is not an http or https link is not shown");
            return;
        }
        if (!m_mailView) {
            // Must come before the cookies are set. createMailView installs a fresh cookie jar,
            // which would drop them.
            createMailView();
            m_mailCookies = QNetworkCookie::parseCookies(cookie);
            // The login cookie goes where it cannot be read on the way.
            if (VeskWebLink::mayCarrySecrets(url))
                m_mailNetwork->cookieJar()->setCookiesFromUrl(m_mailCookies, url);
            else if (!m_mailCookies.isEmpty())
                qWarning("web mail: the login cookie is not sent to a plain http address");

            // The roster's place and size, restored by closeMailView.
            m_rosterGeometry = QRect(pos(), size());
            const QHash<QString, VeskField> f = settings()->readGlobalSettings({
                anyInt(QStringLiteral("mail_view_geometry/height"), height()),
                anyInt(QStringLiteral("mail_view_geometry/width"), defaultMailWidth),
            });
            const int mailHeight = f.value(QStringLiteral("mail_view_geometry/height")).getIntValue();
            const int mailWidth = f.value(QStringLiteral("mail_view_geometry/width")).getIntValue();
            const QScreen *screen = QGuiApplication::primaryScreen();
            const int available = screen ? screen->availableGeometry().width() : 0;
            // Shifts left so the view ends at the screen's right edge. With 1920 available, x at
            // 1500 and width 650, the sum is 2150, which is more than 1920, so x becomes 1270.
            if (available < x() + mailWidth)
                move(available - mailWidth, y());
            resize(mailWidth, mailHeight);

            const QString roster = translated("Roster", "mail switch button");
            if (m_emailButton) {
                m_emailButton->setText(roster);
                // Checked silently, so no toggled handler runs while the view is being set up.
                const QSignalBlocker blocker(m_emailButton);
                m_emailButton->setChecked(true);
                if (m_toolbarIconSize.isValid())
                    m_emailButton->setIconSize(m_toolbarIconSize);
            }
            if (auto *action = findChild<QAction *>(QStringLiteral("MainWindow_ActionVeskOpenEmail"))) {
                // The shortcut shown after the tab stays.
                const QString text = action->text();
                const int tab = text.indexOf(QLatin1Char('\t'));
                // "Mail\tCtrl+P" becomes "Roster\tCtrl+P". Text without a tab is simply replaced.
                action->setText(roster + (tab >= 0 ? text.mid(tab) : QString()));
            }
        }
        m_mailView->load(url);
        show();
        raise();
        activateWindow();
    }
    emailOpened(account);
}

// Swaps the roster area for a web view. The mail button's icon is kept for restoring, and the
// roster and filter buttons are hidden.
void VeskMainWindowPrivate::createMailView()
{
    if (m_emailButton) {
        m_mailButtonIcon = m_emailButton->icon();
        m_emailButton->setIcon(QIcon(themeFile(QStringLiteral("icons/roster.png"))));
    }
    if (m_rosterView)
        m_rosterView->hide();
    if (m_filterButtons) {
        for (QAbstractButton *button : vesk_constRange(m_filterButtons->buttons()))
            button->hide();
    }

    if (!m_mailNetwork)
        m_mailNetwork = new QNetworkAccessManager(this);
    // Each visit to web mail starts without the cookies of the last one.
    m_mailNetwork->setCookieJar(new QNetworkCookieJar(m_mailNetwork));

    m_mailView = new QWebView(this);
    m_mailView->setObjectName(QStringLiteral("MainWindow_MailView"));
    QWebPage *page = m_mailView->page();
    // The window keeps the manager: downloads outlive the view.
    page->setNetworkAccessManager(m_mailNetwork);
    // Plugins and Java are turned off. The context menu's open-link entries are hidden.
    page->settings()->setAttribute(QWebSettings::PluginsEnabled, false);
    page->settings()->setAttribute(QWebSettings::JavaEnabled, false);
    page->action(QWebPage::OpenLink)->setVisible(false);
    page->action(QWebPage::OpenLinkInNewWindow)->setVisible(false);
    // The window filters the view's events, so Copy reaches mailViewEvent.
    m_mailView->installEventFilter(this);
    // External links go to linkClicked instead of loading in the view. That is where downloads and
    // links to other hosts are handled.
    page->setLinkDelegationPolicy(QWebPage::DelegateExternalLinks);
    connect(page, &QWebPage::linkClicked, this, &VeskMainWindowPrivate::linkClicked);
    if (m_rosterPlacement) {
        if (QLayout *layout = m_rosterPlacement->layout())
            layout->addWidget(m_mailView);
        else
            VeskUILoader::insertWidget(m_rosterPlacement, m_mailView);
    }
}

// Precondition: a mail view is open. Without a live mail account, m_mailView is used without a
// check. Logging out may destroy the window or the view, and then nothing else is undone.
void VeskMainWindowPrivate::closeMailView()
{
    if (m_emailButton) {
        m_emailButton->setIcon(m_mailButtonIcon);
        const QSignalBlocker blocker(m_emailButton);
        m_emailButton->setChecked(false);
    }
    if (liveAccount(m_mailAccount)) {
        QPointer<VeskMainWindowPrivate> alive(this);
        launchMail(m_mailAccount, logoutText);
        if (!alive || !m_mailView)
            return;
    }
    m_mailView->hide();
    // Deleted later, not now, so an event the view is still handling finishes first.
    m_mailView->deleteLater();
    m_mailView = nullptr;

    const QString mail = translated("Mail", "mail switch button");
    if (m_emailButton)
        m_emailButton->setText(mail);
    if (auto *action = findChild<QAction *>(QStringLiteral("MainWindow_ActionVeskOpenEmail"))) {
        const QString text = action->text();
        const int tab = text.indexOf(QLatin1Char('\t'));
        action->setText(mail + (tab >= 0 ? text.mid(tab) : QString()));
    }
    // The filter buttons return only if "show_tabs" is set, which defaults to true.
    const bool tabs =
        settings()->readGlobalSetting(VeskField::checkBox(QString(), QStringLiteral("show_tabs"), true)).isChecked();
    if (m_filterButtons) {
        for (QAbstractButton *button : vesk_constRange(m_filterButtons->buttons()))
            button->setVisible(tabs);
    }
    // The mail size is saved before the roster geometry is restored, so it records the view's
    // size.
    settings()->writeGlobalSettings({anyInt(QStringLiteral("mail_view_geometry/width"), width()),
                                     anyInt(QStringLiteral("mail_view_geometry/height"), height())});
    if (m_rosterView)
        m_rosterView->show();
    move(m_rosterGeometry.topLeft());
    resize(m_rosterGeometry.size());
}

// Acts as a toggle. An open view closes whatever checked says. A single logged-in account opens at
// once. With none, or with no button, nothing happens. Two or more get a menu of uids under the
// button.
void VeskMainWindowPrivate::openEmailDialog(bool checked)
{
    if (m_mailView) {
        closeMailView();
        return;
    }
    if (!checked)
        return;
    const QList<VeskAccountConnection *> accounts =
        VeskAccountManager::getInstance()->getLoggedInAccountsForProtocol(mainProtocol);
    if (accounts.size() == 1) {
        m_mailAccount = accounts.first();
        launchMail(m_mailAccount, QString());
        return;
    }
    if (accounts.size() < 2 || !m_emailButton)
        return;
    // The previous menu is deleted, so menus do not pile up on the button.
    delete m_emailButton->menu();
    auto *menu = new QMenu(m_emailButton);
    for (VeskAccountConnection *account : accounts)
        menu->addAction(menuLabel(account->getUid()))->setData(account->getUid());
    {
        const QSignalBlocker blocker(m_emailButton);
        m_emailButton->setChecked(false);
    }
    m_emailButton->setMenu(menu);
    QPointer<VeskMainWindowPrivate> alive(this);
    QPointer<QMenu> shown(menu);
    QAction *chosen = VeskModalRunner::runMenu(menu, m_emailButton->mapToGlobal(QPoint(0, m_emailButton->height())));
    // The modal run may destroy the window or the menu. The choice is used only if both survive.
    if (alive && shown && chosen)
        chooseMailAccount(chosen);
}

void VeskMainWindowPrivate::openChoosenEmail()
{
    chooseMailAccount(qobject_cast<QAction *>(sender()));
}

// The uid is looked up again among the logged-in accounts, since the account may have logged out
// while the menu was open. No match does nothing.
void VeskMainWindowPrivate::chooseMailAccount(QAction *action)
{
    if (!action)
        return;
    const QString uid = action->data().toString();
    const QList<VeskAccountConnection *> accounts =
        VeskAccountManager::getInstance()->getLoggedInAccountsForProtocol(mainProtocol);
    for (VeskAccountConnection *account : accounts) {
        if (account->getUid() == uid) {
            m_mailAccount = account;
            launchMail(account, QString());
            return;
        }
    }
}

void VeskMainWindowPrivate::composeMail(const QUrl &url)
{
    VeskAccountManager *manager = VeskAccountManager::getInstance();
    VeskAccountConnection *account = nullptr;
    // The keys are read in order: "mail_assign" first, then the protocol's assignment. An empty id
    // or "disabled" skips a key. If neither names an account, the first logged-in account is used.
    // If there is none, nothing is sent.
    const QStringList keys {QStringLiteral("mail_assign"), QStringLiteral("proto_assign_") + mainProtocol};
    for (const QString &key : keys) {
        const QString id =
            settings()->readGlobalSetting(VeskField::comboBox(QString(), key, {}, {}, QString())).getSelectedId();
        if (!id.isEmpty() && id != QLatin1String("disabled"))
            account = manager->getAccount(id, mainProtocol);
        if (account)
            break;
    }
    if (!account)
        account = manager->getLoggedInAccountsForProtocol(mainProtocol).value(0);
    if (!account)
        return;
    m_mailAccount = account;
    launchMail(account, url.toString());
}

void VeskMainWindowPrivate::composeContactMail()
{
    if (!m_rosterView)
        return;
    // Only the first "email" field counts. If its text is empty, nothing is composed, even when a
    // later field has an address.
    const VeskBuddyContact contact(m_rosterView->currentBuddy());
    if (!contact.isValid())
        return;
    for (const VeskField &field : vesk_constRange(contact.getExtraInfo())) {
        if (field.getId() != QLatin1String("email"))
            continue;
        if (!field.getText().isEmpty())
            composeMail(QUrl(QStringLiteral("mailto:") + field.getText()));
        return;
    }
}

void VeskMainWindowPrivate::setMailHandler()
{
    // mailto links opened through QDesktopServices in this process go to the composeMail slot,
    // found by name.
    QDesktopServices::setUrlHandler(QStringLiteral("mailto"), this, "composeMail");
}

// On Copy, the view's selected text replaces the clipboard. It returns false, so the view still
// gets the key.
bool VeskMainWindowPrivate::mailViewEvent(QEvent *event)
{
    if (event->type() != QEvent::KeyPress || !static_cast<QKeyEvent *>(event)->matches(QKeySequence::Copy))
        return false;
    const QString selected = m_mailView->selectedText();
    if (!selected.isEmpty()) {
        QClipboard *clipboard = QApplication::clipboard();
        clipboard->clear();
        clipboard->setText(selected);
    }
    return false;
}

// ---- Links and downloads

void VeskMainWindowPrivate::linkClicked(const QUrl &url)
{
    // Links with "/?cmd=getpart" become downloads through the window's network manager. Web links
    // on the view's current host load in the view. Other web links and mailto open on the desktop.
    // Other schemes are ignored.
    const bool web = VeskWebLink::isWebLink(url);
    if (web && url.toString().contains(QLatin1String("/?cmd=getpart"))) {
        if (!m_mailNetwork)
            return;
        QNetworkReply *reply = m_mailNetwork->get(QNetworkRequest(url));
        // Caps what the reply holds unread, so the file takes the data in pieces.
        reply->setReadBufferSize(downloadBufferSize);
        connect(reply, &QNetworkReply::metaDataChanged, this, &VeskMainWindowPrivate::networkMetaDataChanged);
        connect(reply, &QNetworkReply::finished, this, &VeskMainWindowPrivate::networkReplyFinished);
        connect(reply, &QNetworkReply::downloadProgress, this, &VeskMainWindowPrivate::downloadProgress);
        // Progress is reported at most every 100 ms: the capped buffer is emptied as it fills.
        connect(reply, &QNetworkReply::readyRead, this, [this, reply] {
            if (m_downloads.contains(reply))
                drainDownload(reply);
        });
        return;
    }
    if (web && m_mailView && url.host() == m_mailView->url().host()) {
        m_mailView->load(url);
        return;
    }
    const QString scheme = url.scheme().toLower();
    if (web || scheme == QLatin1String("mailto"))
        QDesktopServices::openUrl(url);
}

void VeskMainWindowPrivate::networkMetaDataChanged()
{
    auto *reply = qobject_cast<QNetworkReply *>(sender());
    // Each reply is asked about at most once. Replies already saving, already asking, or already
    // finished are skipped.
    if (!reply || m_downloads.contains(reply) || m_askingDownloads.contains(reply) || reply->isFinished())
        return;
    const QString name = VeskAttachmentName::fromContentDisposition(reply->rawHeader("Content-Disposition"));
    bool numeric = false;
    // A missing or non-numeric Content-Length counts as size 0.
    quint64 size = reply->rawHeader("Content-Length").trimmed().toULongLong(&numeric);
    if (!numeric)
        size = 0;
    QString downloadDir = VeskSettingsManager::getInstance()->getDownloadDir();
    // Never chosen: the desktop's download folder rather than the file system's root.
    if (downloadDir.isEmpty())
        downloadDir = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    const QString suggestion = downloadDir + QLatin1Char('/') + name;

    // Marked as asking, so a finish during the dialog waits for the answer (see finishDownload).
    m_askingDownloads.insert(reply);
    QPointer<VeskMainWindowPrivate> alive(this);
    QPointer<QNetworkReply> replyAlive(reply);
    QString path = VeskModalRunner::runFileDialog(nullptr, QFileDialog::AnyFile, QFileDialog::AcceptSave,
                                                  translated("Save file"), suggestion)
                       .value(0);
    // The dialog runs modally. The window or the reply may be gone when it returns. The asking
    // mark is removed only while the window still exists.
    if (!alive)
        return;
    m_askingDownloads.remove(reply);
    if (!replyAlive)
        return;
    if (path.isEmpty()) {
        // Aborting finishes the reply. finishDownload then deletes it, since it has no download
        // entry.
        reply->abort();
        return;
    }
    if (QFileInfo(path).suffix().isEmpty())
        path += QLatin1Char('.') + QFileInfo(suggestion).suffix();
    auto *file = new QFile(path);
    // Unbuffered: a write that fails says so at once, not at the close.
    if (!file->open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)) {
        delete file;
        reply->abort();
        return;
    }
    const QString id = nextDownloadId();
    m_downloads.insert(reply, {file, id, QString()});

    VeskTransfersManager *transfers = VeskTransfersManager::getInstance();
    transfers->start(id, QStringLiteral("webmail"), false);
    // The row shows the download folder with the chosen file's name, not the chosen folder.
    transfers->setCurrentFile(id, downloadDir + QLatin1Char('/') + QFileInfo(path).fileName(), size);
    transfers->setTotalSize(id, size);
    transfers->setStatus(id, VeskTransferStatus::Downloading, QString());
    // UniqueConnection keeps one connection however many downloads start.
    connect(transfers, &VeskTransfersManager::transferClickStop, this, &VeskMainWindowPrivate::transferClickStop,
            Qt::UniqueConnection);
    transfers->show();

    // It may have come in whole while the dialog was open.
    if (reply->isFinished())
        finishDownload(reply);
    else if (reply->bytesAvailable() > 0)
        drainDownload(reply);
}

// Returns false when the reply is not a download or already failed, or when a write fails. Data is
// read in chunks of at most 1 MiB until none is left. A short write records the file's error text,
// or a fixed text if it has none.
bool VeskMainWindowPrivate::drainDownload(QNetworkReply *reply)
{
    auto it = m_downloads.find(reply);
    if (it == m_downloads.end() || !it->writeError.isEmpty())
        return false;
    QFile *file = it->file;
    while (reply->bytesAvailable() > 0) {
        const QByteArray chunk = reply->read(qMin(reply->bytesAvailable(), downloadBufferSize));
        if (chunk.isEmpty())
            break;
        if (file->write(chunk) != chunk.size()) {
            it->writeError = file->errorString();
            if (it->writeError.isEmpty())
                it->writeError = translated("The file could not be written.");
            // Finishes the reply at once, which ends the download.
            reply->abort();
            return false;
        }
    }
    return true;
}

void VeskMainWindowPrivate::downloadProgress(qint64 received, qint64 total)
{
    Q_UNUSED(total);
    auto *reply = qobject_cast<QNetworkReply *>(sender());
    if (!reply || !m_downloads.contains(reply))
        return;
    // A failed drain leaves the row's size as it was.
    if (!drainDownload(reply))
        return;
    VeskTransfersManager::getInstance()->setCurrentSize(m_downloads.value(reply).id,
                                                        quint64(qMax<qint64>(0, received)));
}

void VeskMainWindowPrivate::networkReplyFinished()
{
    if (auto *reply = qobject_cast<QNetworkReply *>(sender()))
        finishDownload(reply);
}

void VeskMainWindowPrivate::finishDownload(QNetworkReply *reply)
{
    // Its save dialog is still open: the answer decides.
    if (m_askingDownloads.contains(reply))
        return;
    if (!m_downloads.contains(reply)) {
        // Cancelled in the dialog, or a file that could not be made: no transfer row.
        reply->deleteLater();
        return;
    }
    // The last data is written only for a reply that ended without error.
    if (reply->error() == QNetworkReply::NoError)
        drainDownload(reply);
    // The entry is taken out before the file is closed and deleted, so no drain reaches the
    // deleted file.
    const Download download = m_downloads.take(reply);
    download.file->close();
    delete download.file;
    VeskTransfersManager *transfers = VeskTransfersManager::getInstance();
    // Stopped by the user: one end, announced once, as plainly aborted.
    if (download.stopped)
        transfers->setStatus(download.id, VeskTransferStatus::Aborted, QString());
    else if (!download.writeError.isEmpty())
        transfers->setStatus(download.id, VeskTransferStatus::Aborted, download.writeError);
    else if (reply->error() != QNetworkReply::NoError)
        transfers->setStatus(download.id, VeskTransferStatus::Aborted, reply->errorString());
    else
        transfers->setStatus(download.id, VeskTransferStatus::Completed, QString());
    reply->deleteLater();
}

// Finds the download shown in the row with this id. Unknown ids do nothing.
void VeskMainWindowPrivate::transferClickStop(const QString &id)
{
    QNetworkReply *reply = nullptr;
    for (auto it = m_downloads.cbegin(); it != m_downloads.cend(); ++it) {
        if (it->id == id) {
            reply = it.key();
            break;
        }
    }
    if (!reply)
        return;
    // The name is read first, because the abort's finish deletes the file object.
    const QString fileName = m_downloads.value(reply).file->fileName();
    // Set before the abort, so finishDownload reports a plain abort instead of the cancel error.
    m_downloads[reply].stopped = true;
    // Finishes at once, marking the row aborted: the file is closed before it is removed.
    reply->abort();
    QFile::remove(fileName);
}

// Tears down web mail. m_mailView is cleared before the deletions.
void VeskMainWindowPrivate::endMail()
{
    // The views' pages use the manager: every view goes first, also one closed and
    // waiting for its deletion.
    m_mailView = nullptr;
    qDeleteAll(findChildren<QWebView *>(QStringLiteral("MainWindow_MailView")));
    const QList<QNetworkReply *> replies = m_downloads.keys();
    for (QNetworkReply *reply : replies) {
        // Disconnected first, so the abort reaches no slot here and finishDownload never sees
        // these replies.
        disconnect(reply, nullptr, this, nullptr);
        reply->abort();
        const Download download = m_downloads.take(reply);
        delete download.file;
        // Rows are marked aborted only if the transfers manager still exists.
        if (VeskTransfersManager::instance)
            VeskTransfersManager::instance->setStatus(download.id, VeskTransferStatus::Aborted, QString());
    }
    // The network manager goes last. The replies, its children, go with it.
    delete m_mailNetwork;
    m_mailNetwork = nullptr;
}
