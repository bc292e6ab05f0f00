#pragma once

#include <QObject>
#include <QPointer>

class QComboBox;
class QImage;
class QSpinBox;
class QWidget;
class VeskCaptureRelay;

// A picture's size and the format and quality pictures are sent with. OK stores both as the
// plug-in's preferences. Lives as long as its form; keeps nothing of the picture.
class VeskImageProperties : public QObject
{
    Q_OBJECT

public:
    VeskImageProperties(VeskCaptureRelay *plugin, const QImage &image);
    ~VeskImageProperties() override;

public slots:
    void clickedOk();

private:
    VeskCaptureRelay *m_plugin;
    QPointer<QWidget> m_form;
    QSpinBox *m_quality = nullptr;
    QComboBox *m_format = nullptr;
};
