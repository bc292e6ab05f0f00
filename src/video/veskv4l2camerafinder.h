#pragma once

#include "veskcamera.h"

#include <memory>

class VeskV4l2Io;

// Lists the Video4Linux2 capture nodes anew at every call, so cameras plugged in or
// pulled out since show at once.
class VESK_VIDEO_EXPORT VeskV4l2CameraFinder : public VeskCameraFinder
{
public:
    explicit VeskV4l2CameraFinder(std::shared_ptr<VeskV4l2Io> io);

    // /dev/video* in number order that capture and stream (metadata and output nodes are
    // left out); each named by its /dev/v4l/by-id link when there is one.
    QList<VeskCamera *> getCameras() override;

private:
    std::shared_ptr<VeskV4l2Io> m_io;
};
