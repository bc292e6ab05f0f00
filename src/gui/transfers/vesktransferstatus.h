#pragma once

#include "vesk_gui_transfers_export.h"

// The states a transfer's owner reports. 2 and 3 mean the same here (the Gadu-Gadu transfers
// use 2, the web-mail downloads 3); 1, 4 and 5 are the finished ones.
class VESK_GUI_TRANSFERS_EXPORT VeskTransferStatus
{
public:
    enum Type { Waiting = 0, Rejected = 1, Transferring = 2, Downloading = 3, Aborted = 4, Completed = 5 };

    VeskTransferStatus &operator=(const VeskTransferStatus &) = default;
};
