/*
 * Builds and runs the add and edit contact dialogs. A form is loaded from the theme or the
 * built-in resources and checked for its named parts, and its widgets are bound to slots that
 * enable Save and route Return to save. Adding goes through addBuddyImpl, which puts the contact
 * in the roster, tells the account, saves the roster, may ask for authorization and exports tags;
 * editing may first re-add under a new id, then writes nick, group, tags and extra fields. Two
 * statics are shared by all dialogs: dialogs maps each edited contact to its window, and opened
 * blocks a second plain add dialog. Calls that may reach outside receivers run inside vesk_callOut
 * or are followed by a VeskLifeWatch check before the account or dialog is used again.
 */
#include "veskbuddydialog.h"

#include "veskaccountconnection.h"
#include "veskaccountmanager.h"
#include "veskactionguard.h"
#include "veskavatarquicksetwidget.h"
#include "veskbuddygroup.h"
#include "veskbuddymeta.h"
#include "veskbuddytemporary.h"
#include "veskcallout.h"
#include "veskconstrange.h"
#include "veskfield.h"
#include "veskfieldwidget.h"
#include "veskformat.h"
#include "veskmessagebox.h"
#include "veskprotocol.h"
#include "veskroster.h"
#include "vesksettingsmanager.h"
#include "vesksettingsmanager_p.h"
#include "vesksubscriptiontype.h"
#include "veskuiloader.h"

#include <QComboBox>
#include <QCompleter>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPushButton>
#include <QRegExpValidator>
#include <QRegularExpression>
#include <QVBoxLayout>

Q_LOGGING_CATEGORY(lcVeskBuddyDialog, "vesk.gui.buddydialog")

QHash<VeskBuddy, VeskBuddyDialog *> VeskBuddyDialog::dialogs;
// True while the dialog opened by addBuddyDialog is open; cleared by closed() or by the destructor
// of the dialog still marked single.
bool VeskBuddyDialog::opened = false;

namespace {

QString translated(const char *text, const char *comment)
{
    // Every string goes through the shared "translation" context, with the comment as the
    // translator's disambiguation.
    return QCoreApplication::translate("translation", text, comment);
}

bool isLive(VeskAccountConnection *account)
{
    // An account counts as live only while the account manager still lists the pointer, so a stale
    // pointer is compared here but not dereferenced.
    return account && VeskAccountManager::getInstance()->getAccounts().contains(account);
}

VeskAccountConnection *accountOf(const QVariant &data)
{
    // Account box items hold the raw account pointer as void*; the cast is unchecked, so the
    // dialog passes the result through isLive before using it.
    return static_cast<VeskAccountConnection *>(data.value<void *>());
}

// The tags as typed: blanks go, empty parts between commas stay tags.
QStringList tagList(QString text)
{
    // Example: " a, b,,c" gives "a", "b", "", "c"; an empty text gives one empty tag.
    return text.remove(QRegularExpression(QStringLiteral("\\s"))).split(QLatin1Char(','), Qt::KeepEmptyParts);
}

bool autoRequestAuthorization()
{
    // The result is unused; the call comes before the private instance pointer is read, and that
    // pointer may still be null.
    VeskSettingsManager::getInstance();
    VeskSettingsManagerPrivate *settings = VeskSettingsManagerPrivate::settingsMgrPrivInstance;
    const VeskField field = VeskField::checkBox(QString(), QStringLiteral("auto_request_authorization"), true);
    // Without a private settings instance the field's own default, checked, decides.
    return settings ? settings->readGlobalSetting(field).isChecked() : field.isChecked();
}

void exportToLoggedInAccounts(bool tags, bool extraInfo)
{
    // Each export may call out and take accounts away: every one is watched.
    QList<QPair<VeskAccountConnection *, VeskLifeWatch>> accounts;
    // The list is built, with a watch per account, before any export runs, so an account removed
    // during the loop cannot disturb the iteration.
    for (VeskAccountConnection *account : vesk_constRange(VeskAccountManager::getInstance()->getLoggedInAccounts()))
        accounts << qMakePair(account, vesk_watch(account));
    for (const auto &entry : qAsConst(accounts)) {
        VeskAccountConnection *account = entry.first;
        // Each export checks again that the account lives and still has a protocol, since the
        // previous export may have removed it.
        if (tags && entry.second.isAlive() && account->getProtocol())
            account->getProtocol()->exportAdditionalContactsInfo(VeskProtocol::ContactTags, account);
        if (extraInfo && entry.second.isAlive() && account->getProtocol())
            account->getProtocol()->exportAdditionalContactsInfo(VeskProtocol::ContactsExtraInfo, account);
    }
}

QList<VeskUILoader::Part> commonParts()
{
    // Parts both forms must hold, by object name and required class.
    return {
        {"BuddyDialog_IdEdit", &QLineEdit::staticMetaObject},
        {"BuddyDialog_NickEdit", &QLineEdit::staticMetaObject},
        {"BuddyDialog_Group", &QComboBox::staticMetaObject},
        {"BuddyDialog_Tags", &QLineEdit::staticMetaObject},
        {"BuddyDialog_OtherFrame", &QWidget::staticMetaObject},
        {"BuddyDialog_ButtonBox", &QDialogButtonBox::staticMetaObject},
    };
}

QList<VeskUILoader::Part> formParts(const QString &formName)
{
    QList<VeskUILoader::Part> parts = commonParts();
    // The AddBuddy form adds the account chooser; any other name, such as EditBuddy, adds the
    // account label and the place for the avatar.
    if (formName == QLatin1String("AddBuddy")) {
        parts << VeskUILoader::Part {"BuddyDialog_AddFrame_Acc", &QComboBox::staticMetaObject};
    } else {
        parts << VeskUILoader::Part {"BuddyDialog_Account", &QLabel::staticMetaObject}
              << VeskUILoader::Part {"BuddyDialog_AvatarPlacement", &QWidget::staticMetaObject};
    }
    return parts;
}

QString buttonsCheck(QWidget *form)
{
    auto *buttons = form->findChild<QDialogButtonBox *>(QStringLiteral("BuddyDialog_ButtonBox"));
    // Passes, with an empty string, only when both Save and Cancel exist; otherwise the returned
    // text is what missingParts reports.
    if (buttons->button(QDialogButtonBox::Save) && buttons->button(QDialogButtonBox::Cancel))
        return QString();
    return QStringLiteral("the buttons Save and Cancel in BuddyDialog_ButtonBox");
}

// The form inside the host, from the theme when it holds every part the dialog needs, else
// the built-in one; null when neither does.
QWidget *loadFormInto(const QString &name, QWidget *host)
{
    const QList<VeskUILoader::Part> parts = formParts(name);
    VeskUILoader *loader = VeskUILoader::getInstance();
    // The empty directory asks for the theme's copy; the second load names the built-in resources.
    QWidget *form = loader->loadUI(name, host, QString());
    QStringList missing = VeskUILoader::missingParts(form, QWidget::staticMetaObject, parts, buttonsCheck);
    if (missing.isEmpty())
        return form;
    qCWarning(lcVeskBuddyDialog) << "the form" << name << "lacks" << missing.join(QStringLiteral(", "))
                                 << "; the built-in form is used";
    // The rejected form and the layout left on the host both go before the second load, so the
    // host can take a fresh layout.
    delete form;
    delete host->layout();
    form = loader->loadUI(name, host, QStringLiteral(":/windows/ui"));
    missing = VeskUILoader::missingParts(form, QWidget::staticMetaObject, parts, buttonsCheck);
    if (missing.isEmpty())
        return form;
    qCWarning(lcVeskBuddyDialog) << "the built-in form" << name << "lacks" << missing.join(QStringLiteral(", "));
    return nullptr;
}

} // namespace

VeskBuddyDialog::VeskBuddyDialog(QWidget *parent)
    : QDialog(parent)
{
    // Each dialog deletes itself when closed and stays non-modal, so several can be open side by
    // side.
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
}

VeskBuddyDialog::~VeskBuddyDialog()
{
    // A dialog deleted with its parent never finishes: its entries go here.
    for (auto it = dialogs.begin(); it != dialogs.end();) {
        if (it.value() == this)
            it = dialogs.erase(it);
        else
            ++it;
    }
    // Only the single add dialog resets opened here; closed() clears m_single first, so a dialog
    // destroyed after a newer one opened does not reset the newer one's flag.
    if (m_single)
        opened = false;
}

VeskBuddyDialog *VeskBuddyDialog::create(QWidget *parent)
{
    return new VeskBuddyDialog(parent);
}

VeskBuddyDialog *VeskBuddyDialog::createAddDialog(QWidget *parent, VeskAccountConnection *account, bool single)
{
    VeskBuddyDialog *dialog = create(parent);
    dialog->m_single = single;
    dialog->m_account = account;
    // A failed setup means no usable form; the half-built dialog is deleted at once rather than
    // shown.
    if (!dialog->setupAddBuddyDialog()) {
        delete dialog;
        return nullptr;
    }
    return dialog;
}

void VeskBuddyDialog::addBuddyDialog(QWidget *parent)
{
    if (opened)
        return;
    opened = true;
    VeskBuddyDialog *dialog = createAddDialog(parent, nullptr, true);
    if (!dialog)
        return;
    dialog->setWindowTitle(translated("Add buddy", "add buddy dialog title"));
    // Only this dialog's finished signal clears opened; dialogs from the other entry points never
    // touch it.
    connect(dialog, &QDialog::finished, dialog, &VeskBuddyDialog::closed);
    dialog->show();
}

void VeskBuddyDialog::addBuddyWithIdAndAcc(const QString &id, VeskAccountConnection *account, QWidget *parent)
{
    VeskBuddyDialog *dialog = createAddDialog(parent, account);
    if (!dialog)
        return;
    dialog->setWindowTitle(translated("Add buddy", "add buddy dialog title"));
    dialog->m_idEdit->setText(id);
    // The preset id cannot be changed, so only the group, nick and tags are the user's to set.
    dialog->m_idEdit->setReadOnly(true);
    dialog->updateSaveButton();
    dialog->show();
}

void VeskBuddyDialog::addTemporaryBuddy(const VeskBuddyTemporary &temporary, QWidget *parent)
{
    VeskBuddyDialog *dialog = createAddDialog(parent, temporary.getAccount());
    if (!dialog)
        return;
    dialog->m_idEdit->setText(temporary.getId());
    dialog->m_idEdit->setReadOnly(true);
    dialog->fillGroups();
    // This dialog also re-checks Save whenever a group name is typed.
    connect(dialog->m_groupBox, &QComboBox::editTextChanged, dialog, &VeskBuddyDialog::groupTextChangedForTemporary);
    dialog->groupTextChangedForTemporary(dialog->m_groupBox->currentText());
    dialog->show();
}

void VeskBuddyDialog::editBuddyDialog(const VeskBuddyContact &contact, QWidget *parent)
{
    // An open dialog for the same contact is restored from minimized and brought forward instead
    // of opening another.
    if (VeskBuddyDialog *open = dialogs.value(contact)) {
        open->setWindowState(open->windowState() & ~Qt::WindowMinimized);
        open->show();
        open->raise();
        open->activateWindow();
        return;
    }
    // Without its account the contact cannot be edited: its protocol is gone.
    if (!contact.isValid() || !isLive(contact.getAccount()))
        return;
    VeskBuddyDialog *dialog = create(parent);
    if (!dialog->setupEditDialog(contact)) {
        delete dialog;
        return;
    }
    // m_account is set only after setup, which reads the account from the contact directly.
    dialog->m_account = contact.getAccount();
    // The form holds the protocol's fields, and its library may go with the account.
    auto *guard = new VeskActionGuard(VeskPluginAction(), dialog->m_account, dialog);
    // Closed and gone at once, with the account.
    connect(guard, &VeskActionGuard::gone, dialog, [dialog] {
        dialog->reject();
        delete dialog;
    });
    dialogs.insert(contact, dialog);
    connect(dialog, &QDialog::finished, dialog, &VeskBuddyDialog::dialogClosed);
    dialog->show();
}

bool VeskBuddyDialog::setupGui(const QString &formName)
{
    // loadFormInto has checked every part by name and class, so the lookups below are not null.
    m_form = loadFormInto(formName, this);
    if (!m_form)
        return false;
    m_groupBox = m_form->findChild<QComboBox *>(QStringLiteral("BuddyDialog_Group"));
    m_nickEdit = m_form->findChild<QLineEdit *>(QStringLiteral("BuddyDialog_NickEdit"));
    m_tagsEdit = m_form->findChild<QLineEdit *>(QStringLiteral("BuddyDialog_Tags"));
    m_idEdit = m_form->findChild<QLineEdit *>(QStringLiteral("BuddyDialog_IdEdit"));
    m_otherFrame = m_form->findChild<QWidget *>(QStringLiteral("BuddyDialog_OtherFrame"));
    // Editable so a new group name can be typed, not just one from the roster.
    m_groupBox->setEditable(true);

    // The form's title becomes the window's; the entry points may set their own afterwards.
    setWindowTitle(m_form->windowTitle());
    // A theme may have laid the frame out already: the form then goes inside that layout.
    if (QLayout *existing = m_otherFrame->layout()) {
        auto *holder = new QWidget(m_otherFrame);
        existing->addWidget(holder);
        m_otherLayout = new QVBoxLayout(holder);
    } else {
        m_otherLayout = new QVBoxLayout(m_otherFrame);
    }
    m_idEdit->setFocus();

    auto *buttons = m_form->findChild<QDialogButtonBox *>(QStringLiteral("BuddyDialog_ButtonBox"));
    // Save exists because buttonsCheck required it.
    m_saveButton = buttons->button(QDialogButtonBox::Save);
    // Return saves from every field; the combo boxes are watched in eventFilter.
    for (QLineEdit *field : {m_idEdit, m_nickEdit, m_tagsEdit})
        connect(field, &QLineEdit::returnPressed, this, &VeskBuddyDialog::save);
    m_groupBox->installEventFilter(this);
    return true;
}

void VeskBuddyDialog::save()
{
    // Dispatches by mode for Return from any field; the button box calls addBuddy or editBuddy
    // directly.
    if (m_mode == EditMode)
        editBuddy();
    else
        addBuddy();
}

bool VeskBuddyDialog::setupAddBuddyDialog()
{
    m_mode = AddMode;
    if (!setupGui(QStringLiteral("AddBuddy")))
        return false;
    // The extra-information frame has no use when adding, so it is hidden.
    m_otherFrame->hide();
    m_accountBox = m_form->findChild<QComboBox *>(QStringLiteral("BuddyDialog_AddFrame_Acc"));
    // Filtered so that Return in the account chooser saves.
    m_accountBox->installEventFilter(this);

    auto *buttons = m_form->findChild<QDialogButtonBox *>(QStringLiteral("BuddyDialog_ButtonBox"));
    // Save starts off; updateSaveButton at the end decides.
    m_saveButton->setEnabled(false);
    connect(buttons, &QDialogButtonBox::accepted, this, &VeskBuddyDialog::addBuddy);
    connect(buttons, &QDialogButtonBox::rejected, this, &VeskBuddyDialog::reject);

    connect(m_idEdit, &QLineEdit::textChanged, this, &VeskBuddyDialog::textChanged);
    connect(m_groupBox, &QComboBox::editTextChanged, this, &VeskBuddyDialog::groupTextChanged);

    fillGroups();

    m_accountBox->clear();
    const QList<VeskAccountConnection *> accounts = VeskAccountManager::getInstance()->getAccounts();
    for (VeskAccountConnection *account : accounts) {
        VeskProtocol *protocol = account->getProtocol();
        // Every account is listed, logged in or not, with its protocol's icon and its pointer as
        // item data; an account without a protocol gets an empty icon.
        m_accountBox->addItem(QIcon(protocol ? protocol->icon(0) : QString()), account->getAlias(),
                              QVariant::fromValue<void *>(account));
    }
    // Connected after filling, so the first addItem, which makes index 0 current, does not run
    // accountChanged.
    connect(m_accountBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &VeskBuddyDialog::accountChanged);

    // A preset account that is gone by now counts as none.
    if (!isLive(m_account))
        m_account = nullptr;
    if (!m_account)
        m_account = VeskAccountManager::getInstance()->getMainAccount();
    if (m_account) {
        // The account itself first: two accounts may share an alias.
        int index = m_accountBox->findData(QVariant::fromValue<void *>(m_account));
        if (index < 0)
            index = m_accountBox->findText(m_account->getAlias(), Qt::MatchExactly | Qt::MatchCaseSensitive);
        // qMax turns a miss (-1) into the first item; choosing an index other than the current one
        // also runs accountChanged, which sets m_account from that item.
        m_accountBox->setCurrentIndex(qMax(index, 0));
        setValidator(m_account);
    } else {
        // No account at all: the first item, if any, becomes the account; with an empty box the
        // data is invalid and m_account ends null.
        accountChanged(0);
    }
    updateSaveButton();
    return true;
}

bool VeskBuddyDialog::setupEditDialog(const VeskBuddyContact &contact)
{
    m_mode = EditMode;
    if (!setupGui(QStringLiteral("EditBuddy")))
        return false;
    // editBuddyDialog has already checked that this account is live.
    VeskAccountConnection *account = contact.getAccount();
    VeskProtocol *protocol = account->getProtocol();
    // The id and uid pass through singleLineText before going into the title.
    setWindowTitle(translated("Editing %1 on account %2 (%3)",
                              "%1 = contact id, %2 = account id, %3 = protocol name, contact editing window title")
                       .arg(singleLineText(contact.getId()), singleLineText(account->getUid()),
                            protocol ? protocol->name() : QString()));

    m_contact = contact;
    m_idEdit->setText(contact.getId());
    // An empty display name shows the id as the nick.
    m_nickEdit->setText(contact.getDisplay().isEmpty() ? contact.getId() : contact.getDisplay());
    // Joined with bare commas, the form tagList splits again on save.
    m_tagsEdit->setText(contact.getTags().join(QLatin1Char(',')));
    auto *accountLabel = m_form->findChild<QLabel *>(QStringLiteral("BuddyDialog_Account"));
    // Plain text, since the alias is user text.
    accountLabel->setTextFormat(Qt::PlainText);
    accountLabel->setText(account->getAlias());

    setValidator(account);

    // Without a protocol the field widget gets an empty field list.
    m_extraInfo = new VeskFieldWidget(protocol ? protocol->getBuddyExtraInfo() : QList<VeskField>(), m_otherFrame,
                                      VeskFieldWidget::Vertical);
    m_extraInfo->fillWithFields(contact.getExtraInfo());
    m_otherLayout->addWidget(m_extraInfo);
    // Filtered so that Return inside the extra fields saves.
    m_extraInfo->installEventFilter(this);

    m_avatar = new VeskAvatarQuickSetWidget(m_form);
    m_avatar->setPopupWidgetAlign(VeskHoverLabel::PopupAlignLeft);
    m_avatar->setPopupWidgetVerticalAlign(VeskHoverLabel::PopupBelow);
    m_avatar->setFixedSize(96, 96);
    VeskUILoader::insertWidget(m_form->findChild<QWidget *>(QStringLiteral("BuddyDialog_AvatarPlacement")), m_avatar);
    m_avatar->setImage(contact.getAvatarPath());
    // A picked picture is stored at once as the contact's local avatar, without waiting for Save.
    connect(m_avatar, &VeskAvatarQuickSetWidget::imageSelected, this, &VeskBuddyDialog::changeAvatar);

    auto *buttons = m_form->findChild<QDialogButtonBox *>(QStringLiteral("BuddyDialog_ButtonBox"));
    connect(buttons, &QDialogButtonBox::accepted, this, &VeskBuddyDialog::editBuddy);
    connect(buttons, &QDialogButtonBox::rejected, this, &VeskBuddyDialog::reject);
    connect(m_idEdit, &QLineEdit::textChanged, this, &VeskBuddyDialog::textChanged);

    fillGroups();
    updateSaveButton();
    return true;
}

void VeskBuddyDialog::fillGroups()
{
    // Lists the roster's groups except the temporary-contacts group, and for a contact still in
    // the roster selects its current group.
    QStringList names = VeskRoster::getInstance()->getGroupsNames();
    names.removeAll(translated("Temporary contacts", "group name for temporary contacts (not added by user)"));
    m_groupBox->clear();
    m_groupBox->addItems(names);

    // The contact must still be the one the roster holds for its id and account; otherwise the
    // edit text keeps what the cleared box shows.
    if (m_contact.isValid()
        && VeskRoster::getInstance()->getContactById(m_contact.getId(), m_contact.getAccount()) == m_contact) {
        const VeskBuddy parent = m_contact.getParent();
        QString group;
        // A contact inside a meta contact shows the meta contact's group; any other parent leaves
        // the text empty.
        if (parent.getType() == VeskBuddy::Group)
            group = VeskBuddyGroup(parent).getDisplay();
        else if (parent.getType() == VeskBuddy::Meta)
            group = VeskBuddyMeta(parent).getGroup().getDisplay();
        m_groupBox->setEditText(group);
    }

    // The new completer is set before the old one is deleted, so the box never refers to a deleted
    // completer.
    QCompleter *previous = m_completer;
    m_completer = new QCompleter(names, this);
    m_completer->setCaseSensitivity(Qt::CaseInsensitive);
    m_groupBox->setCompleter(m_completer);
    delete previous;
}

void VeskBuddyDialog::setValidator(VeskAccountConnection *account)
{
    // Replaces the id validator with one built from the protocol's id mask; a null or gone account
    // keeps the current one.
    if (!account || !isLive(account))
        return;
    const QValidator *previous = m_idEdit->validator();
    m_idEdit->setValidator(nullptr);
    // Only a validator the dialog created is deleted; one set elsewhere is just detached.
    if (previous && previous->parent() == this)
        delete previous;
    VeskProtocol *protocol = account->getProtocol();
    const QString mask = protocol ? protocol->validIdMask() : QString();
    // With an empty mask no validator is set and any id is accepted.
    if (!mask.isEmpty())
        m_idEdit->setValidator(new QRegExpValidator(QRegExp(mask, Qt::CaseSensitive, QRegExp::RegExp), this));
}

VeskAccountConnection *VeskBuddyDialog::liveAccount() const
{
    return isLive(m_account) ? m_account : nullptr;
}

bool VeskBuddyDialog::canSave() const
{
    if (m_done || m_idEdit->text().isEmpty())
        return false;
    // Edit mode does not look at the account here; editBuddy checks it before writing.
    return m_mode == EditMode || liveAccount();
}

void VeskBuddyDialog::updateSaveButton()
{
    if (m_saveButton)
        m_saveButton->setEnabled(canSave());
}

void VeskBuddyDialog::accountChanged(int index)
{
    // Index -1, as after the box is cleared, gives invalid data and so a null account.
    m_account = accountOf(m_accountBox->itemData(index));
    setValidator(m_account);
    updateSaveButton();
}

void VeskBuddyDialog::textChanged(const QString &)
{
    updateSaveButton();
}

void VeskBuddyDialog::groupTextChangedForTemporary(const QString &text)
{
    // A group never enables Save on its own: an empty id would add the protocol's form of
    // nothing.
    if (!text.isEmpty())
        updateSaveButton();
}

void VeskBuddyDialog::groupTextChanged(const QString &) { }

void VeskBuddyDialog::changeAvatar(const QString &path)
{
    // An empty path clears the local avatar, and the quick-set widget then shows the server's
    // avatar again.
    VeskRoster::getInstance()->updateContactLocalAvatar(m_contact, path);
    if (path.isEmpty() && m_avatar)
        m_avatar->setImage(m_contact.getServerAvatarPath());
}

// Returns the created contact, or an invalid one when there is no live account or protocol or the
// id is already in the roster. A valid result may still have skipped the later steps because the
// account went away.
VeskBuddyContact VeskBuddyDialog::addBuddyImpl()
{
    const QString group = m_groupBox->currentText();
    VeskAccountConnection *account = liveAccount();
    if (!account || !account->getProtocol())
        return VeskBuddyContact();
    VeskProtocol *protocol = account->getProtocol();
    // The typed id passes through the protocol's toFullId, and that result serves both the lookup
    // and the new contact.
    const QString id = protocol->toFullId(m_idEdit->text());
    QString nick = m_nickEdit->text();
    const QString tagsText = m_tagsEdit->text();
    if (nick.isEmpty())
        nick = id;

    VeskRoster *roster = VeskRoster::getInstance();
    const VeskBuddyContact existing(roster->getContactById(id, account));
    if (existing.isValid()) {
        // Both values are the user's and a peer's text, and the box shows rich text.
        VeskMessageBox::warning(translated("Error", "message box title"),
                                translated("User already exists: %1(%2)", "buddy dialog")
                                    .arg(existing.getDisplay().toHtmlEscaped(), id.toHtmlEscaped()),
                                QMessageBox::Ok, QMessageBox::Ok);
        return VeskBuddyContact();
    }

    // From here on every call may reach receivers that take the account away.
    const VeskLifeWatch accountAlive = vesk_watch(account);
    // The contact enters the roster unavailable.
    const VeskPresence offline = protocol->createPresenceWithFlag(VeskPresence::Unavailable, QString());
    const VeskBuddyContact contact = roster->addContact(account, id, nick, offline, group, QString(),
                                                        VeskSubscriptionType(QString(), QString(), 0, QString()));
    // An invalid contact or a gone account ends here; the contact is returned as it is, and
    // addBuddy closes the dialog when it is valid.
    if (!contact.isValid() || !accountAlive.isAlive())
        return contact;
    // If vesk_callOut reports false, the roster save, authorization, tags and export are all
    // skipped.
    if (!vesk_callOut(account, [&] { account->addContact(contact); }))
        return contact;
    roster->saveRoster(account);
    // Authorization is asked only when the setting is on and the account and its protocol outlived
    // addContact.
    if (autoRequestAuthorization() && accountAlive.isAlive() && account->getProtocol())
        account->getProtocol()->requestAuthorization(contact);
    // Tags are set once the contact exists, then exported to every logged-in account.
    roster->updateContact(contact, nick, group, QString(), QList<VeskField>(), tagList(tagsText));
    exportToLoggedInAccounts(true, false);
    return contact;
}

void VeskBuddyDialog::finishSaving()
{
    // m_done turns Save off for good, so a Return event already queued saves nothing; accept then
    // closes the dialog, which deletes it.
    m_done = true;
    updateSaveButton();
    accept();
}

void VeskBuddyDialog::addBuddy()
{
    if (m_mode != AddMode || !canSave())
        return;
    VeskBuddyContact contact;
    // A false result from vesk_callOut ends the method without touching any member.
    if (!vesk_callOut(this, [&] { contact = addBuddyImpl(); }))
        return;
    // After "User already exists" the dialog stays with what was typed.
    if (contact.isValid())
        finishSaving();
}

// A changed id adds a new contact under it and moves the old one's attributes and avatars to it
// before removing the old one; then nick, group, tags and extra fields are written to the current
// contact.
void VeskBuddyDialog::editBuddy()
{
    if (m_mode != EditMode || !canSave())
        return;
    VeskAccountConnection *account = liveAccount();
    if (!account || !account->getProtocol())
        return;
    VeskRoster *roster = VeskRoster::getInstance();
    const QString newId = account->getProtocol()->toFullId(m_idEdit->text());
    const QString tagsText = m_tagsEdit->text();
    const QString nickText = m_nickEdit->text();
    const QString groupText = m_groupBox->currentText();
    // All values are read before anything runs through vesk_callOut, so the writes below use what
    // was on screen at Save.
    const QList<VeskField> fields = m_extraInfo->getFields();

    if (newId != m_contact.getId()) {
        VeskBuddyContact added;
        if (!vesk_callOut(this, [&] { added = addBuddyImpl(); }))
            return;
        // If adding fails, as when the new id is already in the roster, the old contact stays and
        // is updated below.
        if (added.isValid()) {
            const VeskBuddyContact old = m_contact;
            const QString localAvatar = old.getLocalAvatarPath();
            const QString avatar = old.getAvatarPath();
            const QHash<QString, VeskArg> attribs = old.getAttribs();
            // m_contact moves to the new contact before the old one is removed.
            m_contact = added;
            const bool stayed = vesk_callOut(this, [&] {
                roster->removeContact(old);
                for (auto it = attribs.constBegin(); it != attribs.constEnd(); ++it)
                    roster->updateContactAttrib(added, it.key(), it.value());
                roster->updateContactAvatar(added, avatar);
                roster->updateContactLocalAvatar(added, localAvatar);
            });
            if (!stayed)
                return;
        }
    }

    const VeskBuddyContact contact = m_contact;
    // An empty nick falls back to the current contact's id.
    const QString nick = nickText.isEmpty() ? contact.getId() : nickText;
    const VeskBuddy parent = contact.getParent();
    // Only a contact directly in a group moves; one inside a meta contact stays there.
    QString group;
    // Example: a contact in group Friends with Work typed gets group Work; with Friends typed
    // again, group stays the empty string.
    if (parent.getType() == VeskBuddy::Group && parent.getDisplay() != groupText)
        group = groupText;
    const QStringList tags = tagList(tagsText);
    // Only changed tags or extra fields are exported, each kind on its own.
    const bool tagsChanged = tags != contact.getTags();
    const bool extraChanged = fields != contact.getExtraInfo();

    const VeskLifeWatch accountAlive = vesk_watch(account);
    const bool stayed = vesk_callOut(this, [&] {
        roster->updateContact(contact, nick, group, QString(), fields, tags);
        if (accountAlive.isAlive())
            roster->saveRoster(account);
        if (tagsChanged || extraChanged)
            exportToLoggedInAccounts(tagsChanged, extraChanged);
    });
    if (stayed)
        finishSaving();
}

void VeskBuddyDialog::reject()
{
    QDialog::reject();
}

void VeskBuddyDialog::closed(int)
{
    // Lets the next plain add dialog open, and clears m_single so the destructor does not reset
    // opened a second time.
    opened = false;
    m_single = false;
}

void VeskBuddyDialog::dialogClosed(int)
{
    // Removes this dialog's entry once it finishes, so a later edit of the contact opens a new
    // dialog.
    for (auto it = dialogs.begin(); it != dialogs.end();) {
        if (it.value() == this)
            it = dialogs.erase(it);
        else
            ++it;
    }
}

void VeskBuddyDialog::keyPressEvent(QKeyEvent *event)
{
    // Return saves from the fields that ask for it; passed on, it would reach the default
    // button and save a second time.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool VeskBuddyDialog::eventFilter(QObject *watched, QEvent *event)
{
    // Return in a combo box or the extra fields is caught here, before the widget or the dialog
    // can act on it, and saves through the mode's method.
    const bool field = watched == m_groupBox || watched == m_accountBox || watched == m_extraInfo;
    if (event->type() == QEvent::KeyPress && field) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            save();
            return true;
        }
    }
    // Every other event, and every other watched object, goes on to QDialog.
    return QDialog::eventFilter(watched, event);
}
