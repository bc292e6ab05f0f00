#pragma once

#include "vesk_data_export.h"

#include <QByteArray>
#include <QExplicitlySharedDataPointer>
#include <QList>
#include <QString>
#include <QStringList>

class QDebug;
class VeskAccountConnection;
class VeskArgPrivate;
class VeskBuddy;
class VeskBuddyResource;
class VeskField;
class VeskPlugin;
class VeskPluginAction;
class VeskPresence;
class VeskService;
class VeskTextFormat;
class VeskXmlNode;

// The tagged value of the plug-in bus. It holds one value of one type, never converts,
// and copies share one immutable record, so a copy costs one atomic increment.
// Misuse (reading another type, assigning another type) throws std::runtime_error.
class VESK_DATA_EXPORT VeskArg
{
public:
    enum Type {
        None = 0,
        Char = 1,
        UChar = 2,
        Int = 3,
        UInt = 4,
        Int64 = 5,
        UInt64 = 6,
        Float = 7,
        Double = 8,
        String = 9,
        ByteArray = 10,
        StringList = 11,
        Bool = 12,
        Pointer = 13,
        PointerList = 14,
        Plugin = 15,
        Field = 16,
        FieldList = 17,
        XmlNode = 18,
        Buddy = 19,
        BuddyResource = 20,
        Account = 21,
        PluginAction = 22,
        Presence = 23,
        ArgList = 24,
        Service = 25,
        ServiceList = 26,
        TextFormatList = 27,
        Undefined = 28
    };

    VeskArg();
    VeskArg(const char &value);
    VeskArg(const unsigned char &value);
    VeskArg(const int &value);
    VeskArg(const unsigned int &value);
    VeskArg(const qint64 &value);
    VeskArg(const quint64 &value);
    VeskArg(const float &value);
    VeskArg(const double &value);
    VeskArg(const QString &value);
    // Text literals make a String, not a Bool or a Pointer.
    VeskArg(const char *value);
    VeskArg(const QByteArray &value);
    VeskArg(const QStringList &value);
    VeskArg(const bool &value);
    VeskArg(void *value);
    VeskArg(const QList<void *> &value);
    VeskArg(VeskPlugin *value);
    VeskArg(const VeskField &value);
    VeskArg(const QList<VeskField> &value);
    VeskArg(const VeskXmlNode &value);
    VeskArg(const VeskBuddy &value);
    VeskArg(const VeskBuddyResource &value);
    VeskArg(VeskAccountConnection *value);
    VeskArg(const VeskPluginAction &value);
    VeskArg(const VeskPresence &value);
    VeskArg(const QList<VeskArg> &value);
    VeskArg(const VeskService &value);
    VeskArg(const QList<VeskService> &value);
    VeskArg(const QList<VeskTextFormat> &value);

    VeskArg(const VeskArg &other);
    ~VeskArg();
    // A null argument takes a value of any type once; after that only values of its own type.
    VeskArg operator=(const VeskArg &other);

    Type getType() const;
    // "VeskArg::Int" and so on; empty for a null argument.
    QString getTypeName() const;
    // "VeskArg::Int" and so on, "VeskArg::Unknown" outside the enumeration.
    static QString typeName(Type type);

    char toChar() const;
    unsigned char toUChar() const;
    int toInt() const;
    unsigned int toUInt() const;
    qint64 toInt64() const;
    quint64 toUInt64() const;
    float toFloat() const;
    double toDouble() const;
    QString toString() const;
    QByteArray toByteArray() const;
    QStringList toStringList() const;
    bool toBool() const;
    void *toPointer() const;
    QList<void *> toPointerList() const;
    VeskPlugin *toPlugin() const;
    VeskField toField() const;
    QList<VeskField> toFieldList() const;
    VeskXmlNode toXmlNode() const;
    VeskBuddy toBuddy() const;
    VeskBuddyResource toBuddyResource() const;
    VeskAccountConnection *toAccount() const;
    VeskPluginAction toPluginAction() const;
    VeskPresence toPresence() const;
    QList<VeskArg> toArgList() const;
    VeskService toService() const;
    QList<VeskService> toServiceList() const;
    QList<VeskTextFormat> toTextFormatList() const;

    bool operator==(const VeskArg &other) const;
    bool operator!=(const VeskArg &other) const { return !(*this == other); }

    // Writes the value into the field by the field's kind; true exactly when the field changed.
    static bool setFieldValue(VeskField &field, const VeskArg &value);

private:
    template<typename T> void make(Type type, const T &value);
    template<typename T> const T &value(Type type) const;

    QExplicitlySharedDataPointer<VeskArgPrivate> d;
};

Q_DECLARE_TYPEINFO(VeskArg, Q_MOVABLE_TYPE);

VESK_DATA_EXPORT QDebug operator<<(QDebug debug, VeskArg::Type type);
VESK_DATA_EXPORT QDebug operator<<(QDebug debug, const VeskArg &arg);
