/*
 * Puts a recording tray backend and availability check in place for the fake tray's lifetime, and
 * restores the previous ones when it goes. Each backend the code under test asks for becomes a
 * Part that writes its calls into the owning VeskFakeTray, numbers itself in order of creation and
 * stays listed in m_parts while alive, so the tray can forward clicks and area rebuilds to the
 * receivers.
 */
#include "veskfaketray.h"

class VeskFakeTray::Part : public VeskTrayBackend
{
public:
    Part(VeskFakeTray *tray, Receiver *receiver)
        : tray(tray)
        , receiver(receiver)
        , number(tray->m_shown++)
    {
        tray->calls << QStringLiteral("create");
        tray->m_parts << this;
        ++tray->liveParts;
    }
    ~Part() override
    {
        tray->calls << QStringLiteral("destroy");
        tray->m_parts.removeOne(this);
        --tray->liveParts;
    }

    bool add(const QIcon &icon, const QString &toolTip) override { return record("add", icon, toolTip); }
    bool modify(const QIcon &icon, const QString &toolTip) override { return record("modify", icon, toolTip); }
    bool remove() override
    {
        tray->calls << QStringLiteral("remove");
        return true;
    }
    // A part without an entry in areas reports the shared area.
    QRect geometry() const override { return number < tray->areas.size() ? tray->areas.at(number) : tray->area; }

    bool record(const char *call, const QIcon &icon, const QString &toolTip)
    {
        tray->calls << QString::fromLatin1(call) + QLatin1Char(' ') + toolTip;
        tray->lastIcon = icon;
        // add and modify succeed exactly when accepts is set.
        return tray->accepts;
    }

    VeskFakeTray *tray;
    Receiver *receiver;
    int number;
};

VeskFakeTray::VeskFakeTray()
{
    m_previous =
        VeskTrayBackend::install([this](VeskTrayBackend::Receiver *receiver) { return new Part(this, receiver); });
    m_previousAvailability = VeskTrayBackend::installAvailability([this] { return accepts; });
}

VeskFakeTray::~VeskFakeTray()
{
    VeskTrayBackend::install(m_previous);
    VeskTrayBackend::installAvailability(m_previousAvailability);
}

bool VeskFakeTray::activate(QSystemTrayIcon::ActivationReason reason)
{
    if (m_parts.isEmpty())
        return false;
    // Only the newest live part hears the click.
    m_parts.last()->receiver->trayActivated(reason);
    return true;
}

void VeskFakeTray::recreateArea()
{
    // A copy is walked, so changes to m_parts made during the calls do not disturb the loop.
    const QList<Part *> parts = m_parts;
    for (Part *part : parts)
        part->receiver->trayAreaRecreated();
}
