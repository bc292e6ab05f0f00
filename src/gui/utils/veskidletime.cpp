#include "veskidletime.h"

#include "veskx11idletime.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QGuiApplication>
#include <QObject>

#include <memory>

namespace {

// Without the window system's count: the time since this program last received input.
class InputIdleTime : public QObject, public VeskIdleTime
{
public:
    InputIdleTime()
    {
        m_since.start();
        if (QCoreApplication *app = QCoreApplication::instance())
            app->installEventFilter(this);
    }

    qint64 idleMilliseconds() override { return m_since.elapsed(); }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseMove:
        case QEvent::Wheel:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TabletPress:
            m_since.restart();
            break;
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QElapsedTimer m_since;
};

// A platform without a desktop session (offscreen, minimal) has no user to be idle.
class NoIdleTime : public VeskIdleTime
{
public:
    qint64 idleMilliseconds() override { return 0; }
};

bool hasDesktopSession()
{
    const QString platform = QGuiApplication::platformName();
    return platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
}

VeskIdleTime *installedSource = nullptr;
// Used only after main(); no static initialiser reads it.
std::unique_ptr<VeskIdleTime> platformSource;  // clazy:exclude=non-pod-global-static

void dropPlatformSource()
{
    platformSource.reset();
}

// The platform's source holds a connection of its own to the window system: it goes with
// the application object, while the window system is surely still there.
VeskIdleTime *source()
{
    if (installedSource)
        return installedSource;
    if (!platformSource) {
        auto x11 = std::make_unique<VeskX11IdleTime>();
        if (!hasDesktopSession())
            platformSource = std::make_unique<NoIdleTime>();
        else if (x11->isAvailable())
            platformSource = std::move(x11);
        else
            platformSource = std::make_unique<InputIdleTime>();
        qAddPostRoutine(dropPlatformSource);
    }
    return platformSource.get();
}

} // namespace

VeskIdleTime::~VeskIdleTime() = default;

qint64 VeskIdleTime::current()
{
    return qMax<qint64>(0, source()->idleMilliseconds());
}

void VeskIdleTime::install(VeskIdleTime *idle)
{
    installedSource = idle;
}
