/*
 * The Parlavox softphone plug-in: it registers its settings, starts a SIP engine at load, draws a
 * call window through the GUI plug-in and asks the service's web panel about the account. Control
 * runs two ways. Window events reach guiValueChanged, which calls the engine according to the
 * current call state and then redraws through refreshCallWindow. The engine calls back through the
 * listener methods (refreshCallWindow, openWindow, appendError, startCallTimer, stopCallTimer).
 * The public fields number, durationText, errorText and the flag loaded are shared by all these
 * paths. loaded gates every user-facing entry point, so nothing reaches the engine before load has
 * finished or after unload has begun.
 */
#include "parlavox.h"

#include "parlavoxpanel.h"
#include "parlavoxpaneltext.h"
#include "veskaccountconnection.h"
#include "veskaccountmanager.h"
#include "veskbuddycontact.h"
#include "veskbuddycustom.h"
#include "veskcallout.h"
#include "veskcontextmenu.h"
#include "veskfield.h"
#include "veskformat.h"
#include "veskmainwindow.h"
#include "veskmessagebox.h"
#include "veskprotocol.h"
#include "vesksettingsmanager.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QTimer>

namespace {

// Selecting otherAccountId lends no account, so the credentials typed on the settings page stay in
// use. Accounts of homeProtocol are the ones offered for lending, and defaultPanel is used when
// the panel setting is empty.
const char *const otherAccountId = "__0";
const char *const homeProtocol = "vesknet";
const char *const defaultPanel = "https://panel.parlavox.invalid";
// The error box keeps this many of the last messages.
constexpr int maxErrors = 50;

// Every text goes through the "translation" context; the comment argument separates identical
// texts meant for different places.
QString translated(const char *text, const char *comment = "parlavox")
{
    return QCoreApplication::translate("translation", text, comment);
}

// Disconnected falls through to the final return, so that state and any value outside the switch
// both read "Disconnected".
QString stateText(ParlavoxSip::CallState state)
{
    switch (state) {
    case ParlavoxSip::Connected:
        return translated("Connected", "Parlavox");
    case ParlavoxSip::Incoming:
        return translated("Incoming call", "Parlavox");
    case ParlavoxSip::Calling:
        return translated("Calling", "Parlavox");
    case ParlavoxSip::InProgress:
        return translated("Call in progress", "Parlavox");
    case ParlavoxSip::Error:
        return translated("Error", "Parlavox");
    case ParlavoxSip::Disconnected:
        break;
    }
    return translated("Disconnected", "Parlavox");
}

} // namespace

// The timer is a QObject child of the plug-in, so it also dies with it. The label reads 0 at once,
// then the first tick after one second shows m_seconds = 1 and raises it to 2, so the shown number
// matches the elapsed seconds.
CallTimer::CallTimer(Parlavox *plugin)
    : QObject(plugin)
    , m_plugin(plugin)
    , m_timer(new QTimer(this))
{
    updateDuration(0);
    m_timer->setInterval(1000);
    connect(m_timer, &QTimer::timeout, this, &CallTimer::count);
    m_timer->start();
}

void CallTimer::count()
{
    updateDuration(m_seconds);
    ++m_seconds;
}

// durationText is stored even while no window is open, so refreshCallWindow can show it later. The
// codec name is asked from the engine only while one exists.
void CallTimer::updateDuration(int seconds)
{
    m_plugin->durationText = parlavoxDurationText(seconds, m_plugin->sip() ? m_plugin->sip()->callCodec() : QString());
    if (m_plugin->isWindowOpen())
        m_plugin->window.setWidgetValue(QStringLiteral("durationlabel"), m_plugin->durationText);
}

// The combo boxes start with no entries; fillSettingsLists fills devices, codecs and accounts once
// the engine runs.
Parlavox::Parlavox(const ParlavoxSipConfig &config)
    : m_config(config)
{
    addPluginSettingsField(
        VeskField::comboBox(translated("Select parlavox account"), QStringLiteral("accountname"), {}, {}, QString()));
    addPluginSettingsField(VeskField::lineEdit(translated("User name"), QStringLiteral("username"), QString(), 128));
    addPluginSettingsField(VeskField::passwordEdit(translated("Password"), QStringLiteral("password"), QString(), 128));
    addPluginSettingsField(VeskField::checkBox(translated("Echo cancellation"), QStringLiteral("aec"), true));
    addPluginSettingsField(
        VeskField::comboBox(translated("Output sound device"), QStringLiteral("outsounddev"), {}, {}, QString()));
    addPluginSettingsField(
        VeskField::comboBox(translated("Input sound device"), QStringLiteral("insounddev"), {}, {}, QString()));
    addPluginSettingsField(
        VeskField::comboBox(translated("Preferred codec"), QStringLiteral("codec"), {}, {}, QString()));
    addPluginSettingsField(
        VeskField::checkBox(translated("Show icon in main window", "nc"), QStringLiteral("show_icon"), true));
}

// After unload these pointers are null and the deletes do nothing; they only matter when the
// plug-in is destroyed while still loaded.
Parlavox::~Parlavox()
{
    delete m_accountChecker;
    delete m_terms;
    delete m_sip;
}

QString Parlavox::name() const
{
    return QStringLiteral("Parlavox");
}

QString Parlavox::friendlyName() const
{
    return translated("Parlavox", "friendly plugin name");
}

QString Parlavox::icon(int) const
{
    return QStringLiteral(":/icons/parlavox.png");
}

QString Parlavox::author() const
{
    return QStringLiteral("Vesk");
}

QString Parlavox::description() const
{
    return translated("Make calls with parlavox network", "plugin description");
}

int Parlavox::version() const
{
    return 65538;
}

QString Parlavox::web() const
{
    return QStringLiteral("https://vesk.example/");
}

QString Parlavox::email() const
{
    return QStringLiteral("support@vesk.example");
}

// The stored text is trimmed, and an empty setting falls back to the default. The URL is parsed in
// strict mode, and any scheme other than https yields an empty, invalid QUrl, which callers test
// with isValid, so for example an http address opens nothing.
QUrl Parlavox::panelBase()
{
    const QString text = VeskSettingsManager::getInstance()
                             ->readGlobalSetting(VeskField::lineEdit(QString(), QStringLiteral("parlavox_panel_url"),
                                                                     QString::fromLatin1(defaultPanel)))
                             .getText()
                             .trimmed();
    const QUrl url(text.isEmpty() ? QString::fromLatin1(defaultPanel) : text, QUrl::StrictMode);
    return url.scheme() == QLatin1String("https") ? url : QUrl();
}

// Order matters: the base plug-in first, then the resources, then the context-menu slot, then the
// engine. If startSip returns nonzero, the engine is deleted and the error recorded, and load
// fails.
bool Parlavox::load()
{
    if (!VeskUIPlugin::load())
        return false;
    Q_INIT_RESOURCE(parlavox);
    if (!slotConnect(QStringLiteral("__VeskPluginGui"), QStringLiteral("context_menu_requested"),
                     static_cast<Slot>(&Parlavox::contextMenuRequested)))
        return false;

    m_sip = new ParlavoxSip(this, m_config, this);
    if (m_sip->startSip() != 0) {
        delete m_sip;
        m_sip = nullptr;
        appendError(translated("Failed to initialize sip subsystem"));
        return false;
    }
    // Each call into the engine may unload the plug-in, which nulls m_sip, so load re-checks it
    // after every such call and stops.
    fillSettingsLists();
    if (!m_sip)
        return false;
    ParlavoxSipSettings settings;
    settings.preferredCodec = preferredCodec;
    settings.inputDevice = inputDevice;
    settings.outputDevice = outputDevice;
    settings.echoCancellation = echoCancellation;
    m_sip->applySettings(settings);
    if (!m_sip)
        return false;
    // The account is added with the current credentials here, so any earlier change mark is
    // already satisfied and is cleared first.
    credentialsChanged = false;
    m_sip->addSipAccount(userName, password);
    if (!m_sip)
        return false;

    // The checker and the terms object are made only after the engine is running. loaded is set
    // before the main-window action exists, because openCallWindow does nothing while it is false.
    m_accountChecker = new AccountChecker(this);
    m_terms = new ParlavoxTos(this);
    loaded = true;

    mainWindowAction =
        VeskAction(translated("Parlavox", "nc"), icon(1),
                   VeskPluginAction(this, static_cast<VeskPluginAction::Member>(&Parlavox::openCallWindow)), {});
    showMainWindowAction(getPluginPref(QStringLiteral("show_icon")).isChecked());
    return true;
}

// loaded goes false first, so GUI or engine callbacks arriving during teardown are ignored.
void Parlavox::unload()
{
    loaded = false;
    showMainWindowAction(false);
    delete m_accountChecker;
    m_accountChecker = nullptr;
    delete m_terms;
    m_terms = nullptr;
    // Requests still on their way answer nobody.
    qDeleteAll(findChildren<ParlavoxHTTPSRequester *>(QString(), Qt::FindDirectChildrenOnly));
    delete m_callTimer;
    m_callTimer = nullptr;
    if (m_sip)
        m_sip->hangUpAll();
    // The field is cleared before the close, so isWindowOpen already reads false while the GUI
    // plug-in handles the closing.
    if (isWindowOpen()) {
        VeskGui gui = window;
        window = VeskGui();
        gui.setClosed();
        gui.close();
    }
    window = VeskGui();
    VeskUIPlugin::unload();
    // The engine goes last, after the calls are hung up, the window is gone and the base plug-in
    // is unloaded.
    delete m_sip;
    m_sip = nullptr;
    Q_CLEANUP_RESOURCE(parlavox);
}

// A change of the typed user or password marks the credentials for the engine.
void Parlavox::pluginPrefsUpdated()
{
    const QString user = getPluginPref(QStringLiteral("username")).getText();
    const QString pass = getPluginPref(QStringLiteral("password")).getText();
    if (user != userName || pass != password) {
        userName = user;
        password = pass;
        credentialsChanged = true;
    }
    // Only an account the user chose lends its id and password to the telephony account.
    const QString selection = getPluginPref(QStringLiteral("accountname")).getSelectedId();
    if (!selection.isEmpty() && selection != QLatin1String(otherAccountId)) {
        VeskAccountManager *manager = VeskAccountManager::getInstance();
        const QList<VeskAccountConnection *> accounts = manager
            ? manager->getAccountsForProtocol(QString::fromLatin1(homeProtocol))
            : QList<VeskAccountConnection *>();
        for (VeskAccountConnection *account : accounts) {
            VeskProtocol *protocol = account->getProtocol();
            const QString shortId = protocol ? protocol->toShortId(account->getUid()) : account->getUid();
            if (shortId != selection)
                continue;
            const QString lent = account->getPassword();
            if (!lent.isEmpty() && (selection != userName || lent != password)) {
                userName = selection;
                password = lent;
                setPluginPref(QStringLiteral("username"), VeskArg(userName), true);
                setPluginPref(QStringLiteral("password"), VeskArg(password), true);
                credentialsChanged = true;
            }
            break;
        }
    }
    preferredCodec = getPluginPref(QStringLiteral("codec")).getSelectedId();
    inputDevice = getPluginPref(QStringLiteral("insounddev")).getSelectedId();
    outputDevice = getPluginPref(QStringLiteral("outsounddev")).getSelectedId();
    echoCancellation = getPluginPref(QStringLiteral("aec")).isChecked();
    // Before load the marks are dropped, since load adds the account with whatever credentials are
    // current.
    if (loaded) {
        applySettings();
        showMainWindowAction(getPluginPref(QStringLiteral("show_icon")).isChecked());
    } else {
        credentialsChanged = false;
    }
}

// The change mark is consumed before the engine call, so each change is sent once.
void Parlavox::applySettings()
{
    if (!m_sip)
        return;
    ParlavoxSipSettings settings;
    settings.userName = userName;
    settings.password = password;
    settings.credentialsChanged = credentialsChanged;
    settings.preferredCodec = preferredCodec;
    settings.inputDevice = inputDevice;
    settings.outputDevice = outputDevice;
    settings.echoCancellation = echoCancellation;
    credentialsChanged = false;
    // The engine call can unload the plug-in and delete the checker, so the account check is asked
    // only if the engine returns true and the checker still lives.
    const VeskLifeWatch checker(m_accountChecker);
    if (m_sip->applySettings(settings) && checker.isAlive())
        m_accountChecker->make_request();
}

// m_actionShown keeps the action from being added twice or removed when absent. Without a main
// window nothing changes and the flag keeps its old value.
void Parlavox::showMainWindowAction(bool show)
{
    VeskMainWindow *mainWindow = VeskMainWindow::getInstance();
    if (!mainWindow || show == m_actionShown)
        return;
    if (show)
        mainWindow->addAction(mainWindowAction);
    else
        mainWindow->removeAction(mainWindowAction);
    m_actionShown = show;
}

// Each list stores device names as ids beside the shown labels and keeps the current selection. An
// empty device or codec list only records an error and leaves that combo as it was.
void Parlavox::fillSettingsLists()
{
    if (!m_sip)
        return;
    const QList<ParlavoxAudioDevice> devices = m_sip->audioDevices();
    if (devices.isEmpty()) {
        appendError(translated("Failed to enumerate audio devices. probably none are installed."));
    } else {
        QStringList inputs;
        QStringList inputLabels;
        QStringList outputs;
        QStringList outputLabels;
        for (const ParlavoxAudioDevice &device : devices) {
            // The sound system's own "default" device is named in the user's language; the
            // stored choice stays the device's name.
            const QString label =
                device.name == QLatin1String("default") ? translated("default", "sound device") : device.name;
            if (device.canCapture) {
                inputs << device.name;
                inputLabels << label;
            }
            if (device.canPlay) {
                outputs << device.name;
                outputLabels << label;
            }
        }
        setPluginPref(QStringLiteral("insounddev"), getPluginPref(QStringLiteral("insounddev")).getSelectedId(), inputs,
                      inputLabels);
        setPluginPref(QStringLiteral("outsounddev"), getPluginPref(QStringLiteral("outsounddev")).getSelectedId(),
                      outputs, outputLabels);
    }
    const QStringList codecs = m_sip ? m_sip->codecs() : QStringList();
    if (codecs.isEmpty())
        appendError(translated("Failed to enumerate codecs."));
    else
        setPluginPref(QStringLiteral("codec"), getPluginPref(QStringLiteral("codec")).getSelectedId(), codecs, codecs);

    // With no accounts of the home protocol, the account combo is left untouched. Otherwise
    // otherAccountId comes last, and an empty current selection becomes otherAccountId.
    VeskAccountManager *manager = VeskAccountManager::getInstance();
    const QList<VeskAccountConnection *> accounts =
        manager ? manager->getAccountsForProtocol(QString::fromLatin1(homeProtocol)) : QList<VeskAccountConnection *>();
    if (accounts.isEmpty())
        return;
    QStringList ids;
    QStringList labels;
    for (VeskAccountConnection *account : accounts) {
        VeskProtocol *protocol = account->getProtocol();
        ids << (protocol ? protocol->toShortId(account->getUid()) : account->getUid());
        labels << account->getAlias();
    }
    ids << QString::fromLatin1(otherAccountId);
    labels << translated("Other account");
    const QString current = getPluginPref(QStringLiteral("accountname")).getSelectedId();
    // Nothing is lent unasked: without a choice the typed credentials stay.
    setPluginPref(QStringLiteral("accountname"), current.isEmpty() ? QString::fromLatin1(otherAccountId) : current, ids,
                  labels);
}

// A window is open only if it exists and is not yet marked closed; guiClosed and unload reset it
// to an invalid one.
bool Parlavox::isWindowOpen()
{
    return window.isValid() && !window.isClosed();
}

Parlavox::CallState Parlavox::callState() const
{
    return m_sip ? m_sip->callState() : ParlavoxSip::Disconnected;
}

// At most one window exists. A new window starts with the error box hidden and the funds label
// blank until showFunds fills it.
void Parlavox::openWindow()
{
    if (isWindowOpen() || !loaded)
        return;
    window = createGui(QStringLiteral("main"), this);
    if (!window.isValid())
        return;
    window.show();
    window.setStyleSheet(QStringLiteral("Parlavox_main"));
    window.setWidgetAttribute(QStringLiteral("errorboxframe"), VeskGuiWidgetAttribute::Show, false);
    window.setWidgetValue(QStringLiteral("accountfundslabel"), QString());
}

// The positive button is enabled for dialling (Connected) and answering (Incoming). The negative
// button is enabled in every state but Disconnected and Error. For an incoming call, or a call in
// progress with a known caller, number is replaced by the caller's number, so the display shows
// who is on the line.
void Parlavox::refreshCallWindow()
{
    if (!isWindowOpen())
        return;
    const CallState state = callState();
    const bool positive = state == ParlavoxSip::Connected || state == ParlavoxSip::Incoming;
    const bool negative = state != ParlavoxSip::Disconnected && state != ParlavoxSip::Error;
    const QString caller = m_sip ? m_sip->callerNumber() : QString();
    if (state == ParlavoxSip::Incoming || (state == ParlavoxSip::InProgress && !caller.isEmpty()))
        number = caller;
    window.setWidgetAttribute(QStringLiteral("positiveactionbutton"), VeskGuiWidgetAttribute::Enabled, positive);
    window.setWidgetAttribute(QStringLiteral("negativeactionbutton"), VeskGuiWidgetAttribute::Enabled, negative);
    window.setWidgetValue(QStringLiteral("statuslabel"), stateText(state));
    window.setWidgetValue(QStringLiteral("durationlabel"), state == ParlavoxSip::InProgress ? durationText : QString());
    // An undismissed error box replaces the menu frame until the user closes it.
    if (!errorDismissed) {
        window.setWidgetAttribute(QStringLiteral("errorboxframe"), VeskGuiWidgetAttribute::Show, true);
        window.setWidgetAttribute(QStringLiteral("menuframe"), VeskGuiWidgetAttribute::Show, false);
        window.setWidgetValue(QStringLiteral("errormessagetext"), errorText);
        window.setWidgetValue(QStringLiteral("errormessagelabel"), translated("Error description:"));
    } else {
        window.setWidgetAttribute(QStringLiteral("errorboxframe"), VeskGuiWidgetAttribute::Show, false);
        window.setWidgetAttribute(QStringLiteral("menuframe"), VeskGuiWidgetAttribute::Show, true);
    }
    window.setWidgetValue(QStringLiteral("displaycombo"), number);
}

// Only the last maxErrors messages are kept; a 51st message drops the oldest. The box text is
// rebuilt as HTML lines, and undismissing it makes the box reappear.
void Parlavox::appendError(const QString &text)
{
    m_errors << text;
    while (m_errors.size() > maxErrors)
        m_errors.removeFirst();
    errorText.clear();
    for (const QString &error : qAsConst(m_errors))
        errorText += error + QStringLiteral("<br/>");
    errorDismissed = false;
    refreshCallWindow();
}

// The previous ticker is deleted, so only one counts and each call starts again at zero.
void Parlavox::startCallTimer()
{
    delete m_callTimer;
    m_callTimer = new CallTimer(this);
}

void Parlavox::stopCallTimer()
{
    delete m_callTimer;
    m_callTimer = nullptr;
}

// callState() reads Disconnected without an engine, so the branches that call m_sip run only when
// one exists. Positive dials number when Connected or answers when Incoming; negative clears
// number when Connected or hangs up otherwise.
void Parlavox::guiValueChanged(QString, QString widget, VeskArg value)
{
    const VeskLifeWatch engine(m_sip);
    const CallState state = callState();
    if (widget == QLatin1String("displaycombo")) {
        number = value.toString();
    } else if (widget == QLatin1String("positiveactionbutton")) {
        if (state == ParlavoxSip::Connected)
            m_sip->makeCall(number);
        else if (state == ParlavoxSip::Incoming)
            m_sip->answerCall();
    } else if (widget == QLatin1String("negativeactionbutton")) {
        if (state == ParlavoxSip::Connected)
            number.clear();
        else if (state == ParlavoxSip::Incoming || state == ParlavoxSip::Calling || state == ParlavoxSip::InProgress)
            m_sip->hangUpAll();
    } else if (widget == QLatin1String("VolumeControlmicvolume")) {
        if (m_sip)
            m_sip->setMicLevel(value.toInt());
    } else if (widget == QLatin1String("VolumeControlsoundvolume")) {
        if (m_sip)
            m_sip->setSoundLevel(value.toInt());
    } else if (widget == QLatin1String("errorboxclosebutton")) {
        errorDismissed = true;
    } else if (widget == QLatin1String("accountpayhyperlinklabel")) {
        const QUrl start = parlavoxPanelStartPage(panelBase());
        if (start.isValid())
            QDesktopServices::openUrl(start);
    } else if (state == ParlavoxSip::Connected || state == ParlavoxSip::InProgress) {
        const QChar key = parlavoxKeypadKey(widget, state == ParlavoxSip::InProgress);
        if (!key.isNull()) {
            number += key;
            if (state == ParlavoxSip::InProgress)
                m_sip->dialDtmf(key.toLatin1());
        }
    }
    // A call into the engine may have unloaded the plug-in.
    if (!loaded || (m_sip && !engine.isAlive()))
        return;
    refreshCallWindow();
}

// Forgetting the window lets openWindow create a new one later.
void Parlavox::guiClosed(QString)
{
    window = VeskGui();
}

// With the engine in a usable state, the window opens and the checker is asked again. Otherwise
// the panel is asked about the account only while it is not known to be active; when it is known
// active and the engine is disconnected or failed, nothing happens.
void Parlavox::openCallWindow(QList<VeskArg> &)
{
    if (!loaded)
        return;
    const CallState state = callState();
    if (state != ParlavoxSip::Disconnected && state != ParlavoxSip::Error) {
        openWindow();
        refreshCallWindow();
        if (m_accountChecker)
            m_accountChecker->make_request();
    } else if (!accountActive) {
        requestAccountState();
    }
}

// The requester is parented to the plug-in, which lets unload delete it before it answers. A reply
// goes to getResults and a failure to parlavoxTellUnreachable.
void Parlavox::requestAccountState()
{
    auto *requester = new ParlavoxHTTPSRequester(this);
    requester->setRequest(ParlavoxIsActive, QString());
    connect(requester, &ParlavoxHTTPSRequester::getResults, this, &Parlavox::getResults);
    connect(requester, &ParlavoxHTTPSRequester::failed, this, &parlavoxTellUnreachable);
    requester->request();
}

// The first argument is the phone number set on the context-menu action. The arguments are then
// passed on unused.
void Parlavox::callWithParlavox(QList<VeskArg> &args)
{
    if (args.isEmpty())
        return;
    number = singleLineText(args.at(0).toString());
    openCallWindow(args);
}

// The first argument must be a pointer to the menu, and the menu's action data must begin with a
// buddy.
void Parlavox::contextMenuRequested(const QString &, QList<VeskArg> &args)
{
    if (!loaded || args.isEmpty() || args.at(0).getType() != VeskArg::Pointer)
        return;
    auto *menu = static_cast<VeskContextMenu *>(args.at(0).toPointer());
    if (!menu)
        return;
    const QList<VeskArg> data = menu->getActionData();
    if (data.isEmpty() || data.at(0).getType() != VeskArg::Buddy)
        return;
    QString phone;
    // For a contact, the last extra-info field with id "phone" wins. A custom buddy counts only
    // with subtype "phone". Any other menu leaves phone empty, and no action is added.
    if (menu->getId() == QLatin1String("roster_contact_items")) {
        const VeskBuddyContact contact(data.at(0).toBuddy());
        if (!contact.isValid())
            return;
        const QList<VeskField> extra = contact.getExtraInfo();
        for (const VeskField &field : extra) {
            if (field.getId() == QLatin1String("phone"))
                phone = field.getText();
        }
    } else if (menu->getId() == QLatin1String("roster_custom_items")) {
        const VeskBuddyCustom custom(data.at(0).toBuddy());
        if (!custom.isValid() || custom.getSubType() != QLatin1String("phone"))
            return;
        phone = custom.getAttrib(QStringLiteral("phone")).toString();
    }
    phone = singleLineText(phone).trimmed();
    if (phone.isEmpty())
        return;
    // The action goes at position 1 and carries the cleaned number as its argument for
    // callWithParlavox.
    menu->insertAction(1, translated("Call with Parlavox", "call with parlavox action"), QString(),
                       VeskPluginAction(this, static_cast<VeskPluginAction::Member>(&Parlavox::callWithParlavox)),
                       {VeskArg(phone)});
}

// A negative amount hides both labels, though the funds text is still set from it.
void Parlavox::showFunds(int hundredths)
{
    if (!isWindowOpen())
        return;
    const bool shown = hundredths >= 0;
    window.setWidgetAttribute(QStringLiteral("accountstatelabel"), VeskGuiWidgetAttribute::Show, shown);
    window.setWidgetAttribute(QStringLiteral("accountpayhyperlinklabel"), VeskGuiWidgetAttribute::Show, shown);
    window.setWidgetValue(QStringLiteral("accountfundslabel"), parlavoxFundsText(hundredths));
}

// The text starts as the "unavailable" message, which Unavailable keeps. NotActivated shows the
// terms and returns without a message box. Blocked and NoSuchAccount replace the text, and
// NoSuchAccount leaves accountActive as it was.
void Parlavox::getResults(const QString &reply)
{
    const char *text = "Sorry but the service is currently unavailable, please check your network connection.";
    switch (parlavoxAccountAnswer(reply)) {
    case ParlavoxAccountAnswer::NotActivated:
        accountActive = false;
        if (m_terms)
            m_terms->show();
        return;
    case ParlavoxAccountAnswer::Active:
        accountActive = true;
        break;
    case ParlavoxAccountAnswer::Blocked:
        accountActive = false;
        text = "Sorry. Your Parlavox account has ben blocked, please contact Parlavox staff.";
        break;
    case ParlavoxAccountAnswer::NoSuchAccount:
        text = "Account you provided in settings page, does not exist.";
        break;
    case ParlavoxAccountAnswer::Unavailable:
        break;
    }
    VeskMessageBox::information(translated("Sorry."), translated(text), QMessageBox::Ok, QMessageBox::Ok);
}
