#pragma once

#include "veskgaduprotocolhandler.h"

#include <QByteArray>
#include <QObject>

class QTextCodec;

// Cuts the bytes of an account's connection into frames and turns each known packet into
// one typed call of the handler. Handlers may run nested event loops (more bytes arrive
// and are only appended) and may delete the session that owns this reader.
class VeskGaduPacketReader : public QObject
{
    Q_OBJECT

public:
    static constexpr quint32 maxFrameLength = 1024 * 1024;
    static constexpr int maxUserlistData = 16 * 1024 * 1024;
    static constexpr int maxImageData = 1024 * 1024;

    explicit VeskGaduPacketReader(VeskGaduProtocolHandler *handler, QObject *parent = nullptr);
    ~VeskGaduPacketReader() override;

    // Without a handler every frame is dropped.
    void setHandler(VeskGaduProtocolHandler *handler);
    VeskGaduProtocolHandler *handler() const { return m_handler; }

    void feed(const QByteArray &bytes);
    void feed(const char *data, int size);

    // Set once a frame announced more than maxFrameLength; nothing is read after it.
    bool hasFailed() const { return m_failed; }

signals:
    // A frame longer than the bound arrived: the connection cannot be read any further.
    void protocolError();

private:
    bool dispatch(quint32 type, const QByteArray &payload);
    bool dispatchStatus(const QByteArray &payload);
    bool dispatchMessage(quint32 type, const QByteArray &payload);
    bool dispatchMultilogon(const QByteArray &payload);
    bool dispatchTransferInfo(const QByteArray &payload);
    bool appendImageData(const VeskGaduUin &sender, const char *data, int size, quint32 announced);

    VeskGaduProtocolHandler *m_handler;
    QTextCodec *m_codec;
    QByteArray m_buffer;
    int m_position = 0;
    bool m_typeRead = false;
    bool m_lengthKnown = false;
    quint32 m_type = 0;
    quint32 m_length = 0;
    bool m_reading = false;
    bool m_failed = false;
    QByteArray m_userlistData;
    QByteArray m_imageData;
    QByteArray m_imageName;
};
