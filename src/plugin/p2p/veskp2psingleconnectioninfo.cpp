#include "veskp2psingleconnectioninfo.h"

#include <QDateTime>

VeskP2PSingleConnectionInfo::VeskP2PSingleConnectionInfo()
    : created(QDateTime::currentSecsSinceEpoch())
    , m_self(QSharedPointer<VeskP2PSingleConnectionInfo *>::create(this))
{ }

VeskP2PSingleConnectionInfo::~VeskP2PSingleConnectionInfo()
{
    *m_self = nullptr;
}
