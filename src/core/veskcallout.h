#pragma once

#include "vesk_core_export.h"

#include <QObject>
#include <QPointer>

#include <memory>
#include <utility>

// Anything called out of a component (a bus signal, a receiver, a callback, a modal box)
// may delete the object that made the call. vesk_callOut makes the call and tells whether
// the object still exists afterwards; the caller touches it again only when it does.
//
// A QObject is watched as it is. Any other class makes itself watchable with an overload
// of vesk_watch for a pointer to it, found beside the class, that returns a watch on a
// QObject it owns or on a VeskLife member:
//     VeskLifeWatch vesk_watch(const VeskAccountConnection *connection);

// Held by an object that has no QObject to watch; dies with it. A copy is a new life.
class VESK_CORE_EXPORT VeskLife
{
public:
    VeskLife();
    VeskLife(const VeskLife &);
    VeskLife &operator=(const VeskLife &);
    ~VeskLife();

private:
    friend class VeskLifeWatch;
    std::shared_ptr<const char> m_token;
};

// Whether one object still exists. A watch on nothing (a null object) is never alive.
class VESK_CORE_EXPORT VeskLifeWatch
{
public:
    VeskLifeWatch() = default;
    explicit VeskLifeWatch(const QObject *object);
    explicit VeskLifeWatch(const VeskLife &life);

    bool isAlive() const;

private:
    QPointer<const QObject> m_object;
    std::weak_ptr<const char> m_life;
};

inline VeskLifeWatch vesk_watch(const QObject *object)
{
    return VeskLifeWatch(object);
}

// Runs call() and answers whether object survived it.
template<typename Object, typename Call> [[nodiscard]] bool vesk_callOut(const Object *object, Call &&call)
{
    const VeskLifeWatch watch = vesk_watch(object);
    std::forward<Call>(call)();
    return watch.isAlive();
}
