#include "veskowntext.h"

#include "veskfield.h"

QString vesk_ownText(const QString &text)
{
    return text.isNull() ? QString() : QString(text.unicode(), text.size());
}

QStringList vesk_ownTexts(const QStringList &texts)
{
    QStringList copies;
    copies.reserve(texts.size());
    for (const QString &text : texts)
        copies.append(vesk_ownText(text));
    return copies;
}

QVariant vesk_ownValue(const QVariant &value)
{
    switch (value.userType()) {
    case QMetaType::QString:
        return vesk_ownText(value.toString());
    case QMetaType::QStringList:
        return vesk_ownTexts(value.toStringList());
    default:
        return value;
    }
}

QList<VeskField> vesk_ownFields(const QList<VeskField> &fields)
{
    QList<VeskField> copies;
    copies.reserve(fields.size());
    for (const VeskField &field : fields)
        copies.append(field.deepCopy());
    return copies;
}
