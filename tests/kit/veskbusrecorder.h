#pragma once

#include "veskplugin.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

// A plug-in that stands for any plug-in on the bus in tests. It receives through two
// members (first and second), writes every call into a log that several recorders may
// share (so the order across receivers shows), and runs an optional reaction on receipt.
// The bus wrappers of VeskPlugin are public here so tests can drive them.
class VeskBusRecorder : public VeskPlugin
{
public:
    struct Call
    {
        QString receiver; // the recorder's name, "/2" appended for the second member
        QString ownerId;
        QList<VeskArg> args;
    };
    using Log = QList<Call>;
    using Reaction = std::function<void(VeskBusRecorder *self, const QString &ownerId, QList<VeskArg> &args)>;

    explicit VeskBusRecorder(const QString &name, std::shared_ptr<Log> log = std::make_shared<Log>());
    ~VeskBusRecorder() override;

    QString name() const override { return m_name; }
    QString icon(int) const override { return QString(); }
    QString author() const override { return QStringLiteral("tests"); }
    QString description() const override { return QString(); }
    int version() const override { return m_version; }
    QString web() const override { return QString(); }
    QString email() const override { return QString(); }
    bool load() override;
    void unload() override;

    void first(const QString &ownerId, QList<VeskArg> &args);
    void second(const QString &ownerId, QList<VeskArg> &args);

    // Connects first (or second) to a signal of ownerId.
    bool connectTo(const QString &ownerId, const QString &signal, bool useSecond = false);
    void disconnectFrom(const QString &ownerId, const QString &signal, bool useSecond = false);
    // Enters this plug-in in the manager's plug-in table under its id.
    void enterTable();
    void leaveTable();

    using VeskPlugin::addPluginDependency;
    using VeskPlugin::addPluginSettingsField;
    using VeskPlugin::postNotification;
    using VeskPlugin::setPluginSettingsUi;
    using VeskPlugin::signalEmit;
    using VeskPlugin::signalRegister;
    using VeskPlugin::signalUnregister;
    using VeskPlugin::updatePluginSettingsUi;

    // The receivers' names in call order.
    QStringList order() const;

    std::shared_ptr<Log> log;
    Reaction reaction;
    int loadCount = 0;
    int unloadCount = 0;
    int prefsUpdatedCount = 0;
    int m_version = 0x010203;

protected:
    void pluginPrefsUpdated() override { ++prefsUpdatedCount; }

private:
    void record(const QString &receiver, const QString &ownerId, QList<VeskArg> &args);

    QString m_name;
};
