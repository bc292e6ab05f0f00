#pragma once

#include "vesk_gui_notification_export.h"

#include "vesknotificationrule.h"

#include <QByteArray>
#include <QList>
#include <QString>

class VeskNotificationMethod;

// The rules files: one per event, "<settings folder>notifications/<event id>", holding a
// "rules" element with one child per rule, named by the rule's method id and holding the
// rule's "fieldlist". The file lists an event's rules in the order they run.
//
// Files are outside input: a reader that gets one too large, too deeply nested, with a
// document type or not well-formed refuses it with an error text and reads no rules. Writes
// replace a file whole or leave it as it was.
//
// Usable on any profile's settings folder, loaded or not (the importer edits profiles it
// has just made): load() an event's rules, change them with update() and remove(), store().
class VESK_GUI_NOTIFICATION_EXPORT VeskNotificationRulesFile
{
public:
    static constexpr qint64 MaxFileSize = 1024 * 1024;
    static constexpr int MaxDepth = 32;

    // One child element of "rules", in document order.
    struct Element
    {
        QString name;
        bool hasChildren = false;
        // The first child when it is a "fieldlist" element, as a document of its own.
        QByteArray fieldList;
    };

    VeskNotificationRulesFile() = delete;

    // Event ids become file names: an empty id, or one holding "/", "\", ".." or a control
    // character, is refused.
    static bool isValidEventId(const QString &eventId);
    // Method ids become element names.
    static bool isValidMethodId(const QString &methodId);

    // Whether a method's default configuration for an event makes a rule: every list does
    // but one of exactly one null field.
    static bool makesRule(const QList<VeskField> &defaultConfig);

    // Null when there is no settings folder or the event id is refused.
    static QString path(const QString &settingsDir, const QString &eventId);

    static bool parse(const QByteArray &bytes, QList<Element> *elements, QString *error);
    // False with an error text when the file cannot be opened or parse() refuses it.
    static bool read(const QString &path, QList<Element> *elements, QString *error);
    // The settings an element stores for a method with these configuration fields: the
    // fields with the stored values; empty when the element holds no "fieldlist".
    static QList<VeskField> configOf(const Element &element, const QList<VeskField> &fields);

    // The file's bytes: UTF-8, no declaration, no white space between elements; rules
    // without a method are left out.
    static QByteArray serialise(const QList<VeskNotificationRule> &rules);
    static bool write(const QString &path, const QList<VeskNotificationRule> &rules, QString *error);

    // An event's rules in run order (their events are null): from its file when there is one
    // (entries of other methods skipped), else the methods' default rules. False with an
    // error text, and no rules, when the file exists and cannot be read.
    static bool load(const QString &settingsDir, const QString &eventId, const QList<VeskNotificationMethod *> &methods,
                     QList<VeskNotificationRule> *rules, QString *error);
    // Sets the configuration of the method's first rule, or puts a new rule in front.
    static void update(QList<VeskNotificationRule> &rules, VeskNotificationMethod *method,
                       const QList<VeskField> &config);
    // Removes the method's first rule; false when it has none.
    static bool remove(QList<VeskNotificationRule> &rules, const QString &methodId);
    static bool store(const QString &settingsDir, const QString &eventId, const QList<VeskNotificationRule> &rules,
                      QString *error);
};
