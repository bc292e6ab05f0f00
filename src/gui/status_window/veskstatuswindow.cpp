/*
 * Runs the presence dialog, where the user picks a presence and a description and applies them to
 * one account, to all accounts alike, or per account. Per account, the choice can cover presence,
 * description or both. show, show(account) and exec each call setupGui first. setupGui loads the
 * form, reads the stored global settings, fills either the account combo or the per-account tree,
 * and connects the widgets. save applies the choice, stores the status_window settings and then
 * closes or accepts the dialog. Closing the dialog reaches cancel through the event filter, which
 * emits closed and schedules deletion. In exit mode, entered through exec, only logged-in accounts
 * are listed and the hidden presence combo selects the Unavailable presence. Account pointers are
 * checked against the account manager before use, and a QPointer to this object guards each loop
 * that calls into accounts.
 */
#include "veskstatuswindow.h"

#include "veskaccountconnection.h"
#include "veskaccountmanager.h"
#include "veskfield.h"
#include "veskformat.h"
#include "veskmodalrunner.h"
#include "veskprotocol.h"
#include "vesksettingsmanager.h"
#include "vesksettingsmanager_p.h"
#include "vesktextedit.h"
#include "veskuiloader.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateTime>
#include <QDialog>
#include <QDialogButtonBox>
#include <QEvent>
#include <QLabel>
#include <QLayout>
#include <QMessageBox>
#include <QPixmapCache>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSet>
#include <QStyleOptionViewItem>
#include <QToolButton>
#include <QTreeWidget>

namespace {

const char *const keyLastDesc = "status_window/last_desc";
const char *const keyAddDateTime = "status_window/addDateTime";
const char *const keyMore = "status_window/more";
const char *const keyIndividual = "status_window/individual";
const char *const keyAllAdvOpt = "status_window/allAdvOpt";
const char *const keyAccList = "status_window/accList";
const char *const keyAccListCheckState = "status_window/accListCheckState";
const char *const keyAccListAdvOpt = "status_window/accListAdvOpt";
const char *const keyLogoutDescription = "logout_description";
const char *const keyDescriptions = "status_window/descriptions";
const char *const keyLastDescriptions = "last_descriptions";
const char *const keyAutoAway = "auto_away_description";
const char *const keyAutoExtAway = "auto_ext_away_description";

// " [" + "hh:mm dd.MM" + "]"
const int stampLength = 14;
// How many characters of a saved description the recent-descriptions list shows before shortened
// adds "...".
const int shownDescriptionLength = 40;

// Columns of the per-account tree. AccountColumn is hidden and carries the account pointer under
// Qt::UserRole.
enum Column { CheckColumn = 0, LabelColumn = 1, DescriptionColumn = 2, OptionColumn = 3, AccountColumn = 4 };

QString translated(const char *text, const char *comment)
{
    return QCoreApplication::translate("translation", text, comment);
}

// Some styles drop a list down only as wide as its box and cut a longer row in the middle:
// the list is made as wide as its widest row needs, as the list's own delegate measures it.
void fitListToRows(QComboBox *box)
{
    QAbstractItemView *view = box->view();
    const QFontMetrics metrics(view->font());
    QStyleOptionViewItem option;
    option.initFrom(view);
    option.decorationSize = box->iconSize();
    int widest = 0;
    for (int row = 0; row < box->count(); ++row) {
        const QModelIndex index = box->model()->index(row, box->modelColumn(), box->rootModelIndex());
        // A row drawn as a menu item is measured from the size of its text.
        option.rect = QRect(QPoint(), QSize(metrics.horizontalAdvance(index.data().toString()), metrics.height()));
        widest = qMax(widest, view->itemDelegate(index)->sizeHint(option, index).width());
    }
    if (box->count() > box->maxVisibleItems())
        widest += view->verticalScrollBar()->sizeHint().width();
    view->setMinimumWidth(widest + 2 * view->frameWidth());
}

QStringList optionTexts()
{
    // The order gives the option indices that save acts on: 0 sets presence and description, 1
    // sets the presence and keeps the description, and 2 sets the description and keeps the
    // presence.
    return {translated("presence and description", "Advanced presence options"),
            translated("presence", "Advanced presence options"),
            translated("description", "Advanced presence options")};
}

VeskSettingsManagerPrivate *settings()
{
    // Called only for its side effect, before settingsMgrPrivInstance is read.
    VeskSettingsManager::getInstance();
    return VeskSettingsManagerPrivate::settingsMgrPrivInstance;
}

// A combo field with no ids. It serves as a read template and, when written, stores an empty list.
VeskField comboIds(const char *key)
{
    return VeskField::comboBox(QString(), QLatin1String(key), {}, {}, QString());
}

VeskField idList(const char *key, const QStringList &ids)
{
    return VeskField::comboBox(QString(), QLatin1String(key), ids, {}, QString());
}

QString accountKey(VeskAccountConnection *account)
{
    // Example: uid "User1" and protocol "Proto" give "user1.proto". Lowercasing makes the stored
    // key match regardless of letter case.
    return (account->getUid() + QLatin1Char('.') + account->getProtocolName()).toLower();
}

QString accountLabel(VeskAccountConnection *account)
{
    QString label = account->getAlias();
    // Example: alias "Home" and uid "123" give "Home (123)". When the alias equals the uid, the
    // uid is shown alone.
    if (label != account->getUid())
        label += QStringLiteral(" (") + account->getUid() + QLatin1Char(')');
    return label;
}

QIcon presenceIcon(const QString &iconDir, const VeskPresence &presence)
{
    const QString file = iconDir + presence.getIcon();
    QPixmap pixmap;
    // The cache is keyed by the full file path. A file that fails to load gives a null icon and is
    // not cached, so it is tried again on the next call.
    if (!QPixmapCache::find(file, &pixmap)) {
        if (!pixmap.load(file))
            return QIcon();
        QPixmapCache::insert(file, pixmap);
    }
    return QIcon(pixmap);
}

// The first `count` characters, then "..." when the text is longer.
QString shortened(const QString &text, int count)
{
    // Text exactly count characters long is kept whole, with no "...".
    if (text.size() <= count)
        return text;
    return leftWhole(text, count) + QStringLiteral("...");
}

VeskAccountConnection *accountOf(const QVariant &data)
{
    // setupGui stores the pointer as void* in the QVariant. It is cast back unchecked, so every
    // caller tests the result with isLive before using it.
    return static_cast<VeskAccountConnection *>(data.value<void *>());
}

template<typename T> T *part(QWidget *form, const char *name)
{
    return form->findChild<T *>(QLatin1String(name));
}

QList<VeskUILoader::Part> requiredParts()
{
    // Names and types the loader must find in the form. Status_AdvOptionCombo is not among them,
    // so part may return null for it, and the code tests m_advOptionCombo before every use.
    return {
        {"Status_AccountCombo", &QComboBox::staticMetaObject},
        {"Status_PresenceCombo", &QComboBox::staticMetaObject},
        {"Status_AddDateTime", &QCheckBox::staticMetaObject},
        {"Status_CharacterCount", &QLabel::staticMetaObject},
        {"Status_DescEdit", &QWidget::staticMetaObject},
        {"Status_DescAddButton", &QToolButton::staticMetaObject},
        {"Status_DescRemoveButton", &QToolButton::staticMetaObject},
        {"Status_DescListCombo", &QComboBox::staticMetaObject},
        {"Status_AdvAllAccountsRadio", &QRadioButton::staticMetaObject},
        {"Status_AdvIndividualRadio", &QRadioButton::staticMetaObject},
        {"Status_IndividualAccList", &QTreeWidget::staticMetaObject},
        {"Status_Buttons", &QDialogButtonBox::staticMetaObject},
    };
}

// Passed to the loader as an extra check. An empty result means the form passes; otherwise the
// text names what is missing.
QString buttonsCheck(QWidget *form)
{
    auto *buttons = part<QDialogButtonBox>(form, "Status_Buttons");
    if (buttons->button(QDialogButtonBox::Ok) && buttons->button(QDialogButtonBox::Cancel))
        return QString();
    return QStringLiteral("the buttons Ok and Cancel in Status_Buttons");
}

} // namespace

VeskStatusWindow::VeskStatusWindow() = default;

VeskStatusWindow::~VeskStatusWindow()
{
    // Cuts the editor's connections first, so nothing it emits while the dialog is being deleted
    // reaches this object's slots.
    if (m_descEdit)
        m_descEdit->disconnect();
    delete m_dialog;
}

void VeskStatusWindow::show()
{
    // Clears any account left from an earlier call. setupGui may still pick the only account when
    // just one is listed.
    m_singleAccount = nullptr;
    if (!setupGui(false))
        return;
    m_accountCombo->hide();
    m_dialog->show();
}

void VeskStatusWindow::show(VeskAccountConnection *account)
{
    if (!account) {
        show();
        return;
    }
    m_singleAccount = account;
    if (!setupGui(false))
        return;
    // Only one account is shown, so the per-account options behind More do not apply.
    m_moreButton->hide();
    m_dialog->show();
}

int VeskStatusWindow::exec()
{
    m_singleAccount = nullptr;
    if (!setupGui(true))
        return QDialog::Rejected;
    m_accountCombo->hide();
    // Nothing of this object is touched afterwards: an answer may have deleted it.
    return VeskModalRunner::run(m_dialog);
}

void VeskStatusWindow::hide()
{
    if (m_dialog)
        m_dialog->hide();
}

QWidget *VeskStatusWindow::getWindow() const
{
    return m_dialog;
}

bool VeskStatusWindow::eventFilter(QObject *watched, QEvent *event)
{
    // Every way of closing the window, including Cancel, ends in cancel. Returning false lets the
    // close go ahead.
    if (watched == m_dialog && event->type() == QEvent::Close)
        cancel();
    return false;
}

QDialog *VeskStatusWindow::loadForm()
{
    // The static_cast relies on the loader being given QDialog as the base type. The result is
    // null when loading fails, which setupGui checks.
    return static_cast<QDialog *>(VeskUILoader::getInstance()->loadUIWithParts(
        QStringLiteral("Status"), QDialog::staticMetaObject, requiredParts(), buttonsCheck));
}

bool VeskStatusWindow::setupGui(bool exitMode)
{
    // Kept in a member because slots that run later also branch on it.
    m_exitMode = exitMode;

    // Reads every stored dialog setting in one call; each template field gives the key and the
    // kind of value.
    const QHash<QString, VeskField> stored = settings()->readGlobalSettings({
        VeskField::checkBox(QString(), QLatin1String(keyAddDateTime), false),
        VeskField::checkBox(QString(), QLatin1String(keyMore), false),
        VeskField::checkBox(QString(), QLatin1String(keyIndividual), false),
        VeskField::spinBox(QString(), QLatin1String(keyAllAdvOpt), 2, 0, 0),
        comboIds(keyAccList),
        comboIds(keyAccListCheckState),
        comboIds(keyAccListAdvOpt),
        VeskField::textEdit(QString(), QLatin1String(keyLastDesc), QString()),
    });
    // Three lists paired by position: the account key, "1" or "0" for the check state, and the
    // option index.
    const QStringList storedKeys = stored.value(QLatin1String(keyAccList)).getComboBoxIds();
    const QStringList storedChecks = stored.value(QLatin1String(keyAccListCheckState)).getComboBoxIds();
    const QStringList storedOptions = stored.value(QLatin1String(keyAccListAdvOpt)).getComboBoxIds();

    // If loading fails, none of the widget members are set and the show methods return early.
    m_dialog = loadForm();
    if (!m_dialog)
        return false;

    m_accountCombo = part<QComboBox>(m_dialog, "Status_AccountCombo");
    m_presenceCombo = part<QComboBox>(m_dialog, "Status_PresenceCombo");
    m_addDateTime = part<QCheckBox>(m_dialog, "Status_AddDateTime");
    m_characterCount = part<QLabel>(m_dialog, "Status_CharacterCount");
    m_descAddButton = part<QToolButton>(m_dialog, "Status_DescAddButton");
    m_descRemoveButton = part<QToolButton>(m_dialog, "Status_DescRemoveButton");
    m_descListCombo = part<QComboBox>(m_dialog, "Status_DescListCombo");
    m_advAllAccountsRadio = part<QRadioButton>(m_dialog, "Status_AdvAllAccountsRadio");
    m_advIndividualRadio = part<QRadioButton>(m_dialog, "Status_AdvIndividualRadio");
    // Not required by requiredParts, so this may be null.
    m_advOptionCombo = part<QComboBox>(m_dialog, "Status_AdvOptionCombo");
    m_individualAccList = part<QTreeWidget>(m_dialog, "Status_IndividualAccList");
    auto *buttons = part<QDialogButtonBox>(m_dialog, "Status_Buttons");
    m_addDateTime->setChecked(stored.value(QLatin1String(keyAddDateTime)).isChecked());

    // The editor takes the placeholder's place, wherever the form put it.
    QWidget *placeholder = part<QWidget>(m_dialog, "Status_DescEdit");
    QWidget *holder = placeholder->parentWidget();
    m_descEdit = new VeskTextEdit(holder);
    // replaceWidget hands the old layout item to the caller, who must delete it. Without a layout,
    // the editor takes over the placeholder's geometry and size policy instead.
    QLayoutItem *replaced = holder->layout() ? holder->layout()->replaceWidget(placeholder, m_descEdit) : nullptr;
    if (replaced) {
        delete replaced;
    } else {
        m_descEdit->setGeometry(placeholder->geometry());
        m_descEdit->setSizePolicy(placeholder->sizePolicy());
    }
    delete placeholder;
    m_descEdit->setFocus();

    const bool individual = stored.value(QLatin1String(keyIndividual)).isChecked();
    m_advAllAccountsRadio->setChecked(!individual);
    m_advIndividualRadio->setChecked(individual);

    if (m_exitMode) {
        // Exit mode has no shared option. The individual radio is checked so each row is handled
        // on its own, and the radios are hidden.
        delete m_advOptionCombo;
        m_advOptionCombo = nullptr;
        m_advAllAccountsRadio->hide();
        m_advIndividualRadio->hide();
        m_advIndividualRadio->setChecked(true);
    }

    m_cancelButton = buttons->button(QDialogButtonBox::Cancel);
    m_okButton = buttons->button(QDialogButtonBox::Ok);
    m_logoutButton = buttons->addButton(translated("Logout accounts", "nc"), QDialogButtonBox::ActionRole);
    m_moreButton = buttons->addButton(translated("More", "nc"), QDialogButtonBox::ActionRole);
    m_moreButton->setCheckable(true);
    m_moreButton->setChecked(stored.value(QLatin1String(keyMore)).isChecked());

    loadDescriptions();

    // Zero means no limit has been found yet; the account loop then keeps the smallest limit of
    // any protocol.
    m_maxDescriptionLength = 0;
    VeskAccountManager *manager = VeskAccountManager::getInstance();
    m_accounts = m_exitMode ? manager->getLoggedInAccounts() : manager->getAccounts();
    // With exactly one account, the dialog works in single-account mode even when opened by show()
    // or exec.
    if (m_accounts.size() == 1)
        m_singleAccount = m_accounts.first();

    if (m_advOptionCombo) {
        m_advOptionCombo->addItems(optionTexts());
        m_advOptionCombo->setCurrentIndex(stored.value(QLatin1String(keyAllAdvOpt)).getIntValue());
    }

    const QString iconDir = VeskSettingsManager::getInstance()->getCurrentRosterThemeDir() + QStringLiteral("icons/");

    // Five columns, one for each entry of Column.
    m_individualAccList->setColumnCount(5);
    if (m_exitMode) {
        m_individualAccList->hideColumn(DescriptionColumn);
        m_individualAccList->hideColumn(OptionColumn);
    }
    m_individualAccList->hideColumn(AccountColumn);

    if (m_exitMode) {
        m_logoutButton->hide();
        m_presenceCombo->hide();
    }

    int singleIndex = -1;
    for (VeskAccountConnection *account : qAsConst(m_accounts)) {
        VeskProtocol *protocol = account->getProtocol();
        // Example: protocols with limits 70 and 255 give a combined limit of 70. In single-account
        // mode the limit comes from currentAccountChanged instead.
        if (!m_singleAccount && protocol) {
            const int limit = protocol->maxDescriptionLength();
            m_maxDescriptionLength = m_maxDescriptionLength > 0 ? qMin(m_maxDescriptionLength, limit) : limit;
        }
        const VeskPresence presence = account->getPresence();
        const QIcon icon = presenceIcon(iconDir, presence);
        const QString label = accountLabel(account);

        // In single-account mode only the account combo is filled; the tree gets no rows.
        if (m_singleAccount) {
            m_accountCombo->addItem(icon, label, QVariant::fromValue(static_cast<void *>(account)));
            if (account == m_singleAccount)
                singleIndex = m_accountCombo->count() - 1;
            continue;
        }

        bool checked = true;
        int option = 0;
        // An account with no stored entry starts checked, with option 0. Example: with storedKeys
        // holding two keys and storedChecks only "1", the second account has no check entry and
        // starts checked.
        const int at = storedKeys.indexOf(accountKey(account));
        if (at >= 0) {
            checked = at >= storedChecks.size() || storedChecks.at(at) == QLatin1String("1");
            bool number = false;
            option = at < storedOptions.size() ? storedOptions.at(at).toInt(&number) : 0;
            // A stored option that is not a number, or is outside 0..2, falls back to 0.
            if (!number || option < 0 || option > 2)
                option = 0;
        }
        auto *row = new QTreeWidgetItem(m_individualAccList);
        row->setCheckState(CheckColumn, checked ? Qt::Checked : Qt::Unchecked);
        row->setIcon(LabelColumn, icon);
        row->setText(LabelColumn, label);
        row->setText(DescriptionColumn, presence.getDescription());
        row->setData(AccountColumn, Qt::UserRole, QVariant::fromValue(static_cast<void *>(account)));
        if (!m_exitMode) {
            auto *options = new QComboBox(m_individualAccList);
            options->addItems(optionTexts());
            m_individualAccList->setItemWidget(row, OptionColumn, options);
            // Stays disabled until toggleAdvancedOptions turns on individual mode.
            options->setEnabled(false);
            options->setCurrentIndex(option);
        }
        // Filled once, while the first tree row is added; fillPresencesForAllAccounts looks at all
        // of m_accounts by itself.
        if (m_presenceCombo->count() == 0)
            fillPresencesForAllAccounts();
    }

    m_individualAccList->resizeColumnToContents(CheckColumn);
    m_individualAccList->resizeColumnToContents(LabelColumn);

    if (singleIndex >= 0) {
        m_accountCombo->setCurrentIndex(singleIndex);
        // Called directly because currentIndexChanged is not yet connected at this point.
        currentAccountChanged(singleIndex);
    }

    // With one account or none, there is nothing to choose between and no per-account view.
    if (m_accounts.size() <= 1) {
        m_moreButton->hide();
        m_accountCombo->hide();
    }

    QString description;
    if (m_singleAccount) {
        if (isLive(m_singleAccount))
            description = m_singleAccount->getPresence().getDescription();
        // In single-account mode the advanced part stays hidden.
        toggleAdvanced(false);
    } else {
        toggleAdvancedOptions(m_advAllAccountsRadio->isChecked());
        toggleAdvanced(m_moreButton->isChecked());
        QSet<QString> descriptions;
        for (VeskAccountConnection *account : qAsConst(m_accounts))
            descriptions.insert(account->getPresence().getDescription());
        // If all accounts share one description, it is prefilled. Otherwise the editor gets the
        // last description that save stored.
        description =
            descriptions.size() == 1 ? *descriptions.constBegin() : stored.value(QLatin1String(keyLastDesc)).getText();
    }

    if (m_exitMode) {
        // In exit mode, a logout description chosen in the settings, where saveDescriptionList
        // offers it, replaces the prefilled text.
        const QString logout = settings()->readGlobalSetting(comboIds(keyLogoutDescription)).getSelectedId();
        if (!logout.isEmpty())
            description = logout;
    }
    m_descEdit->setPlainText(description);

    // The connections are made only after the initial state is set, so setting it up runs none of
    // these slots.
    connect(m_moreButton, &QPushButton::clicked, this, &VeskStatusWindow::toggleAdvanced);
    connect(m_descEdit, &VeskTextEdit::textChanged, this, &VeskStatusWindow::updateCharacterCount);
    connect(m_accountCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &VeskStatusWindow::currentAccountChanged);
    connect(m_advAllAccountsRadio, &QRadioButton::toggled, this, &VeskStatusWindow::toggleAdvancedOptions);
    connect(m_descListCombo, QOverload<int>::of(&QComboBox::activated), this, &VeskStatusWindow::descriptionChoosen);
    connect(m_descRemoveButton, &QToolButton::clicked, this, &VeskStatusWindow::descriptionRemove);
    connect(m_descAddButton, &QToolButton::clicked, this, &VeskStatusWindow::descriptionAdd);
    connect(m_addDateTime, &QCheckBox::clicked, this, &VeskStatusWindow::updateCharacterCount);
    connect(m_okButton, &QPushButton::clicked, this, &VeskStatusWindow::save);
    // Cancel closes the dialog; the Close event then reaches eventFilter, which calls cancel.
    connect(m_cancelButton, &QPushButton::clicked, m_dialog, &QDialog::close);
    connect(m_logoutButton, &QPushButton::clicked, this, &VeskStatusWindow::logoutAllAccounts);

    // Sets the first character count and list selection before the dialog is sized.
    updateCharacterCount();
    m_dialog->adjustSize();
    m_dialog->installEventFilter(this);
    return true;
}

void VeskStatusWindow::fillPresencesForAllAccounts()
{
    // The presence list comes from the main account's protocol. Without one, the combo stays
    // empty.
    VeskAccountConnection *main = VeskAccountManager::getInstance()->getMainAccount();
    VeskProtocol *protocol = main ? main->getProtocol() : nullptr;
    if (!protocol)
        return;
    const QString iconDir = VeskSettingsManager::getInstance()->getCurrentRosterThemeDir() + QStringLiteral("icons/");
    const QList<VeskPresence> presences = protocol->getAllPresences();
    for (const VeskPresence &presence : presences) {
        const QString id = presence.getId();
        bool offered = true;
        bool shared = true;
        for (VeskAccountConnection *account : qAsConst(m_accounts)) {
            VeskProtocol *own = account->getProtocol();
            // An Extra presence is offered only if every account's protocol has that type. An
            // account without a protocol rules all Extra presences out.
            if (presence.getFlag() == VeskPresence::Extra && !(own && own->hasRequiredPresenceType(id)))
                offered = false;
            // A presence counts as shared only when every account has it now; a shared presence is
            // the one selected.
            if (account->getPresence().getId() != id)
                shared = false;
        }
        if (!offered)
            continue;
        m_presenceCombo->addItem(presenceIcon(iconDir, presence), presence.getDisplay(), id);
        // Exit mode selects Unavailable instead. If several presences qualify, the last one added
        // stays selected.
        const bool select = m_exitMode ? presence.getFlag() == VeskPresence::Unavailable : shared;
        if (select)
            m_presenceCombo->setCurrentIndex(m_presenceCombo->count() - 1);
    }
    fitListToRows(m_presenceCombo);
}

bool VeskStatusWindow::isLive(VeskAccountConnection *account) const
{
    // Accounts can go away while the dialog is open, so the pointer is looked up in the manager's
    // list before anything uses it.
    return account && VeskAccountManager::getInstance()->getAccounts().contains(account);
}

QList<VeskAccountConnection *> VeskStatusWindow::liveAccounts() const
{
    const QList<VeskAccountConnection *> known = VeskAccountManager::getInstance()->getAccounts();
    QList<VeskAccountConnection *> live;
    // Keeps the order of m_accounts and drops any account the manager no longer lists.
    for (VeskAccountConnection *account : m_accounts) {
        if (known.contains(account))
            live << account;
    }
    return live;
}

void VeskStatusWindow::toggleAdvanced(bool on)
{
    m_moreButton->setText(on ? translated("Less...", "hide advanced options")
                             : translated("More...", "show advanced options"));
    if (m_advOptionCombo)
        m_advOptionCombo->setVisible(on);
    if (!m_exitMode) {
        m_advAllAccountsRadio->setVisible(on);
        m_advIndividualRadio->setVisible(on);
    }
    // The per-account tree follows More in every mode, including exit mode.
    m_individualAccList->setVisible(on);
}

void VeskStatusWindow::toggleAdvancedOptions(bool allAccounts)
{
    // In all-accounts mode the shared option combo is enabled and every row's combo is disabled;
    // in individual mode it is the other way round.
    if (m_advOptionCombo)
        m_advOptionCombo->setEnabled(allAccounts);
    for (int i = 0; i < m_individualAccList->topLevelItemCount(); ++i) {
        if (QWidget *options = m_individualAccList->itemWidget(m_individualAccList->topLevelItem(i), OptionColumn))
            options->setEnabled(!allAccounts);
    }
}

void VeskStatusWindow::updateCharacterCount()
{
    // Example: a limit of 70 with the date stamp on leaves 56 characters for the text.
    const int limit = m_maxDescriptionLength - (m_addDateTime->isChecked() ? stampLength : 0);
    const QString text = m_descEdit->toPlainText();
    m_characterCount->setText(QStringLiteral("%1/%2").arg(text.size()).arg(limit));
    // The label is greyed out when the text is over the limit; saving still works and offers to
    // shorten the text.
    m_characterCount->setEnabled(text.size() <= limit);

    // Searches the full texts held as item data. Index 0 holds an empty entry, so empty text
    // matches position 0.
    int position = -1;
    for (int i = 0; i < m_descListCombo->count(); ++i) {
        if (m_descListCombo->itemData(i, Qt::UserRole).toString() == text) {
            position = i;
            break;
        }
    }
    // Add is offered for non-empty text that is not saved yet; Remove only when the text is a
    // saved entry.
    m_descAddButton->setEnabled(!text.isEmpty() && position < 1);
    m_descRemoveButton->setEnabled(position > 0);
    // Unsaved text shows the empty entry at index 0.
    m_descListCombo->setCurrentIndex(position > 0 ? position : 0);
}

void VeskStatusWindow::currentAccountChanged(int index)
{
    // When the index is -1 or the account is gone, accountOf yields nothing isLive accepts, and
    // nothing changes.
    VeskAccountConnection *account = accountOf(m_accountCombo->itemData(index));
    if (!isLive(account))
        return;
    m_singleAccount = account;
    VeskProtocol *protocol = account->getProtocol();
    if (!protocol)
        return;
    const QString iconDir = VeskSettingsManager::getInstance()->getCurrentRosterThemeDir() + QStringLiteral("icons/");
    const VeskPresence current = account->getPresence();
    // Refilled for each account with every presence of its protocol; unlike the all-accounts list,
    // Extra presences are not filtered.
    m_presenceCombo->clear();
    const QList<VeskPresence> presences = protocol->getAllPresences();
    for (const VeskPresence &presence : presences) {
        m_presenceCombo->addItem(presenceIcon(iconDir, presence), presence.getDisplay(), presence.getId());
        const bool select =
            m_exitMode ? presence.getFlag() == VeskPresence::Unavailable : presence.getId() == current.getId();
        if (select)
            m_presenceCombo->setCurrentIndex(m_presenceCombo->count() - 1);
    }
    fitListToRows(m_presenceCombo);
    // This protocol's limit replaces any combined limit.
    m_maxDescriptionLength = protocol->maxDescriptionLength();
    m_descEdit->setPlainText(current.getDescription());
    updateCharacterCount();
}

void VeskStatusWindow::save()
{
    QString description = m_descEdit->toPlainText();
    // The presence id is the item data added with each entry.
    const QString presenceId = m_presenceCombo->currentData().toString();
    int limit = m_maxDescriptionLength;
    QString stamp;
    if (m_addDateTime->isChecked()) {
        limit -= stampLength;
        // " [" plus the 11 characters of "hh:mm dd.MM" plus "]" make the 14 of stampLength.
        stamp = QStringLiteral(" [") + QDateTime::currentDateTime().toString(QStringLiteral("hh:mm dd.MM"))
            + QLatin1Char(']');
    }

    // Example: with a limit of 56 and a 60-character text, the question offers to chop the last 4
    // characters.
    if (description.size() > limit) {
        QMessageBox box(QMessageBox::Question, translated("Description to long", "nc"),
                        translated("Entered description is to long. Do you want to automaticly chop last %1 characters",
                                   "status window")
                            .arg(description.size() - limit),
                        QMessageBox::Yes | QMessageBox::No, m_dialog);
        box.setTextFormat(Qt::PlainText);
        box.button(QMessageBox::Yes)->setText(translated("Yes", "nc"));
        box.button(QMessageBox::No)->setText(translated("No", "nc"));
        box.setEscapeButton(QMessageBox::No);
        // The modal run can process events that delete this window, so the QPointer is checked
        // before anything else is touched.
        const QPointer<VeskStatusWindow> alive(this);
        VeskModalRunner::run(&box);
        if (!alive || box.clickedButton() != box.button(QMessageBox::Yes))
            return;
        // Below room for "..." the text is only cut.
        description =
            limit >= 3 ? leftWhole(description, limit - 3) + QStringLiteral("...") : leftWhole(description, limit);
    }

    // Stored without the stamp, so reopening the dialog does not prefill an old time.
    settings()->writeGlobalSetting(VeskField::textEdit(QString(), QLatin1String(keyLastDesc), description));
    description += stamp;

    // Only the chosen account is changed, and the advanced settings are left as they were.
    if (m_singleAccount) {
        if (isLive(m_singleAccount))
            m_singleAccount->setPresence(presenceId, description);
    } else if (m_moreButton->isChecked()) {
        const bool allAccounts = m_advAllAccountsRadio->isChecked();
        const int allOption = m_advOptionCombo ? m_advOptionCombo->currentIndex() : 0;
        QStringList keys;
        QStringList checks;
        QStringList options;
        // Collected first: setting a presence calls out, and a receiver may change the tree's accounts.
        struct Row
        {
            VeskAccountConnection *account;
            bool checked;
            int option;
        };
        QList<Row> rows;
        for (int i = 0; i < m_individualAccList->topLevelItemCount(); ++i) {
            QTreeWidgetItem *item = m_individualAccList->topLevelItem(i);
            VeskAccountConnection *account = accountOf(item->data(AccountColumn, Qt::UserRole));
            if (!isLive(account))
                continue;
            const auto *ownCombo = qobject_cast<QComboBox *>(m_individualAccList->itemWidget(item, OptionColumn));
            // Exit-mode rows have no option combo, so they count as option 0.
            const int own = (!m_exitMode && ownCombo) ? ownCombo->currentIndex() : 0;
            const bool checked = item->checkState(CheckColumn) == Qt::Checked;
            keys << accountKey(account);
            // Each row's own option is stored even when the shared option is applied, so per-row
            // choices survive all-accounts mode.
            options << QString::number(own);
            checks << (checked ? QStringLiteral("1") : QStringLiteral("0"));
            rows.append({account, checked, allAccounts ? allOption : own});
        }
        const QPointer<VeskStatusWindow> alive(this);
        for (const Row &row : qAsConst(rows)) {
            if (!isLive(row.account))
                continue;
            // An unchecked row is left alone, except in exit mode, where it is set Unavailable
            // with an empty description.
            if (!row.checked) {
                if (m_exitMode)
                    row.account->setPresence(VeskPresence::Unavailable, QString());
                continue;
            }
            switch (row.option) {
            case 0:
                row.account->setPresence(presenceId, description);
                break;
            case 1:
                row.account->setPresence(presenceId, row.account->getPresence().getDescription());
                break;
            case 2:
                row.account->setPresence(row.account->getPresence().getId(), description);
                break;
            default:
                break;
            }
            if (!alive)
                return;
        }
        // Stored only after every row is applied; if a call deleted the window, the earlier return
        // skips this.
        settings()->writeGlobalSettings({
            VeskField::checkBox(QString(), QLatin1String(keyMore), true),
            VeskField::checkBox(QString(), QLatin1String(keyIndividual), !allAccounts),
            VeskField::spinBox(QString(), QLatin1String(keyAllAdvOpt), 2, 0, qBound(0, allOption, 2)),
            idList(keyAccList, keys),
            idList(keyAccListCheckState, checks),
            idList(keyAccListAdvOpt, options),
        });
    } else {
        settings()->writeGlobalSetting(VeskField::checkBox(QString(), QLatin1String(keyMore), false));
        const QPointer<VeskStatusWindow> alive(this);
        // Without More, every live account gets the same presence and description.
        for (VeskAccountConnection *account : qAsConst(m_accounts)) {
            if (!isLive(account))
                continue;
            account->setPresence(presenceId, description);
            if (!alive)
                return;
        }
    }

    // Remembers the date checkbox through whether a stamp was made.
    settings()->writeGlobalSetting(VeskField::checkBox(QString(), QLatin1String(keyAddDateTime), !stamp.isEmpty()));

    // accept ends the exec run with Accepted. Outside exit mode, close goes through the Close
    // event to cancel.
    if (m_exitMode)
        m_dialog->accept();
    else
        m_dialog->close();
}

void VeskStatusWindow::cancel()
{
    // closed is emitted first; deleteLater defers deletion until control returns to the event
    // loop.
    emit closed();
    deleteLater();
}

void VeskStatusWindow::logoutAllAccounts()
{
    const QPointer<VeskStatusWindow> alive(this);
    for (VeskAccountConnection *account : qAsConst(m_accounts)) {
        if (!isLive(account))
            continue;
        // Logging out calls out of this object, so the QPointer check follows each call.
        account->logoutAccount();
        if (!alive)
            return;
    }
}

// Recent descriptions.

void VeskStatusWindow::loadDescriptions()
{
    // When the list under keyDescriptions is empty, the list under keyLastDescriptions is used
    // instead. That key is then cleared and the list is stored under keyDescriptions.
    QStringList list = settings()->readGlobalSetting(comboIds(keyDescriptions)).getComboBoxIds();
    if (list.isEmpty()) {
        list = settings()->readGlobalSetting(comboIds(keyLastDescriptions)).getComboBoxIds();
        settings()->writeGlobalSetting(comboIds(keyLastDescriptions));
        saveDescriptionList(list);
    }
    // Index 0 is an empty entry, which updateCharacterCount and the add and remove slots rely on.
    m_descListCombo->addItem(QString(), QString());
    for (const QString &description : qAsConst(list)) {
        // Blank descriptions are not shown. A later add or remove rebuilds the stored list from
        // the combo and so leaves them out.
        if (description.trimmed().isEmpty())
            continue;
        QString shown = description;
        shown.replace(QLatin1Char('\n'), QLatin1Char(' '));
        // Line breaks become spaces for display only; the item data keeps the full text.
        m_descListCombo->addItem(shortened(shown, shownDescriptionLength), description);
    }
    // Disabled when only the empty entry is left.
    m_descListCombo->setEnabled(m_descListCombo->count() > 1);
}

void VeskStatusWindow::descriptionChoosen(int index)
{
    // Choosing the empty entry at index 0 clears the editor.
    m_descEdit->setPlainText(m_descListCombo->itemData(index, Qt::UserRole).toString());
    updateCharacterCount();
}

void VeskStatusWindow::descriptionAdd()
{
    const QString text = m_descEdit->toPlainText();
    // The newest entry goes right after the empty entry.
    m_descListCombo->insertItem(1, shortened(text, shownDescriptionLength), text);
    m_descListCombo->setCurrentIndex(1);
    m_descListCombo->setEnabled(true);
    m_descAddButton->setEnabled(false);
    m_descRemoveButton->setEnabled(true);
    QStringList list;
    // The stored list is rebuilt from the combo, newest first.
    for (int i = 1; i < m_descListCombo->count(); ++i)
        list << m_descListCombo->itemData(i, Qt::UserRole).toString();
    saveDescriptionList(list);
}

void VeskStatusWindow::descriptionRemove()
{
    const int position = m_descListCombo->currentIndex();
    if (position < 1)
        return;
    QStringList list;
    for (int i = 1; i < m_descListCombo->count(); ++i) {
        if (i != position)
            list << m_descListCombo->itemData(i, Qt::UserRole).toString();
    }
    // Selects the empty entry before removing, so the selection does not move onto a neighbouring
    // entry.
    m_descListCombo->setCurrentIndex(0);
    m_descListCombo->removeItem(position);
    m_descEdit->clear();
    if (m_descListCombo->count() <= 1)
        m_descListCombo->setEnabled(false);
    updateCharacterCount();
    saveDescriptionList(list);
}

void VeskStatusWindow::addRecentDescription(const QString &text)
{
    QStringList list = settings()->readGlobalSetting(comboIds(keyDescriptions)).getComboBoxIds();
    // A text already first is not written again. Otherwise any copy is removed and the text is put
    // at the front, so it appears once.
    if (!list.isEmpty() && list.first() == text)
        return;
    list.removeAll(text);
    list.prepend(text);
    saveDescriptionList(list);
}

void VeskStatusWindow::saveDescriptionList(const QStringList &list)
{
    const QString group = translated("status change", "account presence preferences group in settings panel");
    // The choices start with an empty entry that stands for no description chosen.
    QStringList choices {QString()};
    choices += list;
    const char *const choiceKeys[] = {keyAutoAway, keyAutoExtAway, keyLogoutDescription};
    QList<VeskField> templates;
    for (const char *key : choiceKeys)
        templates << comboIds(key);
    const QHash<QString, VeskField> stored = settings()->readGlobalSettings(templates);

    QList<VeskField> fields {idList(keyDescriptions, list)};
    for (const char *key : choiceKeys) {
        // A chosen description that is no longer in the list is reset to the empty choice.
        QString selected = stored.value(QLatin1String(key)).getSelectedId();
        if (!choices.contains(selected))
            selected.clear();
        // Ids and labels are both the description texts themselves.
        fields << VeskField::comboBox(QString(), QLatin1String(key), choices, choices, selected, group);
    }
    settings()->writeGlobalSettings(fields);
}
