#pragma once

class VeskP2PTransmission;

// How the plug-in drives the media session of one request.
class VeskP2PEngine
{
public:
    virtual void start(VeskP2PTransmission *transmission) = 0;
    virtual void stop() = 0;
    virtual void deleteLater() = 0;
    virtual ~VeskP2PEngine() = default;
};
