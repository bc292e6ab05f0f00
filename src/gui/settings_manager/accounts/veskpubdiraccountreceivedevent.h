#pragma once

#include "vesk_gui_accounts_tab_export.h"

#include "veskfield.h"

#include <QEvent>
#include <QList>

class VeskAccountConnection;

// Public-directory data that a protocol delivered for one account, sent to the open edit
// dialog. Its sender owns it.
class VESK_GUI_ACCOUNTS_TAB_EXPORT VeskPubdirAccountReceivedEvent : public QEvent
{
public:
    static const QEvent::Type eventType = QEvent::Type(1212);

    VeskPubdirAccountReceivedEvent(VeskAccountConnection *account, const QList<VeskField> &data);
    VeskPubdirAccountReceivedEvent(const VeskPubdirAccountReceivedEvent &other);
    VeskPubdirAccountReceivedEvent &operator=(const VeskPubdirAccountReceivedEvent &other);
    ~VeskPubdirAccountReceivedEvent() override;

    VeskAccountConnection *getAccount() const;
    QList<VeskField> getData() const;

private:
    VeskAccountConnection *m_account;
    QList<VeskField> m_data;
};
