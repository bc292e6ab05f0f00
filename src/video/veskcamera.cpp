/*
 * Holds a capture device's identity and its started flag, picks the user's camera, and hands out
 * camera finders. A finder enumerates devices as new camera objects; getDefaultCamera gets a
 * finder from the factory, lists the devices, brings the "capture_device" setting up to date with
 * them, and then asks the same finder for a fresh camera by the chosen id. The started flag is
 * guarded by the camera's mutex because a polling thread reads it while others may clear it. The
 * factory returns a test factory's finder when one is installed, otherwise a V4L2 finder.
 */
#include "veskcamera.h"

#include "veskfield.h"
#include "vesksettingsmanager.h"
#include "veskv4l2camerafinder.h"
#include "veskv4l2io.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QMutexLocker>
#include <QThread>

VeskCameraFrameReceiver::~VeskCameraFrameReceiver() = default;

VeskCamera::VeskCamera() = default;

VeskCamera::~VeskCamera() = default;

void VeskCamera::setInfo(const QString &devName, const QString &name, const QString &driver, const QString &busInfo)
{
    m_devName = devName;
    m_name = name;
    m_driver = driver;
    m_busInfo = busInfo;
}

void VeskCamera::setPixelFormat(int code)
{
    m_pixelFormat = code;
}

bool VeskCamera::isStarted() const
{
    // The lock makes the read consistent with setStarted from another thread; the polling loop of
    // a camera helper calls this on every pass.
    QMutexLocker lock(&m_mutex);
    return m_started;
}

void VeskCamera::setStarted(bool started)
{
    QMutexLocker lock(&m_mutex);
    m_started = started;
}

VeskCameraFinder::~VeskCameraFinder() = default;

// Enumerates every device and keeps only the first camera whose device name matches exactly; every
// other camera, including later duplicates, is deleted here, so the caller owns just the returned
// one. Returns null when nothing matches.
VeskCamera *VeskCameraFinder::getCamera(const QString &devName)
{
    VeskCamera *found = nullptr;
    const QList<VeskCamera *> cameras = getCameras();
    for (VeskCamera *camera : cameras) {
        if (!found && camera->getDevName() == devName)
            found = camera;
        else
            delete camera;
    }
    return found;
}

namespace {

// Id stored in the setting while no device is attached.
const char NoDevice[] = "no_video_device";

struct DeviceList
{
    QStringList ids;
    QStringList names;
};

// The field the setting is read through: key capture_device offering only the no-device entry.
VeskField defaultCaptureField()
{
    return VeskField::comboBox(QString(), QStringLiteral("capture_device"), {QString::fromLatin1(NoDevice)},
                               {QCoreApplication::translate("translation", "No video device found", "nc")}, QString());
}

// Chooses the camera from the stored setting and the attached devices, rewriting the
// setting when the devices changed. Runs on the settings store's thread.
QString reconcile(const DeviceList &devices)
{
    VeskSettingsManager *settings = VeskSettingsManager::getInstance();
    const VeskField stored = settings->readGlobalSetting(defaultCaptureField());
    QString selectedId = stored.getSelectedId();
    QString selectedLabel = stored.getSelectedLabel();
    // Example: stored id no_video_device, devices ["/dev/video0", "/dev/video1"]; the first
    // device, /dev/video0, is selected together with its label.
    if (selectedId == QLatin1String(NoDevice) && !devices.ids.isEmpty()) {
        selectedId = devices.ids.first();
        selectedLabel = devices.names.first();
    }
    if (!devices.ids.isEmpty()) {
        // A stored device that is no longer attached falls back to the first attached one.
        if (!devices.ids.contains(selectedId)) {
            selectedId = devices.ids.first();
            selectedLabel = devices.names.first();
        }
        // The setting is written only when the list of attached ids differs from the stored list.
        if (stored.getComboBoxIds() != devices.ids)
            settings->writeGlobalSetting(VeskField::comboBox(QString(), QStringLiteral("capture_device"), devices.ids,
                                                             devices.names, selectedId));
    }
    // With no devices attached nothing is written and the stored id comes back unchanged, for
    // example no_video_device.
    return selectedId;
}

} // namespace

VeskCamera *VeskCameraFinder::getDefaultCamera()
{
    // The unique_ptr deletes the finder on every return path, after getCamera has used it.
    std::unique_ptr<VeskCameraFinder> finder(VeskCameraFactory::getVeskCameraFinder());
    if (!finder)
        return nullptr;
    DeviceList devices;
    const QList<VeskCamera *> cameras = finder->getCameras();
    for (VeskCamera *camera : cameras) {
        devices.names.append(camera->getName());
        devices.ids.append(camera->getDevName());
        // Only names and ids are kept, so the list can be copied into the posted call after the
        // cameras are gone.
        delete camera;
    }

    // The settings store belongs to the application's thread; a start-up worker only
    // needs the setting brought up to date.
    QCoreApplication *app = QCoreApplication::instance();
    // Without an application object the reconcile runs right here on the calling thread.
    if (app && QThread::currentThread() != app->thread()) {
        QMetaObject::invokeMethod(
            app, [devices] { reconcile(devices); }, Qt::QueuedConnection);
        return nullptr;
    }

    const QString selectedId = reconcile(devices);
    // Rejects an empty id and an id kept from the store that no attached device has, such as
    // no_video_device.
    if (selectedId.isEmpty() || !devices.ids.contains(selectedId))
        return nullptr;
    // getCamera enumerates the devices a second time, so a device removed in between yields null.
    return finder->getCamera(selectedId);
}

namespace {

QMutex &factoryLock()
{
    // Function-local statics are built on first use, so the lock exists before any factory is
    // installed.
    static QMutex lock;
    return lock;
}

std::function<VeskCameraFinder *()> &installedFactory()
{
    static std::function<VeskCameraFinder *()> factory;
    return factory;
}

} // namespace

VeskCameraFinder *VeskCameraFactory::getVeskCameraFinder()
{
    std::function<VeskCameraFinder *()> factory;
    {
        // The function is copied under the lock and called after the lock is released, so a
        // concurrent setFinderFactory cannot change it during the call.
        QMutexLocker lock(&factoryLock());
        factory = installedFactory();
    }
    if (factory)
        return factory();
    // With no factory installed, the finder works on the system's V4L2 devices.
    return new VeskV4l2CameraFinder(VeskV4l2Io::system());
}

void VeskCameraFactory::setFinderFactory(const std::function<VeskCameraFinder *()> &factory)
{
    QMutexLocker lock(&factoryLock());
    installedFactory() = factory;
}
