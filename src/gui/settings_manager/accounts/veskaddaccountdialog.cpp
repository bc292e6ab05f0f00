/*
 * Builds the add-account form from a loaded dialog description, lets the user pick a predefined
 * configuration that prefills the settings and login, and on save asks the account manager to
 * create the account. It then hands the new connection to the accounts tab. The object is not a
 * widget: it holds the QDialog through a guarded pointer, deletes it in its destructor, and
 * deletes itself once the dialog finishes. So a caller constructs it, calls exec once and drops
 * it. Save stays disabled until both username and password hold text.
 */
#include "veskaddaccountdialog.h"

#include "veskaccountconnection.h"
#include "veskaccountmanager.h"
#include "veskaccountstab.h"
#include "veskfieldwidget.h"
#include "veskformparts_p.h"
#include "veskmodalrunner.h"
#include "veskpresence.h"
#include "veskprotocol.h"
#include "vesksettingsmanager.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRegExpValidator>
#include <QScreen>
#include <QUrl>

namespace {

// Compared with the chosen configuration's display text; only that configuration gets the help
// link under the username label.
const QString facebook = QStringLiteral("Facebook");

// The link in the label is the theme's or ours; it leaves the program only for the web.
void openWebLink(const QString &link)
{
    // The scheme is lowered, so a link beginning with HTTPS passes as well; any other scheme, or
    // an invalid URL, is ignored without a message.
    const QUrl url(link);
    const QString scheme = url.scheme().toLower();
    if (url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")))
        QDesktopServices::openUrl(url);
}

} // namespace

const char *const VeskAddAccountDialog::facebookLoginHelpUrl = "https://www.facebook.com/help/211813265517027";

VeskAddAccountDialog::VeskAddAccountDialog(VeskProtocol *protocol, const QString &configuration, QWidget *parent,
                                           Qt::WindowFlags flags)
    : QObject(nullptr)
    , m_protocol(protocol)
    , m_configuration(configuration)
{
    setupGui();
    m_dialog->setParent(parent, flags);
    m_dialog->setWindowModality(Qt::WindowModal);
    // This replaces the flags given to setParent above, so the window is a plain dialog whatever
    // flags were passed.
    m_dialog->setWindowFlags(Qt::Dialog);
    // Deleted with this object when it finishes (see finished), whoever runs it.
}

VeskAddAccountDialog::~VeskAddAccountDialog()
{
    // m_dialog is a QPointer: if the parent widget destroyed the dialog first, it reads null and
    // this delete does nothing.
    delete m_dialog;
}

void VeskAddAccountDialog::setupGui()
{
    m_dialog = veskLoadDialog(QStringLiteral("AddAccount"));
    QDialog *dialog = m_dialog;
    m_password = veskFormPart<QLineEdit>(dialog, QStringLiteral("AddAccount_PasswordEdit"));
    m_username = veskFormPart<QLineEdit>(dialog, QStringLiteral("AddAccount_UsernameEdit"));
    m_presence = veskFormPart<QComboBox>(dialog, QStringLiteral("AddAccount_PresenceCombo"));
    m_remember = veskFormPart<QCheckBox>(dialog, QStringLiteral("AddAccount_RememberPasswordCheckbox"));
    m_usernameLabel = veskFormPart<QLabel>(dialog, QStringLiteral("AddAccount_UsernameLabel"));
    auto *buttons = veskFormPart<QDialogButtonBox>(dialog, QStringLiteral("AddAccount_ButtonFrame"));
    m_save = buttons->button(QDialogButtonBox::Save);
    // A loaded description without a Save button gets one added, so m_save is never null below.
    if (!m_save)
        m_save = buttons->addButton(QDialogButtonBox::Save);
    connect(buttons, &QDialogButtonBox::accepted, this, &VeskAddAccountDialog::addAccount);
    connect(buttons, &QDialogButtonBox::rejected, this, &VeskAddAccountDialog::reject);
    m_save->setEnabled(false);
    // finished fires for accept and reject alike and schedules deletion of this object.
    connect(dialog, &QDialog::finished, this, &VeskAddAccountDialog::finished);

    // Links in the label go through openWebLink instead of Qt's own opener.
    m_usernameLabel->setOpenExternalLinks(false);
    connect(m_usernameLabel, &QLabel::linkActivated, this, &openWebLink);

    auto *loginFrame = dialog->findChild<QWidget *>(QStringLiteral("AddAccount_LoginFrame"));
    auto *formLayout = loginFrame ? qobject_cast<QFormLayout *>(loginFrame->layout()) : nullptr;

    auto *configurations = veskFormPart<QComboBox>(dialog, QStringLiteral("AddAccount_Configuration"));
    const QStringList names = m_protocol->predefinedConfigurations();
    if (names.isEmpty()) {
        configurations->hide();
        if (auto *label = dialog->findChild<QLabel *>(QStringLiteral("AddAccount_ConfigurationLabel")))
            label->hide();
    } else {
        // When configurations exist, index 0 is the None entry, which is why a requested
        // configuration is selected only at an index above 0.
        configurations->addItem(QCoreApplication::translate("translation", "None", "nc"));
        for (const QString &name : names)
            configurations->addItem(name);
    }
    connect(configurations, &QComboBox::currentTextChanged, this, &VeskAddAccountDialog::configurationChanged);

    const QList<VeskField> settings = m_protocol->getAccountSettings();
    if (formLayout && !settings.isEmpty()) {
        // Created without a parent; addRow reparents it into the login frame. Without that frame,
        // or with no settings, m_settings stays null, and every later use checks for that.
        m_settings = new VeskFieldWidget(settings, nullptr, VeskFieldWidget::Vertical);
        formLayout->addRow(m_settings);
    }

    m_password->setEchoMode(QLineEdit::Password);

    const QString iconDir = VeskSettingsManager::getInstance()->getCurrentRosterThemeDir() + QStringLiteral("icons/");
    const QList<VeskPresence> presences = m_protocol->getAllPresences();
    for (const VeskPresence &presence : presences)
        m_presence->addItem(QIcon(iconDir + presence.getIcon()), presence.getDisplay(), presence.getId());
    m_presence->setCurrentIndex(0);

    connect(m_username, &QLineEdit::textChanged, this, &VeskAddAccountDialog::textChanged);
    connect(m_password, &QLineEdit::textChanged, this, &VeskAddAccountDialog::textChanged);
    dialog->adjustSize();
    // Adjusting stops at two thirds of the screen, where a long description of a setting would
    // lose lines: the dialog takes the height its rows need at its width, within the screen.
    QLayout *rows = dialog->layout();
    if (rows && rows->hasHeightForWidth() && dialog->screen()) {
        // Example: a height of 500 after adjustSize, rows needing 700 at the current width and
        // 1000 of available screen height give 700. Needing 1200 gives 1000, and needing 400 keeps
        // 500, so the dialog never shrinks here.
        const int needed = rows->totalHeightForWidth(dialog->width());
        dialog->resize(dialog->width(),
                       qBound(dialog->height(), needed, dialog->screen()->availableGeometry().height()));
    }

    m_username->setValidator(
        new QRegExpValidator(QRegExp(m_protocol->validIdMask(), Qt::CaseSensitive, QRegExp::RegExp), this));

    // findText gives -1 for an unknown name and 0 for None, and both leave the default. A real
    // match changes the index and, through the connection above, runs configurationChanged to
    // prefill the form.
    const int requested = configurations->findText(m_configuration, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (requested > 0)
        configurations->setCurrentIndex(requested);
}

void VeskAddAccountDialog::exec()
{
    VeskModalRunner::run(m_dialog);
}

void VeskAddAccountDialog::textChanged(const QString &)
{
    // Runs on every edit of either field.
    m_save->setEnabled(!m_username->text().isEmpty() && !m_password->text().isEmpty());
}

void VeskAddAccountDialog::configurationChanged(const QString &name)
{
    // The label is reset first so the help link from an earlier choice does not survive a switch
    // to another configuration.
    m_usernameLabel->setText(QCoreApplication::translate("translation", "Username (login/ID):", "nc"));
    // None restores the protocol's default settings and empties the username. Any other name loads
    // that configuration's fields and copies its login field, if present, into the username.
    if (name == QCoreApplication::translate("translation", "None", "nc")) {
        if (m_settings)
            m_settings->fillWithFields(m_protocol->getAccountSettings());
        m_username->clear();
    } else {
        const QList<VeskField> fields = m_protocol->predefinedConfiguration(name);
        if (m_settings)
            m_settings->fillWithFields(fields);
        for (const VeskField &field : fields) {
            if (field.getId() == QLatin1String("login"))
                m_username->setText(field.getText());
        }
    }
    if (name == facebook) {
        // The link text is HTML-escaped because the label renders rich text.
        m_usernameLabel->setText(QCoreApplication::translate("translation", "Username (login/ID):", "nc")
                                 + QStringLiteral("<br/><a href=\"") + QLatin1String(facebookLoginHelpUrl)
                                 + QStringLiteral("\">")
                                 + QCoreApplication::translate("translation", "How to get login?", "nc").toHtmlEscaped()
                                 + QStringLiteral("</a>"));
    }
}

void VeskAddAccountDialog::addAccount()
{
    const QString alias = m_username->text();
    QString login = alias;
    const QString password = m_password->text();
    // A partially checked box counts as remembering here.
    const bool remember = m_remember->checkState() != Qt::Unchecked;
    const QList<VeskField> settings = m_settings ? m_settings->getFields() : QList<VeskField>();

    if (m_protocol->name() == QLatin1String("XMPP") && !login.contains(QLatin1Char('@'))) {
        for (const VeskField &field : settings) {
            // An empty host would leave a login ending in "@".
            if (field.getId() == QLatin1String("host") && !field.getText().isEmpty())
                login += QLatin1Char('@') + field.getText();
        }
    }

    const VeskPresence presence =
        m_protocol->createPresenceWithId(m_presence->currentData(Qt::UserRole).toString(), QString());
    // A null result is reported below as an existing account, and the dialog stays open so the
    // username can be changed.
    VeskAccountConnection *connection = VeskAccountManager::getInstance()->createAccount(
        alias, login, password, remember, m_protocol, presence, settings);
    if (connection) {
        // The tab is updated before accept, because accept leads to finished and then to deletion
        // of this object.
        VeskAccountsTab::getInstance()->addAccountEntry(connection);
        m_dialog->accept();
        return;
    }

    QMessageBox box(QMessageBox::Information,
                    QCoreApplication::translate("translation", "Add account", "adding account error message box title"),
                    QCoreApplication::translate("translation", "Account '%1' alerady exists!",
                                                "information about existing account while adding account")
                        .arg(login.toHtmlEscaped()),
                    QMessageBox::Ok, m_dialog);
    // Rich text, with the login escaped above so it shows literally.
    box.setTextFormat(Qt::RichText);
    VeskModalRunner::run(&box);
}

void VeskAddAccountDialog::reject()
{
    m_dialog->reject();
}

void VeskAddAccountDialog::finished(int)
{
    deleteLater();
}
