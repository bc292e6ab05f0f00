/*
 * Copies texts, and the values, fields, services and arguments that carry them, so that their
 * characters sit on the shared heap rather than in a library's read-only data or in raw buffers.
 * vesk_ownText holds the test and the copy that the other functions go back to. The list helpers
 * map it over each item in order, and vesk_ownArg picks a copy by the argument's type, recursing
 * into nested argument lists.
 */
#include "veskowntext.h"

#include "veskarg.h"
#include "veskfield.h"
#include "veskservice.h"
#include "vesktextformat.h"

namespace {
// Applies copy to each item, keeping order and size; an empty list gives an empty list.
template<typename T, typename Copy> QList<T> eachCopied(const QList<T> &items, Copy copy)
{
    QList<T> copies;
    copies.reserve(items.size());
    for (const T &item : items)
        copies.append(copy(item));
    return copies;
}
} // namespace

QString vesk_ownText(const QString &text)
{
    // Every library shares one heap, so a text allocated there is shared as it is; only
    // characters that lie elsewhere (a literal, raw data) are copied. Kept state calls this
    // for each text it takes, which stays as cheap as the plain copy it replaced.
    const QString::Data *data = const_cast<QString &>(text).data_ptr();
    // A heap text has a non-static ref and characters that start right after its header; a literal
    // has a static ref, and a raw-data text has an offset that points elsewhere.
    if (!data->ref.isStatic() && data->offset == qptrdiff(sizeof(QArrayData)))
        return text;
    return text.isNull() ? QString() : QString(text.unicode(), text.size());
}

QStringList vesk_ownTexts(const QStringList &texts)
{
    return eachCopied(texts, vesk_ownText);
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
    return eachCopied(fields, [](const VeskField &field) { return field.deepCopy(); });
}

VeskService vesk_ownService(const VeskService &service)
{
    return VeskService(vesk_ownText(service.getService()), vesk_ownText(service.getDisplay()),
                       vesk_ownText(service.getIcon()), vesk_ownText(service.getProtocol()), service.getAction());
}

VeskArg vesk_ownArg(const VeskArg &arg)
{
    switch (arg.getType()) {
    case VeskArg::String:
        return VeskArg(vesk_ownText(arg.toString()));
    case VeskArg::StringList:
        return VeskArg(vesk_ownTexts(arg.toStringList()));
    case VeskArg::ByteArray: {
        // A QByteArrayLiteral lies in its library as a QStringLiteral does.
        const QByteArray bytes = arg.toByteArray();
        // Non-null bytes are always copied, heap ones included; a null array keeps the argument as
        // it was.
        return bytes.isNull() ? arg : VeskArg(QByteArray(bytes.constData(), bytes.size()));
    }
    case VeskArg::Field:
        return VeskArg(arg.toField().deepCopy());
    case VeskArg::FieldList:
        return VeskArg(vesk_ownFields(arg.toFieldList()));
    case VeskArg::ArgList:
        return VeskArg(vesk_ownArgs(arg.toArgList()));
    case VeskArg::Service:
        return VeskArg(vesk_ownService(arg.toService()));
    case VeskArg::ServiceList:
        return VeskArg(eachCopied(arg.toServiceList(), vesk_ownService));
    case VeskArg::TextFormatList: {
        QList<VeskTextFormat> formats = arg.toTextFormatList();
        for (VeskTextFormat &format : formats) {
            format.color = vesk_ownText(format.color);
            // Only the two text members are copied; every other member of each format keeps its
            // value.
            format.family = vesk_ownText(format.family);
        }
        return VeskArg(formats);
    }
    default:
        return arg;
    }
}

QList<VeskArg> vesk_ownArgs(const QList<VeskArg> &args)
{
    return eachCopied(args, vesk_ownArg);
}

QHash<QString, VeskArg> vesk_ownArgs(const QHash<QString, VeskArg> &args)
{
    QHash<QString, VeskArg> copies;
    copies.reserve(args.size());
    for (auto it = args.cbegin(); it != args.cend(); ++it)
        copies.insert(vesk_ownText(it.key()), vesk_ownArg(it.value()));
    return copies;
}
