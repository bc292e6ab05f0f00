#pragma once

#include "vesk_gui_settings_manager_export.h"

#include "veskfield.h"

#include <QList>
#include <QPointer>
#include <QRegExp>
#include <QString>
#include <QWidget>

class QStandardItem;
class VeskFieldWidget;
class VeskSettingsFrame;
class _VeskPluginData;

// The page behind one item of the settings tree: a section's fields, a plug-in's page or
// a ready widget, built into a VeskSettingsFrame when the item is opened. A page made
// from fields or a plug-in is built anew on each visit, so what the user edited and left
// comes back only through the window's pending changes.
class VESK_GUI_SETTINGS_MANAGER_EXPORT VeskSettingsPanel
{
public:
    // Item data roles of the settings tree.
    static const int panelRole = Qt::UserRole + 1;
    static const int pluginsViewRole = Qt::UserRole + 2;

    VeskSettingsPanel(const QList<VeskField> &fields, const QString &title);
    explicit VeskSettingsPanel(_VeskPluginData *pluginData);
    VeskSettingsPanel(QWidget *widget, const QString &title);
    ~VeskSettingsPanel();

    VeskSettingsPanel(const VeskSettingsPanel &) = delete;
    VeskSettingsPanel &operator=(const VeskSettingsPanel &) = delete;

    // The record an item carries, or null.
    static VeskSettingsPanel *of(const QStandardItem *item);
    // Hangs the record on the item (null takes it off); the caller deletes a record it replaces.
    static void attach(QStandardItem *item, VeskSettingsPanel *panel);

    // The frame to show; null when the page went while it was being built.
    QWidget *build();
    void leave();
    bool matches(const QRegExp &pattern) const;

    bool hasFields() const { return !m_fields.isEmpty(); }
    bool isChanged() const;
    QList<VeskField> changedFields() const;
    QList<VeskField> currentFields() const;
    void fillWithFields(const QList<VeskField> &fields);
    void clearChangedFields();
    // The widget in the frame's main area, or null.
    QWidget *mainWidget() const;

    bool notLoadedNoticeShown() const { return m_notLoadedNoticeShown; }
    QWidget *frame() const { return m_frame; }
    VeskFieldWidget *fieldWidget() const;
    _VeskPluginData *pluginData() const { return m_pluginData; }
    QList<VeskField> fields() const { return m_fields; }
    QString title() const { return m_title; }

    // "settingspanel://" followed by the name, percent-encoded; captioned with the name.
    static QString panelLink(const QString &name);
    // The name a link names: everything after "settingspanel://" (or "settingspanel:"),
    // percent-decoded; empty for text that is no such link.
    static QString panelName(const QString &link);

private:
    void fillPluginPage(VeskSettingsFrame *frame);
    // False when the page itself went meanwhile (a question box let the window be deleted).
    bool fillSectionPage(VeskSettingsFrame *frame);
    static bool labelsMatch(const QObjectList &children, const QRegExp &pattern);

    QList<VeskField> m_fields;
    QPointer<QWidget> m_frame;
    QPointer<VeskFieldWidget> m_fieldWidget;
    _VeskPluginData *m_pluginData = nullptr;
    bool m_rebuildOnOpen = true;
    QString m_title;
    bool m_notLoadedNoticeShown = false;
};
