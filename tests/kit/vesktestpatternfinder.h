#pragma once

#include "veskcamera.h"
#include "veskimagetype.h"
#include "vesktestpatterncamera.h"

// A finder that shows one test-pattern camera, "pattern0"; install it with
// VeskCameraFactory::setFinderFactory([] { return new VeskTestPatternFinder; }).
class VeskTestPatternFinder : public VeskCameraFinder
{
public:
    QList<VeskCamera *> getCameras() override
    {
        auto *camera = new VeskTestPatternCamera(ImageType::RGB32, QSize(352, 288));
        camera->setInfo(QStringLiteral("pattern0"), QStringLiteral("Test pattern"), QStringLiteral("test"),
                        QStringLiteral("none"));
        return {camera};
    }
};
