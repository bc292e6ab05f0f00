#pragma once

#include "vesk_data_export.h"

#include <QString>

// The formatting of one run of a chat-room message.
class VESK_DATA_EXPORT VeskTextFormat
{
public:
    enum Style { Bold = 1, Italic = 2, Underline = 4 };

    VeskTextFormat();

    bool operator==(const VeskTextFormat &other) const;
    bool operator!=(const VeskTextFormat &other) const { return !(*this == other); }

    int start;
    int length;
    QString color;
    int size;
    QString family;
    int style;
};
