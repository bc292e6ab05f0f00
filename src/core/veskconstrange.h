#pragma once

#include <type_traits>
#include <utility>

// What a range loop walks, as const, so that the loop cannot detach a shared Qt container.
// A named container is only viewed (as qAsConst does); a returned one is kept, as a const
// value, for the length of the loop.
template<typename T> const T &vesk_constRange(T &container)
{
    return container;
}

template<typename T, typename = std::enable_if_t<!std::is_lvalue_reference<T>::value>>
const T vesk_constRange(T &&container)
{
    return std::move(container);
}
