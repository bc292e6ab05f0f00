#pragma once

#include "veskplugin.h"

#include <QList>
#include <QString>

#include <functional>

// A plug-in that receives plug-in actions in tests: every call of its member lands in
// calls, and an optional reaction runs on receipt.
class VeskActionRecorder : public VeskPlugin
{
public:
    explicit VeskActionRecorder(const QString &name = QStringLiteral("ActionRecorder"));
    ~VeskActionRecorder() override;

    QString name() const override { return m_name; }
    QString icon(int) const override { return QString(); }
    QString author() const override { return QStringLiteral("tests"); }
    QString description() const override { return QString(); }
    int version() const override { return 0x010000; }
    QString web() const override { return QString(); }
    QString email() const override { return QString(); }
    bool load() override { return true; }
    void unload() override { }

    // An action that calls receive on this plug-in, with bound data.
    VeskPluginAction action(const QList<VeskArg> &bound = QList<VeskArg>());
    void receive(QList<VeskArg> &args);

    QList<QList<VeskArg>> calls;
    std::function<void(QList<VeskArg> &args)> reaction;

private:
    QString m_name;
};
