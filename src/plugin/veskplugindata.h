#pragma once

#include "vesk_plugin_export.h"

#include "veskfield.h"
#include "veskservice.h"

#include <QList>
#include <QMetaType>
#include <QPair>
#include <QString>
#include <QStringList>

class _VeskProtocolData;

// The description of one available plug-in, built by a loader while it scans and owned by
// the plug-in manager from then on. Its key there, loaderId + "." + name, is the plug-in id
// of the plug-in it describes.
class VESK_PLUGIN_EXPORT _VeskPluginData
{
public:
    _VeskPluginData();
    ~_VeskPluginData();

    // loaderId + "." + name.
    QString key() const;

    QString name;
    QString friendlyName;
    QString author;
    QString description;
    qint32 version = 0;
    QString web;
    QString email;
    QString path;
    QStringList dependencies;
    QString loaderId;
    QString iconSmall;
    QString iconMedium;
    QString iconBig;
    QString licenseName;
    QStringList settingsTags;
    QStringList searchPhrases;
    QList<QPair<QString, QString>> settingsLinks;
    QList<VeskField> preferences;
    QList<VeskService> services;
    qint32 type = 0;
    // Owned; only for protocol plug-ins.
    _VeskProtocolData *protocolData = nullptr;
    bool loaded = false;
    bool hasSettingsUi = false;

private:
    Q_DISABLE_COPY(_VeskPluginData)
};

Q_DECLARE_METATYPE(_VeskPluginData *)
