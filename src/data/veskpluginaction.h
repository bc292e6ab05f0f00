#pragma once

#include "vesk_data_export.h"

#include "veskarg.h"

#include <QList>

class VeskPlugin;

// The system's callback: a plug-in, one of its member functions taking an argument list,
// and the arguments bound when the action was made. The receiver is not owned.
class VESK_DATA_EXPORT VeskPluginAction
{
public:
    typedef void (VeskPlugin::*Member)(QList<VeskArg> &);

    VeskPluginAction();
    VeskPluginAction(VeskPlugin *receiver, Member member, const QList<VeskArg> &data = QList<VeskArg>());
    VeskPluginAction(const VeskPlugin *receiver, Member member, const QList<VeskArg> &data = QList<VeskArg>());
    VeskPluginAction(const VeskPluginAction &other) = default;
    VeskPluginAction &operator=(const VeskPluginAction &other) = default;
    ~VeskPluginAction() = default;

    bool isValid() const { return m_receiver && m_member; }
    VeskPlugin *getReceiver() const { return m_receiver; }
    QList<VeskArg> getActionData() const { return m_data; }

    // A non-empty list replaces the bound data for this call; an empty one hands the member
    // the bound list itself, so what the member changes there stays with this action.
    void operator()(QList<VeskArg> &args);
    void operator()();

    bool operator==(const VeskPluginAction &other) const;
    bool operator!=(const VeskPluginAction &other) const { return !(*this == other); }

private:
    VeskPlugin *m_receiver;
    Member m_member;
    QList<VeskArg> m_data;
};
