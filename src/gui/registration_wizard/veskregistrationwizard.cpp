/*
 * Drives the assistant window that sets up a profile and an account, or imports old settings, over
 * one stack of pages that share a single Back and Next pair. Each page step rewires both buttons,
 * so the visible page and the buttons' handlers change together. Registration loads the service's
 * page in an embedded browser, retries failed loads with growing delays and reads the confirmation
 * with VeskRegistrationAnswer. Both the manual and the web path end by entering the profile,
 * writing the account file and opening the account. When the dialog finishes, the wizard stops its
 * timer, waits for the importer and deletes itself later.
 */
#include "veskregistrationwizard.h"

#include "veskaccountconnection.h"
#include "veskaccountmanager.h"
#include "veskaccountstab.h"
#include "veskfield.h"
#include "veskfieldwidget.h"
#include "veskformparts_p.h"
#include "veskguiutils.h"
#include "veskmodalrunner.h"
#include "veskpluginmanager.h"
#include "veskpresence.h"
#include "veskprofilemanager.h"
#include "veskprotocol.h"
#include "veskprotocoldata.h"
#include "veskprotocolplugin.h"
#include "veskregistrationanswer.h"
#include "veskregistry.h"
#include "vesksettingsmanager.h"
#include "vesksettingsmanager_p.h"
#include "vesktimescale.h"
#include "veskweblink.h"

#include "veskarchiveimporter.h"
#include "veskconstrange.h"
#include <QCheckBox>
#include <QComboBox>
#include <QCommandLinkButton>
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProgressBar>
#include <QPushButton>
#include <QRegExpValidator>
#include <QScreen>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebFrame>
#include <QWebPage>
#include <QWebSettings>
#include <QWebView>

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

namespace {

// The cap on every line edit, and the length each written text field is given.
const int maxTextLength = 0x7fff;

// Each text is looked up under the fixed context "translation", with the comment as
// disambiguation.
QString translated(const char *text, const char *comment)
{
    return QCoreApplication::translate("translation", text, comment);
}

// The name the user logged in with: $USER, else the password database's entry.
QString systemUserName()
{
    // $USER wins; the password database is asked for the effective user's entry only when it is
    // unset or empty.
    const QString fromEnvironment = QString::fromLocal8Bit(qgetenv("USER"));
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    // sysconf gives no positive size when the system sets no limit, and the buffer then falls back
    // to 16384 bytes.
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? size_t(size) : 16384);
    passwd entry {};
    passwd *found = nullptr;
    // An error, no entry or an entry without a name gives an empty string, and the caller then
    // leaves the profile field as it is.
    if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found || !found->pw_name)
        return QString();
    return QString::fromLocal8Bit(found->pw_name);
}

// The line under the profile name that says why "Next" is off; a theme may bring its own.
QLabel *profileHintLabel(QLineEdit *edit)
{
    // The hint is looked up by object name among the page's children, so a label a theme placed is
    // reused and only its format and visibility are set below.
    QWidget *page = edit->parentWidget();
    const QString name = QStringLiteral("RegistrationWizard_ProfileHint");
    auto *hint = page ? page->findChild<QLabel *>(name) : nullptr;
    if (!hint) {
        hint = new QLabel(page);
        hint->setObjectName(name);
        int row = -1;
        QFormLayout::ItemRole role;
        auto *form = qobject_cast<QFormLayout *>(page ? page->layout() : nullptr);
        if (form)
            form->getWidgetPosition(edit, &row, &role);
        // The hint goes on the row right after the profile edit when the page's form layout holds
        // the edit; otherwise it is appended to whatever layout the page has, and with neither it
        // stays unplaced.
        if (row >= 0)
            form->insertRow(row + 1, static_cast<QWidget *>(nullptr), hint);
        else if (page && page->layout())
            page->layout()->addWidget(hint);
    }
    // Plain text, so markup in a problem message is never rendered.
    hint->setTextFormat(Qt::PlainText);
    hint->setWordWrap(true);
    // It starts hidden; profileNameTextChanged shows it only while there is a problem.
    hint->hide();
    return hint;
}

bool sameOrigin(const QUrl &a, const QUrl &b)
{
    return a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0
        && a.host().compare(b.host(), Qt::CaseInsensitive) == 0 && a.port(-1) == b.port(-1);
}

// A line parts two choices: the lines beside a hidden choice go with it, so that no empty
// band is left between two of them.
void keepLinesBetweenChoices(QLayout *layout)
{
    const auto isLine = [](const QWidget *widget) {
        auto *frame = qobject_cast<const QFrame *>(widget);
        return frame && frame->frameShape() == QFrame::HLine;
    };
    QList<QWidget *> widgets;
    for (int i = 0; i < layout->count(); ++i) {
        if (QWidget *widget = layout->itemAt(i)->widget())
            widgets << widget;
    }
    // Whether a visible choice has come since the last shown line.
    bool choiceBefore = false;
    for (int i = 0; i < widgets.size(); ++i) {
        QWidget *widget = widgets.at(i);
        if (!isLine(widget)) {
            choiceBefore = choiceBefore || !widget->isHidden();
            continue;
        }
        // A line shows only with a visible choice on each side. Example: [A, line, hidden B, line,
        // C] keeps the first line hidden, since only hidden B follows it before the next line,
        // then shows the second, leaving one line between A and C.
        bool choiceAfter = false;
        for (int j = i + 1; j < widgets.size() && !choiceAfter && !isLine(widgets.at(j)); ++j)
            choiceAfter = !widgets.at(j)->isHidden();
        widget->setVisible(choiceBefore && choiceAfter);
        // Only a shown line resets the flag, so a choice before a hidden line can still pair with
        // one further on.
        if (!widget->isHidden())
            choiceBefore = false;
    }
}

} // namespace

VeskRegistrationWizard::VeskRegistrationWizard(VeskRegistrationWizard::Type type)
    : QObject(nullptr)
    , m_mode(type)
{
    // The protocol combo carries these record pointers as item data, so the type is registered
    // with the meta-type system first.
    qRegisterMetaType<_VeskPluginData *>();
    // The profile already running, if any; when set, the profile page only offers it, read-only.
    m_loadedProfile = VeskProfileManager::getInstance()->getCurrentProfile();
    // The window is built from the form named RegistrationWizard; handlers check m_window before
    // touching it.
    m_window = veskLoadDialog(QStringLiteral("RegistrationWizard"));
    QDialog *window = m_window;

    // Only modes other than Registration and Import get the built-in style sheet; its theme
    // placeholder points into the resources and backslashes become slashes before the colours are
    // filled in.
    if (m_mode != Registration && m_mode != Import) {
        QFile file(QStringLiteral(":/windows/css/RegistrationWizard.css"));
        QString styleSheet;
        if (file.open(QIODevice::ReadOnly))
            styleSheet = QString::fromUtf8(file.readAll());
        styleSheet.replace(QStringLiteral("$$THEME_PATH$$"), QStringLiteral(":/windows/"));
        styleSheet.replace(QLatin1Char('\\'), QLatin1Char('/'));
        VeskGuiUtils::fillColors(styleSheet);
        window->setStyleSheet(styleSheet);
    }

    // Each part is found by its object name in the loaded form.
    m_stack = veskFormPart<QStackedWidget>(window, QStringLiteral("RegistrationWizard_Stack"));
    m_navigation = veskFormPart<QFrame>(window, QStringLiteral("RegistrationWizard_NavigationFrame"));
    m_importButton = veskFormPart<QCommandLinkButton>(window, QStringLiteral("RegistrationWizard_Import"));
    m_registerButton = veskFormPart<QCommandLinkButton>(window, QStringLiteral("RegistrationWizard_Register"));
    m_addAccountButton = veskFormPart<QCommandLinkButton>(window, QStringLiteral("RegistrationWizard_AddAccount"));
    m_back = veskFormPart<QPushButton>(window, QStringLiteral("RegistrationWizard_Back"));
    m_next = veskFormPart<QPushButton>(window, QStringLiteral("RegistrationWizard_Next"));
    m_protocols = veskFormPart<QComboBox>(window, QStringLiteral("RegistrationWizard_ProtocolCombo"));
    m_username = veskFormPart<QLineEdit>(window, QStringLiteral("RegistrationWizard_UsernameEdit"));
    m_passwordEdit = veskFormPart<QLineEdit>(window, QStringLiteral("RegistrationWizard_PasswordEdit"));
    m_alias = veskFormPart<QLineEdit>(window, QStringLiteral("RegistrationWizard_AliasEdit"));
    m_remember = veskFormPart<QCheckBox>(window, QStringLiteral("RegistrationWizard_RememberPasswordCheckbox"));
    m_presences = veskFormPart<QComboBox>(window, QStringLiteral("RegistrationWizard_PresenceCombo"));
    m_extraFrame = veskFormPart<QFrame>(window, QStringLiteral("RegistrationWizard_ExtraFrame"));
    m_profileEdit = veskFormPart<QLineEdit>(window, QStringLiteral("RegistrationWizard_ProfileName"));
    m_passwordEdit->setEchoMode(QLineEdit::Password);
    // Every field gets the same cap as the values later written for the account.
    for (QLineEdit *edit : {m_username, m_passwordEdit, m_alias, m_profileEdit})
        edit->setMaxLength(maxTextLength);
    // Made before any page shows, so profileNameTextChanged always has a label to write into.
    m_profileHint = profileHintLabel(m_profileEdit);

    connect(m_addAccountButton, &QAbstractButton::clicked, this, &VeskRegistrationWizard::prepareAddAccountProfileForm);
    connect(m_registerButton, &QAbstractButton::clicked, this, &VeskRegistrationWizard::prepareRegistrationProfileForm);
    m_directory = veskFormPart<QLineEdit>(window, QStringLiteral("RegistrationWizard_Directory"));
    m_directoryLabel = veskFormPart<QLabel>(window, QStringLiteral("RegistrationWizard_DirectoryLabel"));
    m_profilesList = veskFormPart<QListWidget>(window, QStringLiteral("RegistrationWizard_ProfilesList"));
    m_accountsBox = veskFormPart<QCheckBox>(window, QStringLiteral("RegistrationWizard_AccountsCheckBox"));
    m_contactsBox = veskFormPart<QCheckBox>(window, QStringLiteral("RegistrationWizard_ContactsCheckBox"));
    m_historyBox = veskFormPart<QCheckBox>(window, QStringLiteral("RegistrationWizard_HistoryCheckBox"));
    m_settingsBox = veskFormPart<QCheckBox>(window, QStringLiteral("RegistrationWizard_SettingsCheckBox"));
    m_importInfo = veskFormPart<QTextEdit>(window, QStringLiteral("RegistrationWizard_ImportInfo"));
    m_progress = veskFormPart<QProgressBar>(window, QStringLiteral("RegistrationWizard_Progress"));
    m_directory->setReadOnly(true);
    m_importInfo->setReadOnly(true);
    connect(m_importButton, &QAbstractButton::clicked, this, &VeskRegistrationWizard::prepareImportForm);
    connect(veskFormPart<QPushButton>(window, QStringLiteral("RegistrationWizard_DirectoryButton")),
            &QAbstractButton::clicked, this, &VeskRegistrationWizard::changeDirectory);
    connect(m_directory, &QLineEdit::editingFinished, this, &VeskRegistrationWizard::readProfiles);
    connect(m_profilesList, &QListWidget::itemChanged, this, &VeskRegistrationWizard::profilesListChanged);

    // Its signals may come from the import thread.
    m_importer = new VeskArchiveImporter();
    connect(m_importer, &VeskArchiveImporter::setStatus, this, &VeskRegistrationWizard::setStatus,
            Qt::QueuedConnection);
    connect(m_importer, &VeskArchiveImporter::setProgress, this, &VeskRegistrationWizard::setProgress,
            Qt::QueuedConnection);
    connect(m_importer, &VeskArchiveImporter::finished, this, &VeskRegistrationWizard::importFinished,
            Qt::QueuedConnection);
    // Without a registration page there is nothing to register on.
    if (registrationUrl().isEmpty())
        m_registerButton->hide();
    // Runs after the Register choice may have been hidden, so a line beside it goes as well.
    keepLinesBetweenChoices(m_registerButton->parentWidget()->layout());

    // A form loader without the web view makes a plain widget in its place.
    QWidget *browser = window->findChild<QWidget *>(QStringLiteral("RegistrationWizard_Browser"));
    m_browser = qobject_cast<QWebView *>(browser);
    if (!m_browser) {
        auto *frame = veskFormPart<QFrame>(window, QStringLiteral("RegistrationWizard_BrowserFrame"));
        QLayout *layout = frame->layout();
        if (!layout)
            layout = new QVBoxLayout(frame);
        if (browser)
            layout->removeWidget(browser);
        m_browser = new QWebView(frame);
        m_browser->setObjectName(QStringLiteral("RegistrationWizard_Browser"));
        layout->addWidget(m_browser);
        // The placeholder leaves the layout before it is deleted; the new view takes its object
        // name so lookups by name find it.
        delete browser;
    }
    connect(m_browser, &QWebView::loadFinished, this, &VeskRegistrationWizard::loadFinished);
    // Statuses belong to one load: a fresh load forgets the codes of the last, so loadFinished
    // judges only the replies of this one.
    connect(m_browser, &QWebView::loadStarted, this, [this] { m_statuses.clear(); });
    // Every reply of the page's network manager records its HTTP status by URL, and loadFinished
    // looks the frame's URL up in that map.
    connect(m_browser->page()->networkAccessManager(), &QNetworkAccessManager::finished, this,
            &VeskRegistrationWizard::replyFinished);
    QWebSettings *web = m_browser->settings();
    web->setUserStyleSheetUrl(QUrl());
    web->setAttribute(QWebSettings::JavascriptEnabled, true);
    // The service's page is remote content: it gets no windows, no clipboard, no plug-ins,
    // and nothing local may reach out.
    web->setAttribute(QWebSettings::JavascriptCanOpenWindows, false);
    web->setAttribute(QWebSettings::JavascriptCanAccessClipboard, false);
    web->setAttribute(QWebSettings::PluginsEnabled, false);
    web->setAttribute(QWebSettings::JavaEnabled, false);
    web->setAttribute(QWebSettings::LocalContentCanAccessRemoteUrls, false);
    web->setAttribute(QWebSettings::LinksIncludedInFocusChain, true);
    web->setAttribute(QWebSettings::PrivateBrowsingEnabled, false);

    // Single shot: loadFinished arms it with a delay that doubles per failure, and its timeout
    // loads the page again.
    m_retryTimer = new QTimer(this);
    m_retryTimer->setSingleShot(true);
    connect(m_retryTimer, &QTimer::timeout, this, &VeskRegistrationWizard::retryRegistrationPage);

    // Changing protocol rebuilds the login validator, the presences and the option fields.
    connect(m_protocols, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &VeskRegistrationWizard::setupProtocol);
    // Next on the account page needs both login and password.
    connect(m_passwordEdit, &QLineEdit::textChanged, this, &VeskRegistrationWizard::verifyAddAccount);
    connect(m_username, &QLineEdit::textChanged, this, &VeskRegistrationWizard::verifyAddAccount);

    if (m_mode == Registration) {
        prepareRegistrationForm();
        window->setWindowTitle(translated("Registration assistant", "reg_wiz"));
    } else if (m_mode == Import) {
        window->setWindowTitle(translated("Import assistant", "reg_wiz"));
        prepareImportForm();
    } else {
        window->setWindowTitle(translated("Vesk7 - First run assistant", "reg_wiz"));
        // Only title and maximise hints are given alongside CustomizeWindowHint, so no close
        // button hint is set for the first-run window.
        window->setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowMaximizeButtonHint
                               | Qt::CustomizeWindowHint);
        prepareFirstRunForm();
    }

    // Accepting or rejecting ends in finished(), which tears the wizard down.
    connect(window, &QDialog::finished, this, &VeskRegistrationWizard::finished);
    window->installEventFilter(this);
}

bool VeskRegistrationWizard::eventFilter(QObject *watched, QEvent *event)
{
    // A page that needs more room (a protocol with many options) grows the window down from
    // its top edge, which can push the buttons below the screen. Resizing by the user comes
    // from the window system and is left alone.
    if (watched == m_window && event->type() == QEvent::Resize && !event->spontaneous() && m_window->isVisible())
        VeskGuiUtils::keepOnScreen(m_window);
    return QObject::eventFilter(watched, event);
}

VeskRegistrationWizard::~VeskRegistrationWizard()
{
    // finish runs before delete, so the import thread is done before the importer goes.
    if (m_importer) {
        m_importer->finish();
        delete m_importer;
    }
    // The option fields go before the window, and the filter is removed first, so the window's
    // last events no longer reach this object.
    delete m_optionFields;
    if (m_window)
        m_window->removeEventFilter(this);
    delete m_window;
}

QUrl VeskRegistrationWizard::registrationUrl()
{
    // The URL is read from the registry value on every call, so each caller sees the current
    // setting.
    const QString text = QString::fromUtf8(vesk_registryValue(QStringLiteral("HKEY_LOCAL_MACHINE\\Software\\VeskNet"),
                                                              QStringLiteral("Registration_Url")))
                             .trimmed();
    if (text.isEmpty())
        return QUrl();
    const QUrl url(text, QUrl::StrictMode);
    if (!VeskWebLink::mayCarrySecrets(url) || !url.userInfo().isEmpty() || url.hasQuery() || url.hasFragment()
        || (!url.path().isEmpty() && url.path() != QLatin1String("/"))) {
        return QUrl();
    }
    return url;
}

void VeskRegistrationWizard::show()
{
    VeskGuiUtils::showCenter(m_window);
}

void VeskRegistrationWizard::exec()
{
    QDialog *window = m_window;
    if (!window)
        return;
    // The window is placed in the middle of the primary screen's available area, then run modally
    // through VeskModalRunner.
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect available = screen->availableGeometry();
        window->move(available.width() / 2 - window->width() / 2, available.height() / 2 - window->height() / 2);
    }
    VeskModalRunner::run(window);
}

int VeskRegistrationWizard::result() const
{
    // 0 once the window is gone, the same value QDialog uses for Rejected.
    return m_window ? m_window->result() : 0;
}

QWidget *VeskRegistrationWizard::getWindow() const
{
    return m_window;
}

void VeskRegistrationWizard::rewire(QPushButton *button, void (VeskRegistrationWizard::*target)())
{
    // Drops every connection from the button to this object, not only clicked, so after each page
    // change a button has one handler.
    disconnect(button, nullptr, this, nullptr);
    connect(button, &QAbstractButton::clicked, this, target);
}

void VeskRegistrationWizard::prepareFirstRunForm()
{
    // Stopping the timer keeps a pending retry from loading the registration page after the user
    // left it.
    m_retryTimer->stop();
    m_stack->setCurrentIndex(ChoicePage);
    // The choice page has its own command links, so the navigation is hidden and Next and Back
    // lose their handlers.
    m_navigation->hide();
    disconnect(m_next, nullptr, this, nullptr);
    disconnect(m_back, nullptr, this, nullptr);
}

void VeskRegistrationWizard::prepareRegistrationProfileForm()
{
    prepareProfileForm(&VeskRegistrationWizard::prepareRegistrationForm);
}

void VeskRegistrationWizard::prepareAddAccountProfileForm()
{
    prepareProfileForm(&VeskRegistrationWizard::prepareAddAccountForm);
}

void VeskRegistrationWizard::prepareProfileForm(void (VeskRegistrationWizard::*next)())
{
    m_retryTimer->stop();
    m_stack->setCurrentIndex(ProfilePage);
    m_navigation->show();
    m_back->show();
    m_back->setEnabled(true);
    m_next->show();
    m_profileEdit->setFocus(Qt::OtherFocusReason);
    // Reconnected below; dropping it first keeps one textChanged handler however often the page is
    // shown.
    disconnect(m_profileEdit, nullptr, this, nullptr);
    if (!m_loadedProfile.isEmpty()) {
        // Loading another profile would switch the running program's settings under it.
        m_profileEdit->setText(m_loadedProfile);
        m_profileEdit->setReadOnly(true);
        m_profileName = m_loadedProfile;
    } else if (m_profileEdit->text().isEmpty()) {
        const QString name = systemUserName();
        if (!name.isEmpty()) {
            m_profileName = name;
            m_profileEdit->setText(name);
        }
    }
    connect(m_profileEdit, &QLineEdit::textChanged, this, &VeskRegistrationWizard::profileNameTextChanged);
    rewire(m_back, &VeskRegistrationWizard::prepareFirstRunForm);
    rewire(m_next, next);
    // The check runs once by hand, so Next and the hint match the text already in the field.
    profileNameTextChanged(m_profileEdit->text());
}

void VeskRegistrationWizard::profileNameTextChanged(const QString &text)
{
    // With a profile loaded, Next is on only while the field holds exactly that name; the name
    // itself never changes.
    if (!m_loadedProfile.isEmpty()) {
        m_profileName = m_loadedProfile;
        m_next->setEnabled(text == m_loadedProfile);
        m_profileHint->hide();
        return;
    }
    QString problem;
    // Otherwise the profile manager turns the text into a usable name and a problem text; any
    // problem disables Next and shows in the hint.
    m_profileName = VeskProfileManager::usableProfileName(text, &problem);
    m_next->setEnabled(problem.isEmpty());
    m_profileHint->setText(problem);
    m_profileHint->setVisible(!problem.isEmpty());
}

void VeskRegistrationWizard::loginTextChanged(const QString &text)
{
    m_login = text;
}

void VeskRegistrationWizard::passwordTextChanged(const QString &text)
{
    m_password = text;
}

void VeskRegistrationWizard::fillMainProtocolRecord()
{
    // Builds the record for the built-in protocol that heads the protocol combo; it is remade on
    // each visit to the account page.
    VeskProtocolPlugin *plugin = VeskProtocolPlugin::getInstance();
    m_mainProtocol.friendlyName = plugin->friendlyName();
    m_mainProtocol.name = plugin->getPluginId();
    m_mainProtocol.type = 1;
    m_mainProtocol.iconSmall = plugin->icon(0);
    // The old protocol data goes first, so each visit starts from a fresh record.
    delete m_mainProtocol.protocolData;
    auto *data = new _VeskProtocolData;
    m_mainProtocol.protocolData = data;
    // Copies, so that the option editor never edits the protocol's own template.
    for (const VeskField &field : vesk_constRange(plugin->getAccountSettings()))
        data->accountSettings.append(field.deepCopy());
    // Each presence becomes a record holding its id, display text and icon name, which
    // setupProtocol turns into combo items.
    for (const VeskPresence &presence : vesk_constRange(plugin->getAllPresences())) {
        auto *record = new _VeskProtocolPresenceData;
        record->id = presence.getId();
        record->display = presence.getDisplay();
        record->icon = presence.getIcon();
        data->presences.append(record);
    }
    data->protocolName = plugin->name();
    data->validIdMask = plugin->validIdMask();
}

void VeskRegistrationWizard::prepareAddAccountForm()
{
    m_stack->setCurrentIndex(AccountPage);
    m_navigation->show();
    m_next->show();
    m_next->setEnabled(false);
    rewire(m_next, &VeskRegistrationWizard::addAccount);
    m_back->show();
    m_back->setEnabled(true);
    rewire(m_back, &VeskRegistrationWizard::prepareAddAccountProfileForm);

    // The items point into the records: they go before the main protocol's is made again.
    {
        const QSignalBlocker blocker(m_protocols);
        m_protocols->clear();
    }
    // The built-in protocol is put first, so it is the combo's default choice.
    QList<_VeskPluginData *> descriptions = VeskPluginManager::getInstance()->getAvailableProtocols();
    fillMainProtocolRecord();
    descriptions.prepend(&m_mainProtocol);
    {
        const QSignalBlocker blocker(m_protocols);
        for (_VeskPluginData *description : qAsConst(descriptions)) {
            // Records without protocol data are skipped; an icon is used only when its file
            // exists.
            if (!description || !description->protocolData)
                continue;
            const QIcon icon = !description->iconSmall.isEmpty() && QFileInfo::exists(description->iconSmall)
                ? QIcon(description->iconSmall)
                : QIcon();
            m_protocols->addItem(icon, description->friendlyName, QVariant::fromValue(description));
        }
    }
    // Signals were blocked while filling, so the first item's form is built by this direct call.
    setupProtocol();
}

void VeskRegistrationWizard::setupProtocol()
{
    const int index = m_protocols->currentIndex();
    if (index < 0)
        return;
    auto *description = m_protocols->itemData(index, Qt::UserRole).value<_VeskPluginData *>();
    if (!description || !description->protocolData)
        return;
    const _VeskProtocolData *data = description->protocolData;

    m_username->clear();
    // The old validator is deleted only if this edit owns it; one parented elsewhere is left to
    // its owner.
    const QValidator *old = m_username->validator();
    m_username->setValidator(nullptr);
    if (old && old->parent() == m_username)
        delete old;
    // An empty mask means no validator, so any login can be typed.
    if (!data->validIdMask.isEmpty()) {
        m_username->setValidator(
            new QRegExpValidator(QRegExp(data->validIdMask, Qt::CaseSensitive, QRegExp::RegExp), m_username));
    }

    m_presences->clear();
    // Presence icons come from the roster theme's icons folder, or the built-in one when no theme
    // is set.
    QString iconDir = VeskSettingsManager::getInstance()->getCurrentRosterThemeDir();
    iconDir = iconDir.isEmpty() ? QStringLiteral(":/windows/roster/icons/") : iconDir + QStringLiteral("icons/");
    for (const _VeskProtocolPresenceData *presence : data->presences)
        m_presences->addItem(QIcon(iconDir + presence->icon), presence->display, presence->id);

    // A layout on the frame means fields from an earlier protocol: the widget is deleted before
    // its layout, and both are remade only when the new protocol has settings.
    if (QLayout *layout = m_extraFrame->layout()) {
        delete m_optionFields;
        m_optionFields = nullptr;
        delete layout;
    }
    if (!data->accountSettings.isEmpty()) {
        m_optionFields = new VeskFieldWidget(data->accountSettings, m_window, VeskFieldWidget::Vertical);
        auto *layout = new QVBoxLayout(m_extraFrame);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(m_optionFields);
    }
}

void VeskRegistrationWizard::verifyAddAccount()
{
    // Runs on each keystroke in the login or password field.
    m_next->setEnabled(!m_username->text().isEmpty() && !m_passwordEdit->text().isEmpty());
}

bool VeskRegistrationWizard::enterProfile()
{
    VeskProfileManager *profiles = VeskProfileManager::getInstance();
    QString name = m_loadedProfile;
    // Only first run without a loaded profile makes and loads a new profile; in other modes the
    // name is the loaded one, and with none loaded the check below fails.
    if (name.isEmpty() && m_mode == FirstRun) {
        name = m_profileName;
        if (!name.isEmpty()) {
            profiles->addProfile(name);
            profiles->loadProfile(name);
        }
    }
    // Success is judged by what the profile manager now reports as current, compared without case,
    // not by what addProfile or loadProfile did.
    const QString current = profiles->getCurrentProfile();
    if (!name.isEmpty() && !current.isEmpty() && current.compare(name, Qt::CaseInsensitive) == 0) {
        // Without a default the next start asks for a profile every time; the user's first
        // profile opens by itself, unless another one was chosen as the default already.
        if (m_loadedProfile.isEmpty() && profiles->getDefaultProfile().isEmpty())
            profiles->setProfileDefault(current, true);
        return true;
    }
    showError(translated("The profile could not be created or loaded. Nothing was saved.", "nc"));
    return false;
}

bool VeskRegistrationWizard::writeAccount(const QString &login, const QString &protocolId,
                                          const QList<VeskField> &general, const QList<VeskField> &protocolFields)
{
    VeskSettingsManager::getInstance();
    VeskSettingsManagerPrivate *settings = VeskSettingsManagerPrivate::settingsMgrPrivInstance;
    const QString path = settings ? settings->accountFilePath(login, protocolId) : QString();
    if (!path.isEmpty()) {
        settings->writeAccount(login, protocolId, general, protocolFields);
        // The write counts as done only if the account's file then exists; an empty path or a
        // missing file shows an error.
        if (QFileInfo(path).isFile())
            return true;
    }
    showError(translated("The account could not be saved.", "nc"));
    return false;
}

void VeskRegistrationWizard::openAccount(const QString &login, const QString &protocolId, const QString &presenceId)
{
    // At the very first start no protocol is registered yet: the account manager reads
    // the file when it is.
    if (!VeskPluginManager::getInstance()->getProtocolByName(protocolId))
        return;
    VeskAccountConnection *connection = VeskAccountManager::getInstance()->loadAccount(login, protocolId);
    if (!connection || !connection->getProtocol())
        return;
    // The chosen presence id becomes the account's default, made by the account's own protocol.
    connection->setDefaultPresence(connection->getProtocol()->createPresenceWithId(presenceId, QString()));
    VeskAccountsTab::getInstance()->addAccountEntry(connection);
}

void VeskRegistrationWizard::addAccount()
{
    const int index = m_protocols->currentIndex();
    if (index < 0)
        return;
    auto *description = m_protocols->itemData(index, Qt::UserRole).value<_VeskPluginData *>();
    if (!description)
        return;
    // Every value is read from the form before enterProfile runs; an empty alias falls back to the
    // login.
    const QString protocolId = description->name;
    const QString login = m_username->text();
    const QString password = m_passwordEdit->text();
    const QString presenceId = m_presences->currentData(Qt::UserRole).toString();
    const bool remember = m_remember->isChecked();
    const QList<VeskField> options = m_optionFields ? m_optionFields->getFields() : QList<VeskField>();
    const QString alias = m_alias->text().isEmpty() ? login : m_alias->text();

    if (!enterProfile())
        return;
    // The password is stored only when Remember is checked; the last presence type is "available"
    // and the default is the chosen one.
    const QList<VeskField> general = {
        VeskField::lineEdit(QString(), QStringLiteral("alias"), alias, maxTextLength),
        VeskField::passwordEdit(QString(), QStringLiteral("password"), remember ? password : QString(), maxTextLength),
        VeskField::checkBox(QString(), QStringLiteral("password/remember"), remember),
        VeskField::checkBox(QString(), QStringLiteral("enabled"), true),
        VeskField::lineEdit(QString(), QStringLiteral("presence/last/type"), QStringLiteral("available"),
                            maxTextLength),
        VeskField::lineEdit(QString(), QStringLiteral("presence/default/type"), presenceId, maxTextLength),
    };
    if (!writeAccount(login, protocolId, general, options))
        return;
    // The QPointer tells whether this object still exists after openAccount, which calls into
    // other managers; only then is the dialog accepted.
    QPointer<VeskRegistrationWizard> alive(this);
    openAccount(login, protocolId, presenceId);
    if (alive)
        wizardFinished();
}

void VeskRegistrationWizard::prepareRegistrationForm()
{
    // In first run, Next finishes only after a registration succeeded and Back is offered only
    // before; other modes show no navigation until the page confirms.
    if (m_mode == FirstRun) {
        m_navigation->show();
        m_next->show();
        m_next->setEnabled(m_registered);
        rewire(m_next, &VeskRegistrationWizard::wizardFinished);
        m_back->show();
        m_back->setEnabled(!m_registered);
        rewire(m_back, &VeskRegistrationWizard::prepareRegistrationProfileForm);
    } else {
        m_navigation->hide();
    }
    m_stack->setCurrentIndex(WebPage);
    // Once registered, returning to the page does not load it again.
    if (!m_registered)
        loadRegistrationPage();
}

void VeskRegistrationWizard::loadRegistrationPage()
{
    // A fresh load starts a new retry round; the same URL is reloaded rather than set again, so it
    // is fetched anew.
    m_retryTimer->stop();
    m_retries = 0;
    const QUrl url = registrationUrl();
    if (url.isEmpty()) {
        showPlainPage(translated("No registration page is configured for this installation.", "nc"));
        return;
    }
    if (m_browser->url() == url)
        m_browser->reload();
    else
        m_browser->setUrl(url);
}

void VeskRegistrationWizard::replyFinished(QNetworkReply *reply)
{
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // Replies without an HTTP status are not recorded, so loadFinished takes 200 for them.
    if (status.isValid())
        m_statuses.insert(reply->url(), status.toInt());
}

void VeskRegistrationWizard::showPlainPage(const QString &text)
{
    // The text is escaped, so it shows literally inside the browser.
    m_browser->setHtml(QStringLiteral("<html><body><p>") + text.toHtmlEscaped() + QStringLiteral("</p></body></html>"));
}

void VeskRegistrationWizard::retryRegistrationPage()
{
    // Fires from the retry timer; does nothing if the user left the web page or registration
    // succeeded in the meantime.
    if (m_stack->currentIndex() != WebPage || m_registered)
        return;
    const QUrl url = registrationUrl();
    if (!url.isEmpty())
        m_browser->setUrl(url);
}

void VeskRegistrationWizard::loadFinished(bool ok)
{
    if (m_registered || m_stack->currentIndex() != WebPage)
        return;
    const QUrl expected = registrationUrl();
    QWebFrame *frame = m_browser->page()->currentFrame();
    if (expected.isEmpty() || !frame)
        return;
    // When the frame has no URL yet, the requested one is used.
    const QUrl address = frame->url().isEmpty() ? frame->requestedUrl() : frame->url();
    // Our own note and error pages, and pages elsewhere, are no answer and no failure.
    const bool ours = sameOrigin(address, expected) || sameOrigin(frame->requestedUrl(), expected);
    if (!ours)
        return;

    // The status is looked up by the final URL, then the requested one, else taken as 200, so a
    // load with nothing recorded counts as good.
    const int status = m_statuses.value(frame->url(), m_statuses.value(frame->requestedUrl(), 200));
    if (!ok || status >= 400) {
        if (m_retries >= maxRetries) {
            showPlainPage(translated("The registration page could not be loaded. Please try again later.", "nc"));
            return;
        }
        // With a first delay d the waits go d, 2d, 4d and so on, capped at maxRetryDelay; after
        // maxRetries failures the error note replaces the page.
        const int delay = std::min(maxRetryDelay, firstRetryDelay << m_retries);
        ++m_retries;
        m_retryTimer->start(VeskTimeScale::interval(delay));
        return;
    }
    // A good load ends the retry series; only a page whose own URL has the expected origin is
    // read, so a redirect elsewhere gives no answer.
    m_retries = 0;
    if (!sameOrigin(frame->url(), expected))
        return;

    const VeskRegistrationAnswer answer =
        VeskRegistrationAnswer::read(frame->toHtml(), VeskProtocolPlugin::getInstance()->validIdMask());
    // No marker: the user is still working in the form.
    if (answer.status == VeskRegistrationAnswer::NoAnswer)
        return;
    if (answer.status != VeskRegistrationAnswer::Confirmed) {
        showError(answer.status == VeskRegistrationAnswer::Incomplete
                      ? translated("The registration page's answer is incomplete. No account was saved.", "nc")
                      : translated("The registration page's answer holds no valid login and password. No account was "
                                   "saved.",
                                   "nc"));
        return;
    }

    // The confirmation counts once, however often the page is loaded again.
    m_registered = true;
    m_login = answer.login;
    m_password = answer.password;
    // Profile entry and account writing each show their own error; the account is then not opened,
    // and m_registered stays set so the page is not read again.
    if (!enterProfile()
        || !writeAccount(m_login, VeskProtocolPlugin::getInstance()->name(),
                         {
                             VeskField::lineEdit(QString(), QStringLiteral("alias"), m_login, maxTextLength),
                             VeskField::passwordEdit(QString(), QStringLiteral("password"), m_password, maxTextLength),
                             VeskField::checkBox(QString(), QStringLiteral("password/remember"), true),
                             VeskField::checkBox(QString(), QStringLiteral("enabled"), true),
                             VeskField::lineEdit(QString(), QStringLiteral("presence/default/type"),
                                                 QStringLiteral("available"), maxTextLength),
                         },
                         {})) {
        return;
    }
    QPointer<VeskRegistrationWizard> alive(this);
    openAccount(m_login, VeskProtocolPlugin::getInstance()->name(), QStringLiteral("available"));
    if (!alive || !m_window)
        return;

    // First run: Back stays off and Next finishes; other modes turn Next into a Close button that
    // accepts the dialog.
    if (m_mode == FirstRun) {
        m_back->setEnabled(false);
        m_next->setEnabled(true);
    } else {
        m_back->hide();
        m_next->show();
        disconnect(m_next, nullptr, this, nullptr);
        m_next->setText(translated("Close", "nc"));
        connect(m_next, &QAbstractButton::clicked, m_window.data(), &QDialog::accept);
        m_navigation->show();
    }
}

void VeskRegistrationWizard::showError(const QString &text)
{
    // The box is the window's child: whatever happens to the window while it is up, the
    // box is deleted once only.
    QPointer<QMessageBox> box = new QMessageBox(QMessageBox::Critical, m_window ? m_window->windowTitle() : QString(),
                                                text, QMessageBox::Ok, m_window);
    box->setTextFormat(Qt::PlainText);
    VeskModalRunner::run(box);
    // Deleting through the QPointer: if the box already went with the window, data() is null and
    // nothing is deleted.
    delete box.data();
}

void VeskRegistrationWizard::wizardFinished()
{
    if (m_window)
        m_window->accept();
}

void VeskRegistrationWizard::finished(int)
{
    m_retryTimer->stop();
    // Waits for the archive thread: the archive is left as it was when it is stopped early.
    if (m_importer)
        m_importer->finish();
    emit closed();
    // Deleted later, as this runs inside the dialog's own signal.
    deleteLater();
}

void VeskRegistrationWizard::prepareImportForm()
{
    // Starts at the folder the importer proposes and lists its profiles at once.
    importFirstPage();
    m_directory->setText(QDir::toNativeSeparators(m_importer->getOldVeskSettingsDir()));
    readProfiles();
}

void VeskRegistrationWizard::importFirstPage()
{
    m_stack->setCurrentIndex(ImportProfilesPage);
    m_navigation->show();
    m_next->show();
    rewire(m_next, &VeskRegistrationWizard::importNextPage);
    m_back->show();
    m_back->setEnabled(true);
    // Import mode has no page before this one, so Back is disabled and unwired; in first run it
    // leads back to the choice page.
    if (m_mode == Import) {
        disconnect(m_back, nullptr, this, nullptr);
        m_back->setEnabled(false);
    } else {
        rewire(m_back, &VeskRegistrationWizard::prepareFirstRunForm);
    }
}

void VeskRegistrationWizard::changeDirectory()
{
    QPointer<VeskRegistrationWizard> alive(this);
    // A cancelled dialog gives an empty list, and value(0) an empty path, which clears the folder
    // and lists again.
    const QString chosen =
        VeskModalRunner::runFileDialog(m_window, QFileDialog::Directory, QFileDialog::AcceptOpen,
                                       translated("Select directory with old VeskNet settings", "nc"), QString())
            .value(0);
    // The file dialog runs its own loop; the wizard or its window may be gone when it returns.
    if (!alive || !m_window)
        return;
    m_directory->setText(chosen);
    readProfiles();
}

void VeskRegistrationWizard::readProfiles()
{
    const QString folder = m_directory->text();
    // The importer takes the folder and returns the profile names it finds there.
    const QStringList names = m_importer->setOldVeskSettingsDir(QDir::fromNativeSeparators(folder));
    m_profilesList->clear();
    if (!names.isEmpty()) {
        m_directoryLabel->setText(translated("Found Settings directory", "nc"));
        // Blocked so adding checked items does not run profilesListChanged for each one.
        const QSignalBlocker blocker(m_profilesList);
        for (const QString &name : names) {
            // The shown text is fitted to one line; the raw name is kept in UserRole, where
            // importStart reads it.
            auto *item = new QListWidgetItem(VeskGuiUtils::singleLineRemoteText(name, m_profilesList->fontMetrics()),
                                             m_profilesList);
            item->setData(Qt::UserRole, name);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(Qt::Checked);
        }
        m_profilesList->setEnabled(true);
        m_next->setEnabled(true);
        return;
    }
    // The label tells apart a profiles.dat that lists nothing from a folder without one.
    if (!folder.isEmpty() && QFileInfo::exists(QDir::fromNativeSeparators(folder) + QStringLiteral("/profiles.dat")))
        m_directoryLabel->setText(translated("No profiles found in Vesk directory", "nc"));
    else
        m_directoryLabel->setText(translated("Profiles file not found. Enter valid path", "nc"));
    m_profilesList->setEnabled(false);
    m_next->setEnabled(false);
}

void VeskRegistrationWizard::profilesListChanged(QListWidgetItem *)
{
    bool any = false;
    // Next stays on while at least one profile is checked; the loop stops at the first.
    for (int i = 0; i < m_profilesList->count() && !any; ++i)
        any = m_profilesList->item(i)->checkState() == Qt::Checked;
    m_next->setEnabled(any);
}

void VeskRegistrationWizard::importNextPage()
{
    // The categories page: Next starts the import, Back returns to the profile list.
    rewire(m_next, &VeskRegistrationWizard::importStart);
    rewire(m_back, &VeskRegistrationWizard::importFirstPage);
    m_back->setEnabled(true);
    m_stack->setCurrentIndex(ImportSettingsPage);
}

void VeskRegistrationWizard::importStart()
{
    m_stack->setCurrentIndex(ImportProgressPage);
    // Next is wired to finish but stays off until importFinished; Back is unwired and hidden for
    // the rest of the import.
    m_next->setEnabled(false);
    rewire(m_next, &VeskRegistrationWizard::wizardFinished);
    disconnect(m_back, nullptr, this, nullptr);
    m_back->hide();
    QStringList profiles;
    // Only checked profiles, by their raw names, go to the importer.
    for (int i = 0; i < m_profilesList->count(); ++i) {
        const QListWidgetItem *item = m_profilesList->item(i);
        if (item->checkState() == Qt::Checked)
            profiles << item->data(Qt::UserRole).toString();
    }
    m_importer->setProfiles(profiles);
    // The boxes are passed in the order history, accounts, settings, contacts.
    m_importer->import(m_historyBox->isChecked(), m_accountsBox->isChecked(), m_settingsBox->isChecked(),
                       m_contactsBox->isChecked());
}

void VeskRegistrationWizard::setStatus(QString status)
{
    // Escaped, so the importer's text is shown as it stands.
    m_importInfo->append(status.toHtmlEscaped());
}

void VeskRegistrationWizard::setProgress(int percent)
{
    // Clamped to 0 to 100, so an out-of-range value never overfills the bar.
    m_progress->setValue(qBound(0, percent, 100));
}

void VeskRegistrationWizard::importFinished()
{
    // This call arrives queued from the importer; the window may be gone by then.
    if (!m_window)
        return;
    m_next->setEnabled(true);
    veskFormPart<QLabel>(m_window, QStringLiteral("RegistrationWizard_ProgressLabel"))
        ->setText(translated("Finished", "nc"));
    m_progress->hide();
    // Next, already wired to finish, is rewired straight to accept and renamed Close.
    disconnect(m_next, nullptr, this, nullptr);
    connect(m_next, &QAbstractButton::clicked, m_window.data(), &QDialog::accept);
    m_next->setText(translated("Close", "nc"));
}
