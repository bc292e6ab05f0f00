/*
 * Lists the /dev/video* nodes through VeskV4l2Io, keeps those that can capture and stream, and
 * makes a VeskV4l2Camera for each one. A camera is named by its by-id link when such a link points
 * at the node. Each candidate node is opened only long enough to query its capabilities.
 */
#include "veskv4l2camerafinder.h"

#include "veskformat.h"
#include "veskv4l2camera.h"
#include "veskv4l2io.h"

#include <linux/videodev2.h>

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

namespace {

// A fixed text field of the driver's: not always terminated.
template<size_t N> QString fieldText(const __u8 (&field)[N])
{
    const char *text = reinterpret_cast<const char *>(field);
    // strnlen stops at the field's size when the driver left no terminator.
    return singleLineText(QString::fromUtf8(text, int(strnlen(text, N)))).trimmed();
}

// The number of a "videoN" name, or -1.
long nodeNumber(const QString &name)
{
    const QString digits = name.mid(5);
    if (!name.startsWith(QLatin1String("video")) || digits.isEmpty() || digits.size() > 6)
        return -1;
    for (const QChar c : digits) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return -1;
    }
    // video12 gives 12, while video, video1a and names with more than six digits give -1.
    return digits.toLong();
}

} // namespace

VeskV4l2CameraFinder::VeskV4l2CameraFinder(std::shared_ptr<VeskV4l2Io> io)
    : m_io(std::move(io))
{ }

QList<VeskCamera *> VeskV4l2CameraFinder::getCameras()
{
    std::vector<std::pair<long, QString>> nodes;
    const QStringList names = m_io->videoNodeNames();
    for (const QString &name : names) {
        const long number = nodeNumber(name);
        if (number >= 0)
            nodes.emplace_back(number, QStringLiteral("/dev/") + name);
    }
    // The pairs sort by number first, so video2 comes before video10.
    std::sort(nodes.begin(), nodes.end());
    const QMap<QString, QString> links = m_io->idLinks();

    QList<VeskCamera *> cameras;
    for (const auto &node : nodes) {
        const QString &path = node.second;
        const int fd = m_io->open(path);
        if (fd < 0)
            continue;
        v4l2_capability capability {};
        const int result = m_io->ioctl(fd, VIDIOC_QUERYCAP, &capability);
        // Closed before the result is checked, so a failed query leaves nothing open.
        m_io->close(fd);
        if (result < 0)
            continue;
        const quint32 caps =
            (capability.capabilities & V4L2_CAP_DEVICE_CAPS) ? capability.device_caps : capability.capabilities;
        if (!(caps & V4L2_CAP_VIDEO_CAPTURE) || !(caps & V4L2_CAP_STREAMING))
            continue;
        // The by-id link stays the same when the node's number changes on replugging.
        QString devName = path;
        // The first link in key order whose canonical target equals the node's path wins.
        for (auto link = links.cbegin(); link != links.cend(); ++link) {
            if (link.value() == path) {
                devName = link.key();
                break;
            }
        }
        auto *camera = new VeskV4l2Camera(m_io, devName);
        camera->setInfo(devName, fieldText(capability.card), fieldText(capability.driver),
                        fieldText(capability.bus_info));
        cameras.append(camera);
    }
    return cameras;
}
