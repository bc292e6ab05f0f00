#pragma once

#include <QByteArray>
#include <QObject>

// Cuts a byte stream arriving in arbitrary pieces into packets of type (4), length (4)
// and body. A header announcing more than maxLength breaks the stream for good: nothing
// after it can be framed again.
class VeskP2PDataProcessor : public QObject
{
    Q_OBJECT

public:
    static constexpr quint32 maxLength = 1048576;

    explicit VeskP2PDataProcessor(QObject *parent = nullptr);
    ~VeskP2PDataProcessor() override;

    void processData(QByteArray &bytes);
    void processData(const char *data, int size);
    bool isBroken() const { return m_broken; }

signals:
    void processPacket(uint type, QByteArray &body);
    // Emitted once, when the stream breaks.
    void protocolError();

private:
    void resetPacket();

    unsigned char m_header[8];
    quint32 m_type = 0;
    int m_headerReceived = 0;
    int m_bodyReceived = 0;
    int m_bodyLength = 0;
    QByteArray m_body;
    bool m_broken = false;
};
