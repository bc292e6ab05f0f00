/*
 * Starts kamailio as a SIP registrar for tests. configuration() builds its script from the added
 * users and the refusal reason. start() picks a free UDP port, writes that script into the
 * temporary folder, launches kamailio in the foreground, and then sends SIP OPTIONS until a 200
 * comes back. addUser and setRefusalReason only take effect if they come before start(), because
 * the script is written once there. stop() asks the process to end before killing it, and the
 * destructor calls it.
 */
#include "vesksipregistrar.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QHostAddress>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QUdpSocket>

namespace {

bool plainWord(const QString &text)
{
    // \A and \z anchor the whole string and + needs at least one character, so an empty string or
    // "a b" fails.
    static const QRegularExpression word(QStringLiteral("\\A[A-Za-z0-9._-]+\\z"));
    return word.match(text).hasMatch();
}

} // namespace

VeskSipRegistrar::VeskSipRegistrar()
{
    m_process.setProcessChannelMode(QProcess::MergedChannels);
}

VeskSipRegistrar::~VeskSipRegistrar()
{
    stop();
}

void VeskSipRegistrar::addUser(const QString &user, const QString &password)
{
    // Both values are pasted into double-quoted strings of the generated script, so this check
    // keeps it parseable; Q_ASSERT only checks in debug builds.
    Q_ASSERT(plainWord(user) && plainWord(password));
    m_users.append({user, password});
}

void VeskSipRegistrar::setRefusalReason(const QByteArray &reason)
{
    // The reason goes inside a quoted script string and then into the SIP status line, where a
    // quote, backslash or line break would break one or the other.
    Q_ASSERT(!reason.contains('"') && !reason.contains('\\') && !reason.contains('\n') && !reason.contains('\r'));
    m_reason = reason;
}

QString VeskSipRegistrar::address() const
{
    return QStringLiteral("127.0.0.1:%1").arg(m_port);
}

QByteArray VeskSipRegistrar::log() const
{
    // readAll consumes the merged output, so a second call returns only what arrived since the
    // first; const_cast is needed because reading is not const.
    return const_cast<QProcess &>(m_process).readAll();
}

quint16 VeskSipRegistrar::freeUdpPort()
{
    // Binding port 0 lets the system pick a port; the socket closes on return, so the port is free
    // but not held, and 0 means the bind failed.
    QUdpSocket socket;
    if (!socket.bind(QHostAddress::LocalHost, 0))
        return 0;
    return socket.localPort();
}

QByteArray VeskSipRegistrar::configuration() const
{
    QByteArray passwords;
    // Each user becomes one line, e.g. user "ann" with password "x1" gives if ($au == "ann")
    // $var(pw) = "x1";. The lines have no else, so for a duplicate name the last one wins.
    for (const auto &user : m_users)
        passwords += "    if ($au == \"" + user.first.toUtf8() + "\") $var(pw) = \"" + user.second.toUtf8() + "\";\n";
    // Routing: OPTIONS without a user answers 200 (the start probe); in-dialog requests are
    // relayed. REGISTER without Authorization is challenged; an unknown user (pw left empty) or a
    // failed digest gets 403 with m_reason, otherwise the contact is saved in memory (db_mode 0).
    // Anything else is looked up in the location table and relayed, or gets 404.
    return "#!KAMAILIO\n"
           "debug=2\n"
           "log_stderror=yes\n"
           "children=1\n"
           "listen=udp:127.0.0.1:"
        + QByteArray::number(m_port)
        + "\n"
          "loadmodule \"tm.so\"\n"
          "loadmodule \"sl.so\"\n"
          "loadmodule \"pv.so\"\n"
          "loadmodule \"maxfwd.so\"\n"
          "loadmodule \"textops.so\"\n"
          "loadmodule \"siputils.so\"\n"
          "loadmodule \"usrloc.so\"\n"
          "loadmodule \"registrar.so\"\n"
          "loadmodule \"auth.so\"\n"
          "loadmodule \"xlog.so\"\n"
          "modparam(\"usrloc\", \"db_mode\", 0)\n"
          // Its GRUUs would name the host without the port, where nothing listens.
          "modparam(\"registrar\", \"gruu_enabled\", 0)\n"
          "request_route {\n"
          "    xlog(\"L_INFO\", \"$rm $ru from $si:$sp\\n\");\n"
          "    if (!mf_process_maxfwd_header(\"10\")) { sl_send_reply(\"483\", \"Too Many Hops\"); exit; }\n"
          "    if (is_method(\"OPTIONS\") && $rU == $null) { sl_send_reply(\"200\", \"OK\"); exit; }\n"
          "    if (is_method(\"CANCEL\")) { if (t_check_trans()) t_relay(); exit; }\n"
          "    if (has_totag()) { if (is_method(\"ACK\") && !t_check_trans()) exit; t_relay(); exit; }\n"
          "    if (is_method(\"REGISTER\")) {\n"
          "        if (!is_present_hf(\"Authorization\")) { www_challenge(\"127.0.0.1\", \"0\"); exit; }\n"
          "        $var(pw) = \"\";\n"
        + passwords
        + "        if ($var(pw) == \"\" || !pv_www_authenticate(\"127.0.0.1\", \"$var(pw)\", \"0\")) {\n"
          "            sl_send_reply(\"403\", \""
        + m_reason
        + "\"); exit;\n"
          "        }\n"
          "        consume_credentials();\n"
          "        if (!save(\"location\")) sl_reply_error();\n"
          "        exit;\n"
          "    }\n"
          "    if (!lookup(\"location\")) { sl_send_reply(\"404\", \"Not Found\"); exit; }\n"
          "    t_relay();\n"
          "}\n";
}

bool VeskSipRegistrar::start()
{
    // A non-empty path list replaces the system PATH, so only /usr/sbin is searched.
    const QString program = QStandardPaths::findExecutable(QStringLiteral("kamailio"), {QStringLiteral("/usr/sbin")});
    // m_dir is invalid when the temporary folder could not be created.
    if (program.isEmpty() || !m_dir.isValid())
        return false;
    // The port is chosen before the script is written because its listen line and the probe both
    // embed it.
    m_port = freeUdpPort();
    QFile config(m_dir.filePath(QStringLiteral("kamailio.cfg")));
    // A short write or failed flush ends start() here; the QFile closes itself on return.
    if (!m_port || !config.open(QIODevice::WriteOnly) || config.write(configuration()) < 0 || !config.flush())
        return false;
    config.close();
    // Foreground, logging to stderr, its runtime files in the temporary folder, small memory.
    m_process.start(program,
                    {QStringLiteral("-f"), config.fileName(), QStringLiteral("-DD"), QStringLiteral("-E"),
                     QStringLiteral("-Y"), m_dir.path(), QStringLiteral("-m"), QStringLiteral("32"),
                     QStringLiteral("-M"), QStringLiteral("8")});
    // Up to 10 s for the process to launch; a bad script shows up later, in the probe.
    if (!m_process.waitForStarted(10000))
        return false;
    // kamailio can launch and then exit on a script error, so only a 200 to OPTIONS counts as
    // started; its log is printed to show why.
    if (!answersOptions()) {
        qWarning("kamailio did not answer: %s", log().constData());
        stop();
        return false;
    }
    return true;
}

bool VeskSipRegistrar::answersOptions()
{
    QUdpSocket socket;
    if (!socket.bind(QHostAddress::LocalHost, 0))
        return false;
    // The Via carries the probe socket's own port so the reply comes back to it; the Request-URI
    // has no user part, which the route's $rU == $null branch answers with 200.
    const QByteArray request = "OPTIONS sip:127.0.0.1:" + QByteArray::number(m_port)
        + " SIP/2.0\r\n"
          "Via: SIP/2.0/UDP 127.0.0.1:"
        + QByteArray::number(socket.localPort())
        + ";branch=z9hG4bKkit1\r\n"
          "From: <sip:kit@127.0.0.1>;tag=kit\r\n"
          "To: <sip:127.0.0.1>\r\n"
          "Call-ID: kit-probe\r\n"
          "CSeq: 1 OPTIONS\r\n"
          "Max-Forwards: 5\r\n"
          "Content-Length: 0\r\n\r\n";
    const QDeadlineTimer deadline(10000);
    // A fresh datagram goes out every 100 ms because kamailio may not be listening yet and UDP
    // drops silently; the loop also stops as soon as the process exits.
    while (!deadline.hasExpired() && m_process.state() == QProcess::Running) {
        socket.writeDatagram(request, QHostAddress::LocalHost, m_port);
        if (socket.waitForReadyRead(100)) {
            // One datagram is read per wait; an answer other than 200 is ignored and the request
            // is sent again.
            QByteArray answer(int(socket.pendingDatagramSize()), '\0');
            socket.readDatagram(answer.data(), answer.size());
            if (answer.startsWith("SIP/2.0 200"))
                return true;
        }
    }
    return false;
}

void VeskSipRegistrar::stop()
{
    // Never started or already exited: nothing to do, so calling stop() again, as the destructor
    // does, is harmless.
    if (m_process.state() == QProcess::NotRunning)
        return;
    // SIGTERM first with 5 s to exit, then kill with another 5 s.
    m_process.terminate();
    if (!m_process.waitForFinished(5000)) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}
