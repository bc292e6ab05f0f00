/*
 * A non-modal dialog that picks an account and a contact, then opens a chat with them or starts a
 * voice or video service. At setup it indexes every roster contact of the offered accounts by
 * lower-cased id and display name; these maps feed both the completer and the lookup on start.
 * Highlighting a completion narrows the account list to accounts that have that contact. Start
 * resolves the text for the selected account, or adds a temporary contact when the protocol
 * accepts the typed id; the dialog then finishes, and a chat window made on the way is brought to
 * the front.
 */
#include "vesknewchatwindow.h"

#include "veskaccountconnection.h"
#include "veskaccountmanager.h"
#include "veskbuddyfunctions.h"
#include "veskbuddytemporary.h"
#include "veskcallout.h"
#include "veskchatmanager.h"
#include "veskchatwindow.h"
#include "veskconstrange.h"
#include "veskguiutils.h"
#include "veskprotocol.h"
#include "veskroster.h"
#include "veskservice.h"

#include <QComboBox>
#include <QCompleter>
#include <QCoreApplication>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegExp>
#include <QSet>
#include <QShortcut>
#include <QToolButton>

namespace {

// Every string is looked up in one shared context, "translation".
QString translated(const char *text, const char *comment)
{
    return QCoreApplication::translate("translation", text, comment);
}

} // namespace

VeskNewChatWindow::VeskNewChatWindow(VeskNewChatWindow::Type type, QWidget *parent, const QString &protocol,
                                     const QString &presetId)
    : QDialog(parent)
    , m_type(type)
    , m_protocol(protocol)
    , m_presetId(presetId)
{
    setupGui();
    // setupAccounts fills widgets that setupGui creates, so this order is required.
    setupAccounts();
    adjustSize();
    VeskGuiUtils::fitWhenShown(this);
}

VeskNewChatWindow::~VeskNewChatWindow() = default;

void VeskNewChatWindow::setupGui()
{
    setObjectName(QStringLiteral("BuddySelectDialog"));
    setModal(false);
    // Any finish, accepted or not, deletes the dialog on a later event-loop turn.
    connect(this, &QDialog::finished, this, &QObject::deleteLater);
    setWindowTitle(translated("Create chat window", "window title of 'new chat window' dialog"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

    auto *layout = new QGridLayout(this);
    layout->setSpacing(6);
    layout->setContentsMargins(9, 9, 9, 9);
    m_fromLabel =
        new QLabel(translated("From:", "account choosen to use for conversation in 'new chat window' dialog"), this);
    m_accounts = new QComboBox(this);
    auto *withLabel =
        new QLabel(translated("With:", "contact choosen to begin conversation in 'new chat window' dialog"), this);
    m_contact = new QLineEdit(this);
    auto *start = new QToolButton(this);
    start->setText(translated("Start", "start conversation button in 'new chat window dialog'"));
    layout->addWidget(m_fromLabel, 0, 0);
    layout->addWidget(m_accounts, 0, 1);
    layout->addWidget(withLabel, 1, 0);
    layout->addWidget(m_contact, 1, 1);
    layout->addWidget(start, 2, 0, 1, 2, Qt::AlignHCenter);

    connect(start, &QToolButton::clicked, this, &VeskNewChatWindow::startChat);
    connect(m_contact, &QLineEdit::returnPressed, this, &VeskNewChatWindow::startChat);
    auto *shortcut = new QShortcut(QKeySequence(Qt::Key_Enter, Qt::Key_Return), this, nullptr, nullptr,
                                   Qt::WidgetWithChildrenShortcut);
    connect(shortcut, &QShortcut::activated, this, &VeskNewChatWindow::startChat);
    connect(shortcut, &QShortcut::activatedAmbiguously, this, &VeskNewChatWindow::startChat);
    m_contact->setFocus(Qt::OtherFocusReason);
}

void VeskNewChatWindow::setupAccounts()
{
    VeskAccountManager *manager = VeskAccountManager::getInstance();
    // An empty protocol offers every account; otherwise only that protocol's accounts.
    const QList<VeskAccountConnection *> accounts =
        m_protocol.isEmpty() ? manager->getAccounts() : manager->getAccountsForProtocol(m_protocol);
    QStringList completions;
    for (VeskAccountConnection *account : accounts) {
        for (const VeskBuddy &buddy : vesk_constRange(VeskRoster::getInstance()->getBuddiesForAccount(account))) {
            const VeskBuddyContact contact(buddy);
            if (!contact.isValid())
                continue;
            // Keys are lower-cased in multi-maps, since one id or name can exist on several
            // accounts; completions keep the original case. For id "Bob@x" with display "bob@x"
            // only the id is offered.
            const QString id = contact.getId().toLower();
            const QString display = contact.getDisplay().toLower();
            m_ids.insert(id, contact);
            m_displays.insert(display, contact);
            completions << contact.getId();
            if (display != id)
                completions << contact.getDisplay();
        }
        // Each item carries the connection pointer as void*, read back in startChat.
        m_accounts->addItem(account->getUid() + QStringLiteral(" (") + account->getProtocolName() + QStringLiteral(")"),
                            QVariant::fromValue<void *>(account));
    }
    // With one account there is nothing to choose; with none, startChat finds no item and does
    // nothing.
    if (accounts.size() == 1) {
        m_fromLabel->hide();
        m_accounts->hide();
    }
    auto *completer = new QCompleter(completions, this);
    completer->setCompletionMode(QCompleter::PopupCompletion);
    completer->setCaseSensitivity(Qt::CaseInsensitive);
    connect(completer, qOverload<const QString &>(&QCompleter::highlighted), this, &VeskNewChatWindow::completed);
    m_contact->setCompleter(completer);
    m_contact->setText(m_presetId);
}

void VeskNewChatWindow::completed(QString text)
{
    text = text.toLower();
    // A repeated highlight of the same text leaves the list alone.
    if (text == m_lastCompletion)
        return;
    // The list is rebuilt from the contacts whose id or display matches, each account once.
    m_accounts->clear();
    QList<VeskAccountConnection *> accounts;
    for (const VeskBuddyContact &contact : vesk_constRange(m_ids.values(text) + m_displays.values(text))) {
        if (!accounts.contains(contact.getAccount()))
            accounts << contact.getAccount();
    }
    for (VeskAccountConnection *account : qAsConst(accounts)) {
        m_accounts->addItem(account->getUid() + QStringLiteral(" (") + account->getProtocolName() + QStringLiteral(")"),
                            QVariant::fromValue<void *>(account));
    }
    m_lastCompletion = text;
}

void VeskNewChatWindow::startChat()
{
    // An item may outlive its account; only a connection the manager still lists is used.
    auto *account = static_cast<VeskAccountConnection *>(m_accounts->currentData().value<void *>());
    if (!account || !VeskAccountManager::getInstance()->getAccounts().contains(account))
        return;
    const QString typed = m_contact->text();
    const QString text = typed.toLower();
    // Empty text does nothing.
    if (text.isEmpty())
        return;

    VeskBuddy buddy;
    // Ids are tried before display names; within a map the first contact on the selected account
    // wins.
    for (const QMultiMap<QString, VeskBuddyContact> *map : {&m_ids, &m_displays}) {
        for (const VeskBuddyContact &contact : vesk_constRange(map->values(text))) {
            if (contact.getAccount() == account) {
                buddy = contact;
                break;
            }
        }
        if (buddy.isValid())
            break;
    }
    if (!buddy.isValid()) {
        VeskProtocol *protocol = account->getProtocol();
        if (!protocol)
            return;
        const QString fullId = protocol->toFullId(typed);
        // A typed id is only taken in the form the protocol's ids have.
        const QString pattern = protocol->validIdMask();
        // An empty mask accepts any id; otherwise the whole full id must match the pattern.
        if (!pattern.isEmpty() && !QRegExp(pattern, Qt::CaseSensitive, QRegExp::RegExp).exactMatch(fullId))
            return;
        // The temporary contact starts with an Unavailable presence.
        buddy = VeskRoster::getInstance()->addTemporaryContact(
            account, fullId, protocol->createPresenceWithFlag(VeskPresence::Unavailable, QString()));
        if (!buddy.isValid())
            return;
    }

    // Chat makes the window without showing it; the other types run only the first protocol
    // service named "video" (for Video) or "voip" (otherwise), with the buddy as its one argument.
    if (m_type == Chat) {
        m_chatWindow = VeskChatManager::getInstance()->createChatWindow(buddy);
    } else if (VeskAccountConnection *own = buddyAccount(buddy)) {
        const QString wanted = m_type == Video ? QStringLiteral("video") : QStringLiteral("voip");
        VeskProtocol *protocol = own->getProtocol();
        const QList<VeskService> services = protocol ? protocol->getServices() : QList<VeskService>();
        for (const VeskService &service : services) {
            if (service.getService() != wanted)
                continue;
            VeskPluginAction action = service.getAction();
            QList<VeskArg> args {VeskArg(buddy)};
            // The call may close this dialog; it is deleted only later, but nothing more is done.
            if (!vesk_callOut(this, [&] { action(args); }))
                return;
            break;
        }
    }
    // done(0) finishes the dialog, whose deletion is deferred, so toFront still runs on a live
    // object.
    done(0);
    toFront();
}

void VeskNewChatWindow::toFront()
{
    if (!m_chatWindow)
        return;
    // The window belongs to the chat manager, which may have removed it meanwhile.
    if (!VeskChatManager::getInstance()->getExistingChatWindows().contains(m_chatWindow)) {
        m_chatWindow = nullptr;
        return;
    }
    // Shown first, since createChatWindow leaves the window hidden.
    m_chatWindow->show();
    m_chatWindow->switchTab();
    m_chatWindow->bringToFront();
}
