#pragma once

#include "veskcipher.h"

#include <QtGlobal>

#include <memory>

// What the plug-in keeps for one stream of one account connection. It is made when the
// stream starts and dropped when it ends, when the connection starts a new one and when
// the account is disabled, so a connection made later at the same address starts clean.
struct VeskNetConnectionState
{
    quint64 serial = 0;
    std::unique_ptr<Cipher> cipher;
    bool cipherAnswered = false;
};
