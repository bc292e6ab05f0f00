#pragma once

#include <utility>

// Calls a plug-in's member through a member pointer of one of its bases. Plug-ins hand the
// bus and their actions members of their own class converted to members of their plug-in
// base; the call is well defined, but GCC's vptr check inspects the object after the
// pointer's this-adjustment and reports every plug-in whose plug-in base is not its first
// base (a QObject first, as moc needs). The check is off for this one call only.
template <typename Object, typename Member, typename... Args>
__attribute__((no_sanitize("vptr"))) inline void vesk_callMember(Object *object, Member member, Args &&...args)
{
    (object->*member)(std::forward<Args>(args)...);
}
