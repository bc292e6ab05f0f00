#pragma once

#include "veskhttpstub.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

// A UPnP Internet gateway on loopback, written from the InternetGatewayDevice:1 and
// WANIPConnection:1 definitions: a device description and one WANIPConnection control
// point answering GetStatusInfo, GetExternalIPAddress, AddPortMapping and
// DeletePortMapping over SOAP. Mappings are granted as asked, so a loopback peer reaches
// the internal port at the external address, or refused with error 718. Every control
// action is recorded with its arguments.
class VeskScriptedIgd : public QObject
{
    Q_OBJECT

public:
    struct Action
    {
        QByteArray name;
        QHash<QByteArray, QByteArray> arguments;
    };

    explicit VeskScriptedIgd(QObject *parent = nullptr);

    bool listen();
    QUrl descriptionUrl() const;

    // "127.0.0.1" unless changed; "0.0.0.0" is a gateway without an outside connection.
    void setExternalAddress(const QByteArray &address);
    void setRefuseMappings(bool refuse);
    // How long the answer to a granted AddPortMapping is held back; the mapping itself is
    // made at once. 0 unless changed.
    void setMappingAnswerDelay(int milliseconds);

    QList<Action> actions() const;
    QList<Action> actions(const QByteArray &name) const;
    // Mappings granted and not deleted, as "TCP 40000" and the like.
    QStringList mappings() const;

private:
    VeskHttpStub::Answer control(const VeskHttpStub::Request &request);

    mutable QMutex m_mutex;
    QByteArray m_externalAddress = "127.0.0.1";
    bool m_refuse = false;
    int m_mappingAnswerDelay = 0;
    QList<Action> m_actions;
    QStringList m_mappings;
    // Last, so its thread stops before the state it answers from goes.
    VeskHttpStub m_http;
};
