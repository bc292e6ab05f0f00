#pragma once

#include "vesk_plugin_export.h"

#include "veskpluginaction.h"

#include <QObject>
#include <QPointer>

class VeskAccountConnection;
class VeskAccountConnectionPrivate;

// Tells whether the receiver of a plug-in action, and the account a call out names, are
// still there. Whatever holds an action across a call out or a wait for the user (a box
// shown without blocking, a queued request) keeps one of these beside it: once gone() was
// emitted the action must not run, since its plug-in was stopped (its library may be
// released) or its account deleted. An action without a receiver never goes.
class VESK_PLUGIN_EXPORT VeskActionGuard : public QObject
{
    Q_OBJECT

public:
    explicit VeskActionGuard(const VeskPluginAction &action, VeskAccountConnection *account = nullptr,
                             QObject *parent = nullptr);
    ~VeskActionGuard() override;

    bool isAlive() const { return m_alive; }

signals:
    // Emitted once, when the receiver is stopped or the account deleted.
    void gone();

private:
    void pluginStopping(VeskPlugin *plugin);
    void markGone();

    VeskPlugin *m_receiver;
    bool m_watchAccount;
    QPointer<VeskAccountConnectionPrivate> m_account;
    bool m_alive = true;
};
