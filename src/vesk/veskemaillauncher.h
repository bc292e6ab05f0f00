#pragma once

#include "vesk_protocol_plugin_export.h"

#include <QObject>
#include <QUrl>

class VeskProtocolPlugin;

// The Qt side of the home-network plug-in (which is no QObject): the resend timer's
// receiver and the handler of "boorgard://" links in messages.
class VESK_PROTOCOL_PLUGIN_EXPORT VeskEmailLauncher : public QObject
{
    Q_OBJECT

public:
    explicit VeskEmailLauncher(QObject *parent = nullptr);
    ~VeskEmailLauncher() override;

    VeskProtocolPlugin *plugin = nullptr;

public slots:
    // Resending unacknowledged stanzas and answering the anti-spam robot arrive with
    // the message handling; until then both only take their calls.
    void checkUndeliveredMessages();
    void boorgardAction(const QUrl &url);
};
