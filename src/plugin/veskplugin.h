#pragma once

#include "vesk_plugin_export.h"

#include "veskarg.h"
#include "veskfield.h"
#include "veskpluginaction.h"
#include "veskservice.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

class QDebug;
class QWidget;
class VeskPluginLoader;
class VeskPluginPrivate;
class VeskPluginRosterHandler;

// The base of every plug-in: its self-description, its lifecycle, its preference fields
// and its access to the named-signal bus. Plain polymorphic class; plug-ins that need Qt
// signals also derive from QObject. The order of the virtual operations is part of the
// binary interface of plug-in libraries: keep it.
class VESK_PLUGIN_EXPORT VeskPlugin
{
public:
    enum Type { Plain = 0, Protocol = 1, Loader = 2 };

    // A receiver of bus signals: a member of the receiving plug-in, converted to this type.
    using Slot = void (VeskPlugin::*)(const QString &ownerId, QList<VeskArg> &args);

    virtual QString name() const = 0;
    virtual QString friendlyName() const;
    // 0 small, 1 medium, 2 big.
    virtual QString icon(int size) const = 0;
    virtual QString author() const = 0;
    virtual QString description() const = 0;
    // Major in bits 16 to 23, minor in 8 to 15, patch in 0 to 7.
    virtual int version() const = 0;
    virtual QString web() const = 0;
    virtual QString email() const = 0;
    virtual QList<VeskService> getProvidedServices() const;
    virtual QStringList getSettingsTags() const;
    virtual QList<QPair<QString, QString>> getSettingsLinks() const;
    virtual QStringList getSearchPhrases() const;
    virtual QString getLicenseName();
    virtual void setSttingsUi(QWidget *widget);
    virtual VeskPluginRosterHandler *getRosterHandler() const;

protected:
    // Plug-in objects are static objects of their libraries or singletons of their owners,
    // never deleted through this base.
    virtual ~VeskPlugin();

public:
    // Called by the plug-in manager only.
    virtual bool load() = 0;
    virtual void unload() = 0;

protected:
    // Called once at the end of every setPluginPrefs.
    virtual void pluginPrefsUpdated();

public:
    Type getType() const;
    // name() without a loader, else the loader's id, "." and name().
    QString getPluginId() const;
    // The plug-in's own folder in the shared cache, named after name() so it does not move
    // when the plug-in is loaded; created when missing.
    QString getCacheDir() const;
    QString getPluginSettingsUi() const;
    QList<VeskField> getPluginPrefs() const;
    // The first field whose id equals id exactly; a null field when none does.
    VeskField getPluginPref(const QString &id) const;
    // Updates combo-box preferences whose id matches without regard to case.
    bool setPluginPref(const QString &id, const QString &selectedId, const QStringList &ids, const QStringList &labels);
    // Writes value into every preference whose id matches without regard to case; a value
    // the field's kind does not take changes nothing and gives false.
    bool setPluginPref(const QString &id, const VeskArg &value, bool notify);
    // Applies stored fields, each only to preferences of its own kind.
    void setPluginPrefs(const QList<VeskField> &stored);
    QStringList getPluginDeps() const;
    QStringList getRegisteredSignals() const;
    void writeSettings();

protected:
    VeskPlugin();

    void signalRegister(const QString &name, const QList<VeskArg::Type> &types);
    void signalUnregister(const QString &name);
    void signalEmit(const QString &name, QList<VeskArg> args);
    bool slotConnect(const QString &ownerId, const QString &signalName, Slot slot);
    void slotDisconnect(const QString &ownerId, const QString &signalName, Slot slot);
    void setPluginSettingsUi(const QString &guiName);
    void updatePluginSettingsUi();
    void addPluginSettingsField(const VeskField &field);
    void addPluginDependency(const QString &pluginName);
    void postNotification(const QString &eventId, const QString &title, const QString &text, const QString &icon,
                          const QString &extra, const VeskPluginAction &action, const QList<VeskArg> &args);

private:
    Q_DISABLE_COPY(VeskPlugin)
    friend class VeskPluginManagerPrivate;
    friend class VeskPluginLoader;
    friend class VeskProtocol;

    bool setPrefValue(const QString &id, const VeskArg &value, bool notify, VeskField::Type onlyKind);

    VeskPluginPrivate *d;
};

VESK_PLUGIN_EXPORT QDebug operator<<(QDebug debug, const VeskPlugin *plugin);
