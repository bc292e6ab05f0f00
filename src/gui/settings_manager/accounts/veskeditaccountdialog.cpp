/*
 * Edits one stored account, named by id and protocol: alias, password, remember flags, default
 * presence and description, avatar, protocol settings and, when the protocol has any,
 * public-directory fields. The accounts tab tracks at most one of these at a time through its
 * m_accEdit pointer, which the constructor takes over and the destructor clears. Public-directory
 * replies arrive as custom events on this object. setupGui builds and wires the widgets from the
 * loaded connection, and setupData then fills them from the stored globals. saveSettings writes
 * everything back to the connection and refreshes the tab's row.
 */
#include "veskeditaccountdialog.h"

#include "veskaccountconnection.h"
#include "veskaccountmanager.h"
#include "veskaccountstab.h"
#include "veskarg.h"
#include "veskavatarquicksetwidget.h"
#include "veskfieldwidget.h"
#include "veskformparts_p.h"
#include "veskguiutils.h"
#include "veskmodalrunner.h"
#include "veskpluginmanager.h"
#include "veskpluginmanager_p.h"
#include "veskprotocol.h"
#include "veskpubdiraccountreceivedevent.h"
#include "vesksettingsmanager.h"
#include "vesksettingsmanager_p.h"
#include "veskuiloader.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTextEdit>

VeskEditAccountDialog::VeskEditAccountDialog(const QString &id, const QString &protocolName, QWidget *parent,
                                             Qt::WindowFlags flags)
    : QObject(nullptr)
    , m_id(id)
    , m_protocol(VeskPluginManager::getInstance()->getProtocolByName(protocolName))
    , m_protocolName(protocolName)
{
    VeskAccountsTab *tab = VeskAccountsTab::getInstance();
    // Any edit dialog already open is destroyed, so opening another account replaces it rather
    // than stacking.
    delete tab->m_accEdit;
    tab->m_accEdit = nullptr;
    // With no protocol, setupGui never runs and m_dialog stays null, so exec and the button slots
    // do nothing.
    if (!m_protocol) {
        // Nothing to show, and nobody else would delete this object.
        deleteLater();
        return;
    }
    // From here on, lookups use the protocol's own name() rather than the string passed in.
    m_protocolName = m_protocol->name();
    tab->m_accEdit = this;
    setupGui();
    // setupData runs after setupGui so that checking the remember boxes goes through the toggled
    // connections made there.
    setupData();
    m_dialog->setParent(parent, flags);
    m_dialog->setWindowModality(Qt::WindowModal);
    // This overrides the flags given to setParent, leaving a plain dialog.
    m_dialog->setWindowFlags(Qt::Dialog);
    m_dialog->show();
}

VeskEditAccountDialog::~VeskEditAccountDialog()
{
    // The tab may already be gone, and m_accEdit may by now point to a newer dialog, which must
    // not be cleared.
    if (VeskAccountsTab::instance && VeskAccountsTab::instance->m_accEdit == this)
        VeskAccountsTab::instance->m_accEdit = nullptr;
    delete m_dialog;
}

void VeskEditAccountDialog::setupGui()
{
    m_dialog = veskLoadDialog(QStringLiteral("EditAccount"));
    QDialog *dialog = m_dialog;
    dialog->setStyleSheet(VeskGuiUtils::themeStyleSheet(QStringLiteral("ui/EditAccount.css")));
    m_alias = veskFormPart<QLineEdit>(dialog, QStringLiteral("EditAccount_Alias"));
    m_password = veskFormPart<QLineEdit>(dialog, QStringLiteral("EditAccount_Password"));
    m_rememberPassword = veskFormPart<QCheckBox>(dialog, QStringLiteral("EditAccount_RememberPassword"));
    m_rememberPresence = veskFormPart<QCheckBox>(dialog, QStringLiteral("EditAccount_RememberPresence"));
    m_rememberDescription = veskFormPart<QCheckBox>(dialog, QStringLiteral("EditAccount_RememberDescription"));
    m_description = veskFormPart<QTextEdit>(dialog, QStringLiteral("EditAccount_DescriptionEdit"));
    m_presence = veskFormPart<QComboBox>(dialog, QStringLiteral("EditAccount_PresenceCombo"));
    auto *buttons = veskFormPart<QDialogButtonBox>(dialog, QStringLiteral("EditAccount_FrameButtons"));
    m_save = buttons->button(QDialogButtonBox::Save);
    if (!m_save)
        m_save = buttons->addButton(QDialogButtonBox::Save);
    m_cancel = buttons->button(QDialogButtonBox::Cancel);
    if (!m_cancel)
        m_cancel = buttons->addButton(QDialogButtonBox::Cancel);
    m_password->setEchoMode(QLineEdit::Password);

    auto *identifier = veskFormPart<QLabel>(dialog, QStringLiteral("EditAccount_Identifier"));
    // Plain text, so an id with markup characters shows as typed.
    identifier->setTextFormat(Qt::PlainText);
    identifier->setText(m_id + QStringLiteral(" (") + m_protocolName + QLatin1Char(')'));

    VeskAccountConnection *connection = VeskAccountManager::getInstance()->loadAccount(m_id, m_protocolName);
    // Without a loaded account only the identifier is filled; the remaining widgets stay empty and
    // unconnected.
    if (!connection)
        return;

    // Remembering the presence disables both the presence and the description; remembering the
    // description disables only the description. Each toggle sets the state directly, so the box
    // toggled last decides the description field.
    connect(m_rememberPresence, &QCheckBox::toggled, m_presence, &QWidget::setDisabled);
    connect(m_rememberPresence, &QCheckBox::toggled, m_description, &QWidget::setDisabled);
    connect(m_rememberDescription, &QCheckBox::toggled, m_description, &QWidget::setDisabled);

    m_avatar = new VeskAvatarQuickSetWidget(dialog);
    m_avatar->setFixedSize(64, 64);
    VeskUILoader::insertWidget(veskFormPart<QWidget>(dialog, QStringLiteral("EditAccount_AvatarPlacement")), m_avatar);
    m_avatar->setImage(connection->getCurrentAvatarPath());
    // Avatar changes reach the connection at once through changeAvatar, not on save.
    connect(m_avatar, &VeskAvatarQuickSetWidget::imageSelected, this, &VeskEditAccountDialog::changeAvatar);

    const QString iconDir = VeskSettingsManager::getInstance()->getCurrentRosterThemeDir() + QStringLiteral("icons/");
    const VeskPresence defaultPresence = connection->getDefaultPresence();
    const QList<VeskPresence> presences = m_protocol->getAllPresences();
    for (const VeskPresence &presence : presences) {
        m_presence->addItem(QIcon(iconDir + presence.getIcon()), presence.getDisplay(), presence.getId());
        // If no presence matches the default, the combo keeps its first entry.
        if (presence.getId() == defaultPresence.getId())
            m_presence->setCurrentIndex(m_presence->count() - 1);
    }
    m_description->setPlainText(defaultPresence.getDescription());

    const QList<VeskField> settings = connection->getAccountSettingsInOrder();
    if (!settings.isEmpty()) {
        m_settings = new VeskFieldWidget(settings, dialog, VeskFieldWidget::Vertical);
        VeskUILoader::insertWidget(veskFormPart<QWidget>(dialog, QStringLiteral("EditAccount_AccSettings")),
                                   m_settings);
    }

    auto *tabs = dialog->findChild<QTabWidget *>(QStringLiteral("EditAccount_Tabs"));
    const QList<VeskField> pubdirFields = m_protocol->getPubdirAccountFields();
    if (pubdirFields.isEmpty()) {
        // Tab index 1 is taken to be the public-directory page and is dropped when the protocol
        // has no such fields.
        if (tabs && tabs->count() > 1)
            tabs->removeTab(1);
    } else {
        m_pubdir = new VeskFieldWidget(pubdirFields, dialog, VeskFieldWidget::Vertical);
        if (tabs)
            connect(tabs, &QTabWidget::currentChanged, this, &VeskEditAccountDialog::togglePubdirControl);
        VeskUILoader::insertWidget(veskFormPart<QWidget>(dialog, QStringLiteral("EditAccount_PubDirResults")),
                                   m_pubdir);
    }

    connect(m_save, &QPushButton::clicked, this, &VeskEditAccountDialog::saveAndClose);
    connect(m_cancel, &QPushButton::clicked, this, &VeskEditAccountDialog::reject);
}

void VeskEditAccountDialog::setupData()
{
    // Its result is unused; the call comes before the private instance is read through its static
    // pointer.
    VeskSettingsManager::getInstance();
    const QList<VeskField> globals =
        VeskSettingsManagerPrivate::settingsMgrPrivInstance->readAccountGlobals(m_id, m_protocolName);
    // Fields with other ids are ignored, and absent ones leave the widgets as they are.
    for (const VeskField &field : globals) {
        const QString id = field.getId();
        if (id == QLatin1String("alias"))
            m_alias->setText(field.getText());
        else if (id == QLatin1String("password"))
            m_password->setText(field.getText());
        else if (id == QLatin1String("password/remember"))
            m_rememberPassword->setChecked(field.isChecked());
        else if (id == QLatin1String("presence/restore"))
            m_rememberPresence->setChecked(field.isChecked());
        else if (id == QLatin1String("presence/restore_desc"))
            m_rememberDescription->setChecked(field.isChecked());
    }
}

void VeskEditAccountDialog::exec()
{
    if (m_dialog)
        VeskModalRunner::run(m_dialog);
}

VeskAccountConnection *VeskEditAccountDialog::onlineConnection() const
{
    VeskAccountManager *manager = VeskAccountManager::getInstance();
    // A disabled account yields null even when a connection object exists, and so does one that is
    // not logged in.
    if (!manager->accountEnabled(m_id, m_protocolName))
        return nullptr;
    VeskAccountConnection *connection = manager->loadAccount(m_id, m_protocolName);
    return connection && connection->isLoggedIn() ? connection : nullptr;
}

void VeskEditAccountDialog::togglePubdirControl(int index)
{
    if (index != 0)
        requestPubdirInfo();
}

void VeskEditAccountDialog::requestPubdirInfo()
{
    if (!m_pubdir)
        return;
    // Offline, nothing is requested and the directory widget keeps what it showed.
    if (VeskAccountConnection *connection = onlineConnection())
        m_protocol->getAccountPubdirInfo(connection);
}

void VeskEditAccountDialog::customEvent(QEvent *event)
{
    if (event->type() != VeskPubdirAccountReceivedEvent::eventType)
        return;
    const auto *received = static_cast<VeskPubdirAccountReceivedEvent *>(event);
    VeskAccountConnection *account = received->getAccount();
    // Replies for another account or protocol, or arriving with no directory widget, are dropped.
    if (!m_pubdir || !account || account->getUid() != m_id || account->getProtocol() != m_protocol)
        return;
    const QList<VeskField> data = received->getData();
    // An empty reply blanks the fields only if nothing was received before; otherwise the earlier
    // data stays shown. A non-empty reply becomes the baseline that saveSettings compares against.
    if (data.isEmpty()) {
        if (m_pubdirData.isEmpty())
            m_pubdir->fillWithFields(m_protocol->getPubdirAccountFields());
    } else {
        m_pubdirData = data;
        m_pubdir->fillWithFields(data);
    }
    // Re-enabled on any accepted reply, including one that leaves the fields unchanged.
    m_pubdir->setEnabled(true);
}

void VeskEditAccountDialog::removePubdirInfo()
{
    if (!m_pubdir)
        return;
    // Disabled even when offline; the cached data is cleared only when the removal is actually
    // requested.
    m_pubdir->setEnabled(false);
    if (VeskAccountConnection *connection = onlineConnection()) {
        m_pubdirData.clear();
        m_protocol->removeAccountPubdirInfo(connection);
    }
}

void VeskEditAccountDialog::changeAvatar(const QString &path)
{
    if (VeskAccountConnection *connection = VeskAccountManager::getInstance()->loadAccount(m_id, m_protocolName))
        connection->setAvatar(path);
}

void VeskEditAccountDialog::saveSettings()
{
    VeskAccountManager *manager = VeskAccountManager::getInstance();
    VeskAccountConnection *connection = manager->loadAccount(m_id, m_protocolName);
    if (!connection)
        return;

    // Directory changes are sent only when the account is enabled and logged in and the fields
    // differ from the last reply. The widget stays disabled until the next reply arrives through
    // customEvent.
    if (m_pubdir && manager->accountEnabled(m_id, m_protocolName)) {
        const QList<VeskField> fields = m_pubdir->getFields();
        if (connection->isLoggedIn() && fields != m_pubdirData) {
            m_pubdirData = fields;
            m_pubdir->setEnabled(false);
            m_protocol->updateAccountPubdirInfo(connection, fields);
        }
    }

    connection->setDefaultPresence(m_protocol->createPresenceWithId(m_presence->currentData(Qt::UserRole).toString(),
                                                                    m_description->toPlainText()));
    // Only a fully checked box counts here.
    connection->setRestoreLastPresence(m_rememberPresence->checkState() == Qt::Checked);
    connection->setRestoreLastDescription(m_rememberDescription->checkState() == Qt::Checked);
    connection->setRememberPassword(m_rememberPassword->checkState() == Qt::Checked);

    // When the password changes, it is written first and, for an enabled account, the default
    // presence is set again. Everything after this depends on the account surviving that.
    if (m_password->text() != connection->getPassword()) {
        connection->setPassword(m_password->text());
        if (connection->isEnabled()) {
            connection->setPresence(connection->getDefaultPresence());
            // The protocol's own announcement, made on its behalf.
            if (VeskPluginManagerPrivate *plugins = VeskPluginManagerPrivate::instance)
                plugins->signalEmit(m_protocol->getPluginId(), QStringLiteral("account_presence_changed"),
                                    {VeskArg(connection)});
        }
        // The login and the announcement reach other code, which may have let the account go.
        if (manager->getAccount(m_id, m_protocolName) != connection)
            return;
    }
    connection->setAlias(m_alias->text());
    if (m_settings)
        connection->setAccountSettings(m_settings->getFields());
    // The tab row is refreshed last, once the alias and settings are written.
    VeskAccountsTab::getInstance()->updateAccount(connection);
}

void VeskEditAccountDialog::saveAndClose()
{
    // saveSettings may return early; the dialog still closes.
    saveSettings();
    if (m_dialog)
        m_dialog->accept();
}

void VeskEditAccountDialog::reject()
{
    if (m_dialog)
        m_dialog->reject();
}

void VeskEditAccountDialog::finished(int)
{
    deleteLater();
}
