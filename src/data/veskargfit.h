#pragma once

#include "vesk_data_export.h"

#include "veskarg.h"

#include <QList>

#include <initializer_list>

// Receivers and actions read their bus lists by position, and the bus does not enforce
// the shapes it declares. This is the one check they make first: the list holds at least
// as many arguments as types, each of that type (Undefined takes any value that is set).
// A list that does not fit is reported on the debug log under the receiver's name.
VESK_DATA_EXPORT bool vesk_argsFit(const char *receiver, const QList<VeskArg> &args,
                                   std::initializer_list<VeskArg::Type> types);
