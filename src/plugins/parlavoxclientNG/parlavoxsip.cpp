/*
 * Runs one SIP softphone on a linphone core: startSip builds an in-memory core with only UDP and
 * routes the library's callbacks to this object through the core's user data. A timer then drives
 * linphone_core_iterate. The callbacks only update call state and queue notices; drive() counts
 * nested library calls, and flush() hands the notices to the listener only outside them, stopping
 * as soon as the listener has deleted the engine. Each call gets an integer id at its first
 * callback and holds a reference until its Released state or stopSip. startSip must succeed before
 * accounts, settings or calls do anything.
 */
#include "parlavoxsip.h"

#include "parlavoxsiptext.h"
#include "parlavoxtones.h"
#include "veskfield.h"
#include "veskguiutils.h"
#include "vesksettingsmanager.h"

#include <linphone/core.h>
#include <linphone/factory.h>
#include <linphone/logging.h>
#include <linphone/lpconfig.h>

#include <QCoreApplication>
#include <QDir>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <cmath>

Q_LOGGING_CATEGORY(lcParlavoxSip, "vesk.parlavox.sip")

namespace {

// Period of the iterate() timer; registration and call events only arrive during these iterations.
constexpr int iterateIntervalMs = 20;
// Byte limit handed to parlavoxCutUtf8 for the user name and the password.
constexpr int maxCredentialBytes = 128;
// Echo-canceller tail written into the core's config on each applySettings.
constexpr int echoTailMs = 400;
const char *const userAgent = "Parlavox [sip] linux";

QString translated(const char *text)
{
    return QCoreApplication::translate("translation", text, "parlavox");
}

QString fromLibrary(const char *text)
{
    return text ? QString::fromUtf8(text) : QString();
}

QString codecId(const LinphonePayloadType *type)
{
    return QStringLiteral("%1/%2/%3")
        .arg(fromLibrary(linphone_payload_type_get_mime_type(type)))
        .arg(linphone_payload_type_get_clock_rate(type))
        .arg(linphone_payload_type_get_channels(type));
}

LinphoneAddress *sipAddress(const QString &hostAndPort)
{
    return linphone_factory_create_address(linphone_factory_get(), ("sip:" + hostAndPort).toUtf8().constData());
}

} // namespace

ParlavoxSipListener::~ParlavoxSipListener() = default;

// Preference order after the chosen codec; setCodecOrder leaves only these and the chosen one
// enabled.
const QStringList ParlavoxSip::fixedCodecs = {
    QStringLiteral("GSM/8000/1"),  QStringLiteral("PCMA/8000/1"), QStringLiteral("PCMU/8000/1"),
    QStringLiteral("iLBC/8000/1"), QStringLiteral("G722/8000/1"), QStringLiteral("speex/8000/1"),
};

const char *const ParlavoxSip::defaultRegistrar = "sip.parlavox.invalid";

ParlavoxSip::ParlavoxSip(ParlavoxSipListener *listener, const ParlavoxSipConfig &config, QObject *parent)
    : QObject(parent)
    , m_listener(listener)
    , m_config(config)
    , m_iterateTimer(new QTimer(this))
{
    m_iterateTimer->setInterval(iterateIntervalMs);
    connect(m_iterateTimer, &QTimer::timeout, this, &ParlavoxSip::iterate);
}

ParlavoxSip::~ParlavoxSip()
{
    stopSip();
}

// The user data is set in startSip and cleared in stopSip, so callbacks during shutdown find no
// engine and are dropped.
ParlavoxSip *ParlavoxSip::engineOf(LinphoneCore *core)
{
    return static_cast<ParlavoxSip *>(linphone_core_get_user_data(core));
}

int ParlavoxSip::startSip()
{
    // Already running: nothing is rebuilt and 0 is returned.
    if (m_core)
        return 0;
    linphone_logging_service_set_log_level(linphone_logging_service_get(), LinphoneLogLevelError);

    const QString registrar =
        VeskSettingsManager::getInstance()
            ->readGlobalSetting(VeskField::lineEdit(QString(), QStringLiteral("parlavox_registrar"),
                                                    QString::fromLatin1(defaultRegistrar)))
            .getText()
            .trimmed();
    // A blank registrar setting falls back to defaultRegistrar.
    m_registrar = registrar.isEmpty() ? QString::fromLatin1(defaultRegistrar) : registrar;

    LinphoneFactory *factory = linphone_factory_get();
    // Calls here are voice only: the media library's plug-ins (its OpenGL video display, which
    // brings in GLEW and the GL libraries) would only cost memory. An empty path means the
    // default folder; /dev/null is never a folder, so none load.
    linphone_factory_set_msplugins_dir(factory, "/dev/null");
    // Kept in memory only: the library writes no settings file, database or password.
    LinphoneConfig *config = linphone_config_new_from_buffer("[storage]\nuri=:memory:\n");
    m_core = linphone_factory_create_core_with_config_3(factory, config, nullptr);
    linphone_config_unref(config);
    // -1 when the library could not create a core; no other state has changed.
    if (!m_core)
        return -1;
    linphone_core_set_user_data(m_core, this);
    linphone_core_set_zrtp_secrets_file(m_core, ":memory:");
    linphone_core_set_call_logs_database_path(m_core, ":memory:");
    linphone_core_set_user_agent(m_core, userAgent, nullptr);

    m_callbacks = linphone_factory_create_core_cbs(factory);
    linphone_core_cbs_set_account_registration_state_changed(
        m_callbacks, reinterpret_cast<LinphoneCoreCbsAccountRegistrationStateChangedCb>(&ParlavoxSip::onRegState));
    linphone_core_cbs_set_call_state_changed(
        m_callbacks, reinterpret_cast<LinphoneCoreCbsCallStateChangedCb>(&ParlavoxSip::onCallState));
    linphone_core_add_callbacks(m_core, m_callbacks);

    LinphoneTransports *transports = linphone_factory_create_transports(factory);
    // Only UDP on the configured port; a port of 0 turns TCP, TLS and DTLS off.
    linphone_transports_set_udp_port(transports, m_config.sipPort);
    linphone_transports_set_tcp_port(transports, 0);
    linphone_transports_set_tls_port(transports, 0);
    linphone_transports_set_dtls_port(transports, 0);
    linphone_core_set_transports(m_core, transports);
    linphone_transports_unref(transports);
    linphone_core_set_audio_port(m_core, m_config.rtpPort);
    linphone_core_enable_ipv6(m_core, FALSE);
    linphone_core_enable_video_capture(m_core, FALSE);
    linphone_core_enable_video_display(m_core, FALSE);
    linphone_core_set_use_info_for_dtmf(m_core, FALSE);
    linphone_core_set_use_rfc2833_for_dtmf(m_core, TRUE);
    // In file mode, the core plays playFile in place of the microphone and records the far side
    // into recordFile.
    if (m_config.fileMode) {
        linphone_core_set_use_files(m_core, TRUE);
        linphone_core_set_play_file(m_core, QFile::encodeName(m_config.playFile).constData());
        linphone_core_set_record_file(m_core, QFile::encodeName(m_config.recordFile).constData());
    }

    const QString cache = m_config.cacheDir.isEmpty()
        ? VeskSettingsManager::getInstance()->getCacheDir() + QStringLiteral("Parlavox")
        : m_config.cacheDir;
    const QString ring = parlavoxToneFile(ParlavoxTone::Ring, cache);
    const QString ringback = parlavoxToneFile(ParlavoxTone::Ringback, cache);
    // An empty tone path leaves the library's own tone in place.
    if (!ring.isEmpty())
        linphone_core_set_ring(m_core, QFile::encodeName(ring).constData());
    if (!ringback.isEmpty())
        linphone_core_set_ringback(m_core, QFile::encodeName(ringback).constData());

    const int status = linphone_core_start(m_core);
    // A failed start tears everything down again and passes the library's status on.
    if (status != 0) {
        stopSip();
        return status;
    }
    LinphoneTransports *used = linphone_core_get_transports_used(m_core);
    const int udpPort = used ? linphone_transports_get_udp_port(used) : 0;
    if (used)
        linphone_transports_unref(used);
    // No UDP port was bound, so there is no way to register; the core is stopped and -1 is
    // returned.
    if (udpPort <= 0) {
        qCWarning(lcParlavoxSip) << "Error: no transport is configured";
        stopSip();
        return -1;
    }

    // An empty preference applies fixedCodecs' order and disables every other codec.
    setCodecOrder(QString());
    applyLevels();
    m_iterateTimer->start();
    return 0;
}

void ParlavoxSip::stopSip()
{
    // Can run more than once: without a core only the fields are reset. The callbacks are removed
    // before linphone_core_stop, so call and registration changes during shutdown never reach this
    // object.
    m_iterateTimer->stop();
    if (m_core) {
        // Nothing the shutdown reports reaches this object any more.
        linphone_core_remove_callbacks(m_core, m_callbacks);
        linphone_core_cbs_unref(m_callbacks);
        m_callbacks = nullptr;
        linphone_core_set_user_data(m_core, nullptr);
        linphone_core_stop(m_core);
        // Drops the reference idOf took for each call still known.
        for (LinphoneCall *call : qAsConst(m_calls))
            linphone_call_unref(call);
        linphone_core_unref(m_core);
        m_core = nullptr;
    }
    m_calls.clear();
    m_callers.clear();
    m_confirmed.clear();
    m_account = nullptr;
    m_registered = false;
    m_accountId = -1;
    m_callId = -1;
    m_callState = Disconnected;
    m_callerNumber.clear();
    m_callCodec.clear();
    m_ring = Tone();
    m_ringback = Tone();
    m_notices.clear();
    m_pendingDtmf.clear();
}

int ParlavoxSip::addSipAccount(const QString &user, const QString &password)
{
    // Missing credentials queue an error and flush it at once; 1 is returned with no account made.
    if (user.isEmpty() || password.isEmpty()) {
        error(QCoreApplication::translate(
            "translation", "Please set credentials in <a href=\"settingspanel://Parlavox\">settings page</a>.",
            "Parlavox"));
        flush();
        return 1;
    }
    if (!m_core)
        return 1;

    LinphoneFactory *factory = linphone_factory_get();
    // Both addresses start as the registrar; only the identity gets the user name, and the
    // server's domain also serves as the authentication realm.
    LinphoneAddress *identity = sipAddress(m_registrar);
    LinphoneAddress *server = sipAddress(m_registrar);
    if (!identity || !server) {
        qCWarning(lcParlavoxSip) << "the registrar" << m_registrar << "is not a SIP host";
        if (identity)
            linphone_address_unref(identity);
        if (server)
            linphone_address_unref(server);
        return 1;
    }
    const QByteArray userBytes = parlavoxCutUtf8(user, maxCredentialBytes);
    const QByteArray passwordBytes = parlavoxCutUtf8(password, maxCredentialBytes);
    // The library escapes the user part: a name cannot change the rest of the address.
    linphone_address_set_username(identity, userBytes.constData());
    const QByteArray realm = fromLibrary(linphone_address_get_domain(server)).toUtf8();

    LinphoneAccountParams *params = linphone_core_create_account_params(m_core);
    linphone_account_params_set_identity_address(params, identity);
    linphone_account_params_set_server_address(params, server);
    linphone_account_params_set_register_enabled(params, TRUE);
    LinphoneAccount *account = linphone_core_create_account(m_core, params);
    linphone_account_params_unref(params);
    linphone_address_unref(identity);
    linphone_address_unref(server);

    LinphoneAuthInfo *auth =
        linphone_factory_create_auth_info(factory, userBytes.constData(), nullptr, passwordBytes.constData(), nullptr,
                                          realm.constData(), realm.constData());
    linphone_core_add_auth_info(m_core, auth);
    linphone_auth_info_unref(auth);

    m_account = account;
    m_registered = false;
    // Ids only grow, so a new account never reuses an earlier id.
    m_accountId = m_nextAccountId++;
    // The core keeps its own reference; ours goes before a call out may delete this engine.
    linphone_core_add_account(m_core, account);
    linphone_core_set_default_account(m_core, account);
    // The core keeps the account alive; m_account is compared by pointer in registrationChanged
    // only while the core holds it.
    linphone_account_unref(account);
    // Registration answers come in later iterations, never inside the calls above.
    return 0;
}

bool ParlavoxSip::applySettings(const ParlavoxSipSettings &settings)
{
    if (!m_core)
        return false;
    // self detects the engine being deleted by the listener during a flush; every exit after such
    // a call checks it. The result is true only when the account was re-added.
    const QPointer<ParlavoxSip> self(this);
    bool readded = false;
    if (settings.credentialsChanged) {
        // Calls are ended before the credentials change, since they were made under the old
        // account.
        if (m_callState == Incoming || m_callState == Calling || m_callState == InProgress) {
            if (!drive([this] { linphone_core_terminate_all_calls(m_core); }))
                return false;
        }
        if (m_account) {
            // m_account is cleared before removal, so registration answers the removal causes fail
            // the account check and are ignored.
            LinphoneAccount *old = m_account;
            m_account = nullptr;
            if (!drive([this, old] {
                    linphone_core_remove_account(m_core, old);
                    linphone_core_clear_all_auth_info(m_core);
                }))
                return false;
        }
        m_accountId = -1;
        addSipAccount(settings.userName, settings.password);
        // addSipAccount may have flushed notices, and the listener may have deleted this engine or
        // stopped the core.
        if (!self || !m_core)
            return readded;
        readded = true;
    }

    if (!settings.preferredCodec.isEmpty() && !setCodecOrder(settings.preferredCodec))
        error(translated("Could not set preffered codec."));
    linphone_config_set_int(linphone_core_get_config(m_core), "sound", "ec_tail_len", echoTailMs);
    linphone_core_enable_echo_cancellation(m_core, settings.echoCancellation);

    if (!settings.inputDevice.isEmpty() || !settings.outputDevice.isEmpty()) {
        // An empty name means that side is not changed; a name not in the device list gives -3 and
        // an error, and no device is set.
        const int capture = settings.inputDevice.isEmpty() ? 0 : findAudioDevice(settings.inputDevice);
        const int playback = settings.outputDevice.isEmpty() ? 0 : findAudioDevice(settings.outputDevice);
        if (capture == -3 || playback == -3)
            error(translated("Could not find selected device."));
        else if (!setAudioDevices(settings.inputDevice, settings.outputDevice))
            error(translated("Could not set active device."));
    }
    flush();
    return readded;
}

QList<ParlavoxAudioDevice> ParlavoxSip::audioDevices() const
{
    QList<ParlavoxAudioDevice> devices;
    if (!m_core)
        return devices;
    // The list and each device reference belong to the caller and are freed below.
    bctbx_list_t *list = linphone_core_get_extended_audio_devices(m_core);
    for (bctbx_list_t *item = list; item; item = item->next) {
        const auto *device = static_cast<const LinphoneAudioDevice *>(item->data);
        ParlavoxAudioDevice entry;
        entry.name = fromLibrary(linphone_audio_device_get_device_name(device));
        entry.canCapture = linphone_audio_device_has_capability(device, LinphoneAudioDeviceCapabilityRecord);
        entry.canPlay = linphone_audio_device_has_capability(device, LinphoneAudioDeviceCapabilityPlay);
        devices.append(entry);
    }
    bctbx_list_free_with_data(list, reinterpret_cast<bctbx_list_free_func>(linphone_audio_device_unref));
    return devices;
}

int ParlavoxSip::findAudioDevice(const QString &name) const
{
    const QList<ParlavoxAudioDevice> devices = audioDevices();
    for (int i = 0; i < devices.size(); ++i) {
        if (devices.at(i).name == name)
            return i;
    }
    return -3;
}

bool ParlavoxSip::setAudioDevices(const QString &input, const QString &output)
{
    bctbx_list_t *list = linphone_core_get_extended_audio_devices(m_core);
    bool ok = true;
    for (bctbx_list_t *item = list; item; item = item->next) {
        const auto *device = static_cast<const LinphoneAudioDevice *>(item->data);
        const QString name = fromLibrary(linphone_audio_device_get_device_name(device));
        const char *id = linphone_audio_device_get_id(device);
        if (!input.isEmpty() && name == input
            && linphone_audio_device_has_capability(device, LinphoneAudioDeviceCapabilityRecord))
            ok = linphone_core_set_capture_device(m_core, id) == 0 && ok;
        if (!output.isEmpty() && name == output
            && linphone_audio_device_has_capability(device, LinphoneAudioDeviceCapabilityPlay))
            ok = linphone_core_set_playback_device(m_core, id) == 0 && ok;
    }
    bctbx_list_free_with_data(list, reinterpret_cast<bctbx_list_free_func>(linphone_audio_device_unref));
    return ok;
}

QStringList ParlavoxSip::codecs() const
{
    QStringList ids;
    if (!m_core)
        return ids;
    bctbx_list_t *list = linphone_core_get_audio_payload_types(m_core);
    for (bctbx_list_t *item = list; item; item = item->next) {
        const auto *type = static_cast<const LinphonePayloadType *>(item->data);
        if (linphone_payload_type_enabled(type))
            ids.append(codecId(type));
    }
    bctbx_list_free_with_data(list, reinterpret_cast<bctbx_list_free_func>(linphone_payload_type_unref));
    return ids;
}

// Ranks the codecs: the preferred one, then fixedCodecs, then the rest, all compared
// case-insensitively. For "G722/8000/1" the order is G722, GSM, PCMA, PCMU, iLBC, speex, and any
// other codec follows disabled. If the preferred one is not among the core's codecs, nothing
// changes and false is returned.
bool ParlavoxSip::setCodecOrder(const QString &preferred)
{
    bctbx_list_t *list = linphone_core_get_audio_payload_types(m_core);
    QList<LinphonePayloadType *> all;
    for (bctbx_list_t *item = list; item; item = item->next)
        all.append(static_cast<LinphonePayloadType *>(item->data));

    QStringList order;
    if (!preferred.isEmpty())
        order.append(preferred);
    for (const QString &id : fixedCodecs) {
        if (id.compare(preferred, Qt::CaseInsensitive) != 0)
            order.append(id);
    }
    QList<LinphonePayloadType *> ranked;
    for (const QString &id : qAsConst(order)) {
        for (LinphonePayloadType *type : qAsConst(all)) {
            // contains() keeps one payload type from being ranked twice when two ids match it.
            if (!ranked.contains(type) && codecId(type).compare(id, Qt::CaseInsensitive) == 0)
                ranked.append(type);
        }
    }
    const bool found = preferred.isEmpty()
        || (!ranked.isEmpty() && codecId(ranked.first()).compare(preferred, Qt::CaseInsensitive) == 0);
    if (found) {
        bctbx_list_t *ordered = nullptr;
        for (LinphonePayloadType *type : qAsConst(all)) {
            if (!ranked.contains(type))
                ranked.append(type);
        }
        for (LinphonePayloadType *type : qAsConst(ranked)) {
            linphone_payload_type_enable(type, order.contains(codecId(type), Qt::CaseInsensitive));
            ordered = bctbx_list_append(ordered, type);
        }
        linphone_core_set_audio_payload_types(m_core, ordered);
        // Only the new list's nodes are freed here; the payload references go with the original
        // list below.
        bctbx_list_free(ordered);
    }
    bctbx_list_free_with_data(list, reinterpret_cast<bctbx_list_free_func>(linphone_payload_type_unref));
    return found;
}

void ParlavoxSip::makeCall(const QString &number)
{
    // Dialling only starts from Connected; during a call or before registration it does nothing.
    if (m_callState != Connected || !m_core)
        return;
    if (!parlavoxIsDialable(number)) {
        error(translated("This number cannot be dialled."));
        notify(Notice::Refresh);
        flush();
        return;
    }
    LinphoneAddress *to = sipAddress(m_registrar);
    if (!to) {
        error(translated("This number cannot be dialled."));
        flush();
        return;
    }
    // Set through the address, escaped by the library: never pasted into the URI text.
    linphone_address_set_username(to, number.toUtf8().constData());
    LinphoneCallParams *params = linphone_core_create_call_params(m_core, nullptr);
    linphone_call_params_enable_video(params, FALSE);
    // The invite can fire callbacks inside the library, where idOf records the call; m_calls.key
    // finds it here. A call already ended or failed by then leaves the state at Connected. params
    // and to are released inside, once the library has used them.
    drive([this, to, params] {
        LinphoneCall *call = linphone_core_invite_address_with_params(m_core, to, params);
        const int id = call ? m_calls.key(call, -1) : -1;
        if (id >= 0 && linphone_call_get_state(call) != LinphoneCallEnd
            && linphone_call_get_state(call) != LinphoneCallError) {
            m_callId = id;
            m_callState = Calling;
        } else {
            m_callId = -1;
            m_callState = Connected;
        }
        linphone_call_params_unref(params);
        linphone_address_unref(to);
        notify(Notice::Refresh);
    });
}

void ParlavoxSip::answerCall()
{
    if (m_callState != Incoming || !m_core)
        return;
    // Answers the current call only; a second incoming call does not become current while another
    // is.
    LinphoneCall *call = m_calls.value(m_callId);
    if (call)
        drive([call] { linphone_call_accept(call); });
}

void ParlavoxSip::hangUpAll()
{
    if (m_core)
        drive([this] { linphone_core_terminate_all_calls(m_core); });
}

void ParlavoxSip::dialDtmf(char key)
{
    if (!currentCall())
        return;
    // Digits typed while earlier ones are still being sent follow them, paced by the library.
    m_pendingDtmf.append(key);
    sendPendingDtmf();
}

void ParlavoxSip::sendPendingDtmf()
{
    LinphoneCall *call = currentCall();
    if (!call) {
        m_pendingDtmf.clear();
        return;
    }
    // A result of -2 keeps the digits for the next iteration; any other result drops them.
    if (!m_pendingDtmf.isEmpty() && linphone_call_send_dtmfs(call, m_pendingDtmf.constData()) != -2)
        m_pendingDtmf.clear();
}

void ParlavoxSip::setMicLevel(int value)
{
    // 20·log10 turns the level into decibels: 1 gives 0 dB, 0.5 gives about -6 dB.
    m_micLevel = parlavoxLevel(value);
    applyLevels();
}

void ParlavoxSip::setSoundLevel(int value)
{
    m_soundLevel = parlavoxLevel(value);
    applyLevels();
}

void ParlavoxSip::applyLevels()
{
    if (!m_core)
        return;
    // A level of 0 mutes; any other is a gain below or at unity.
    linphone_core_enable_mic(m_core, m_micLevel > 0);
    if (m_micLevel > 0)
        linphone_core_set_mic_gain_db(m_core, float(20 * std::log10(m_micLevel)));
    // A sound level of 0 leaves the playback gain as it was and mutes each call's speaker instead.
    if (m_soundLevel > 0)
        linphone_core_set_playback_gain_db(m_core, float(20 * std::log10(m_soundLevel)));
    for (LinphoneCall *call : qAsConst(m_calls))
        linphone_call_set_speaker_muted(call, m_soundLevel <= 0);
}

// on stops a second start from counting twice; count rises by one per start and falls by one per
// stop.
void ParlavoxSip::ringStart()
{
    if (m_ring.on)
        return;
    m_ring.on = true;
    ++m_ring.count;
}

void ParlavoxSip::ringbackStart()
{
    if (m_ringback.on)
        return;
    m_ringback.on = true;
    ++m_ringback.count;
}

// Each tone that is on is turned off and its count lowered; tones already off are skipped.
void ParlavoxSip::ringStop()
{
    for (Tone *tone : {&m_ring, &m_ringback}) {
        if (!tone->on)
            continue;
        tone->on = false;
        --tone->count;
    }
}

LinphoneCall *ParlavoxSip::currentCall() const
{
    return m_callId < 0 ? nullptr : m_calls.value(m_callId);
}

// The first callback for a call gives it the next id and takes a reference; later callbacks find
// the same id. Three calls seen in turn get 0, 1 and 2.
int ParlavoxSip::idOf(LinphoneCall *call)
{
    const int known = m_calls.key(call, -1);
    if (known >= 0)
        return known;
    const int id = m_nextCallId++;
    m_calls.insert(id, linphone_call_ref(call));
    return id;
}

QString ParlavoxSip::codecOf(LinphoneCall *call) const
{
    const LinphoneCallParams *params = linphone_call_get_current_params(call);
    const LinphonePayloadType *type = params ? linphone_call_params_get_used_audio_payload_type(params) : nullptr;
    return type ? fromLibrary(linphone_payload_type_get_mime_type(type)) : QString();
}

void ParlavoxSip::onRegState(LinphoneCore *core, LinphoneAccount *account, int state, const char *message)
{
    if (ParlavoxSip *engine = engineOf(core))
        engine->registrationChanged(account, state, message);
}

void ParlavoxSip::onCallState(LinphoneCore *core, LinphoneCall *call, int state, const char *message)
{
    if (ParlavoxSip *engine = engineOf(core))
        engine->callChanged(call, state, message);
}

void ParlavoxSip::registrationChanged(LinphoneAccount *account, int state, const char *message)
{
    // A removed account's last answers are no news about the present one.
    if (account != m_account)
        return;
    // Registration counts only while the last state is Ok; states other than Ok and Failed change
    // nothing more and send no refresh.
    m_registered = state == LinphoneRegistrationOk;
    if (state == LinphoneRegistrationOk) {
        // Only Disconnected or Error become Connected, so a renewed registration during a call
        // leaves the call state alone.
        if (m_callState == Disconnected || m_callState == Error)
            m_callState = Connected;
    } else if (state == LinphoneRegistrationFailed) {
        const LinphoneErrorInfo *info = linphone_account_get_error_info(account);
        QString phrase = info ? fromLibrary(linphone_error_info_get_phrase(info)) : QString();
        if (phrase.isEmpty())
            phrase = fromLibrary(message);
        m_callState = Error;
        error(parlavoxReasonHtml(phrase));
    } else {
        return;
    }
    notify(Notice::Refresh);
}

void ParlavoxSip::callChanged(LinphoneCall *call, int state, const char *message)
{
    const int id = idOf(call);
    switch (state) {
    case LinphoneCallIncomingReceived:
        incomingCall(call, id);
        break;
    case LinphoneCallOutgoingRinging:
        // A 180 without a body: the far side rings and sends no sound of its own.
        if (linphone_call_get_dir(call) == LinphoneCallOutgoing)
            ringbackStart();
        qCInfo(lcParlavoxSip, "Call %d state changed to %s (%s)", id,
               linphone_call_state_to_string(LinphoneCallState(state)), message ? message : "");
        break;
    case LinphoneCallConnected:
        callConfirmed(call, id);
        break;
    case LinphoneCallStreamsRunning:
    case LinphoneCallPaused:
    case LinphoneCallPausedByRemote:
        mediaChanged(call, id, state);
        break;
    case LinphoneCallEnd:
    case LinphoneCallError:
        callEnded(call, id);
        break;
    // Last state of a call: every record for its id is dropped, along with the reference idOf
    // took.
    case LinphoneCallReleased:
        m_calls.remove(id);
        m_callers.remove(id);
        m_confirmed.remove(id);
        m_ended.remove(id);
        linphone_call_unref(call);
        break;
    default:
        qCInfo(lcParlavoxSip, "Call %d state changed to %s", id,
               linphone_call_state_to_string(LinphoneCallState(state)));
        break;
    }
}

void ParlavoxSip::incomingCall(LinphoneCall *call, int id)
{
    QString remote;
    // The library's string is freed with bctbx_free once copied.
    if (char *text = linphone_address_as_string(linphone_call_get_remote_address(call))) {
        remote = QString::fromUtf8(text);
        bctbx_free(text);
    }
    const QString caller =
        VeskGuiUtils::singleLineRemoteText(parlavoxCallerNumber(remote), QFontMetrics(QGuiApplication::font()));
    m_callers.insert(id, caller);
    m_callerNumber = caller;
    m_callState = Incoming;
    notify(Notice::OpenWindow);
    notify(Notice::Refresh);
    ringStart();
    // The caller and the Incoming state always follow the new call, but the current id changes
    // only when there was no current call.
    if (m_callId == -1)
        m_callId = id;
    // The library answers 180 Ringing itself.
}

void ParlavoxSip::callConfirmed(LinphoneCall *call, int id)
{
    m_confirmed.insert(id);
    m_callState = InProgress;
    notify(Notice::Refresh);
    m_callCodec = codecOf(call);
    notify(Notice::StartTicker);
    if (m_callId == -1)
        m_callId = id;
}

void ParlavoxSip::mediaChanged(LinphoneCall *call, int id, int state)
{
    // Any change of media ends the ring and ringback tones.
    ringStop();
    if (state == LinphoneCallStreamsRunning) {
        linphone_call_set_speaker_muted(call, m_soundLevel <= 0);
        if (id == m_callId) {
            const QString codec = codecOf(call);
            // A codec change mid-call is shown only for the current call and only when the library
            // reports one.
            if (!codec.isEmpty() && codec != m_callCodec) {
                m_callCodec = codec;
                notify(Notice::Refresh);
            }
        }
        qCInfo(lcParlavoxSip, "Media for call %d is active", id);
    } else if (state == LinphoneCallPaused) {
        qCInfo(lcParlavoxSip, "Media for call %d is suspended (hold) by local", id);
    } else {
        qCInfo(lcParlavoxSip, "Media for call %d is suspended (hold) by remote", id);
    }
}

void ParlavoxSip::callEnded(LinphoneCall *call, int id)
{
    const LinphoneReason reason = linphone_call_get_reason(call);
    qCInfo(lcParlavoxSip, "Call %d is DISCONNECTED [reason=%d (%s)]", id, int(reason),
           linphone_reason_to_string(reason));
    const bool wasConfirmed = m_confirmed.contains(id);
    m_ended.insert(id);

    // Another call still going on becomes (or stays) the current one, with its own state.
    const auto live = [this](int call) { return m_calls.contains(call) && !m_ended.contains(call); };
    // The current call stays current while it is live; otherwise the highest live id takes over.
    // With calls 3 and 5 live and 3 ending, 5 becomes current.
    int current = live(m_callId) ? m_callId : -1;
    if (current == -1) {
        for (auto it = m_calls.cbegin(); it != m_calls.cend(); ++it) {
            if (live(it.key()))
                current = qMax(current, it.key());
        }
    }
    ringStop();
    // No call left: back to Connected, the ticker stops and the current id is cleared.
    if (current == -1) {
        m_callerNumber.clear();
        m_callState = Connected;
        notify(Notice::Refresh);
        notify(Notice::StopTicker);
        m_callId = -1;
        return;
    }
    m_callId = current;
    m_callerNumber = m_callers.value(current);
    // The new current call's state comes from its own history: confirmed means InProgress, and an
    // unconfirmed incoming call rings again.
    if (m_confirmed.contains(current)) {
        m_callState = InProgress;
    } else if (linphone_call_get_dir(m_calls.value(current)) == LinphoneCallIncoming) {
        m_callState = Incoming;
        ringStart();
    } else {
        m_callState = Calling;
    }
    // The ticker stops when the ended call was connected and the new current one is not.
    if (wasConfirmed && m_callState != InProgress)
        notify(Notice::StopTicker);
    notify(Notice::Refresh);
}

void ParlavoxSip::notify(Notice::Kind kind, const QString &text)
{
    m_notices.append(Notice {kind, text});
}

bool ParlavoxSip::drive(const std::function<void()> &libraryCall)
{
    // Nested drives only raise the count; notices queued inside wait for the outermost flush.
    ++m_inLibrary;
    libraryCall();
    --m_inLibrary;
    return flush();
}

bool ParlavoxSip::flush()
{
    // Inside the library or without a listener the notices stay queued, and true is returned
    // because this engine is still alive.
    if (m_inLibrary > 0 || !m_listener)
        return true;
    const QPointer<ParlavoxSip> self(this);
    while (!m_notices.isEmpty()) {
        // Notices go out in the order they were queued.
        const Notice notice = m_notices.takeFirst();
        switch (notice.kind) {
        case Notice::Refresh:
            m_listener->refreshCallWindow();
            break;
        case Notice::OpenWindow:
            m_listener->openWindow();
            break;
        case Notice::AppendError:
            m_listener->appendError(notice.text);
            break;
        case Notice::StartTicker:
            m_listener->startCallTimer();
            break;
        case Notice::StopTicker:
            m_listener->stopCallTimer();
            break;
        }
        // The listener may have deleted this engine.
        if (!self)
            return false;
    }
    return true;
}

void ParlavoxSip::iterate()
{
    if (!m_core)
        return;
    // Digits held back by a busy library are retried on each tick before the core iterates.
    if (!m_pendingDtmf.isEmpty())
        sendPendingDtmf();
    drive([this] { linphone_core_iterate(m_core); });
}
