#pragma once

#include "veskarg.h"

#include <QSharedData>

// The shared record of a VeskArg. It is never written after construction, so copies of an
// argument can share it across threads without copy-on-write.
class VeskArgPrivate : public QSharedData
{
public:
    explicit VeskArgPrivate(VeskArg::Type type)
        : type(type)
    { }
    virtual ~VeskArgPrivate() = default;
    // Called only with a record of the same type.
    virtual bool equals(const VeskArgPrivate &other) const = 0;

    const VeskArg::Type type;
};

template<typename T> class VeskArgValue final : public VeskArgPrivate
{
public:
    VeskArgValue(VeskArg::Type type, const T &value)
        : VeskArgPrivate(type)
        , value(value)
    { }
    bool equals(const VeskArgPrivate &other) const override
    {
        return value == static_cast<const VeskArgValue<T> &>(other).value;
    }

    const T value;
};
