#pragma once

#include "vesk_gui_registration_wizard_export.h"

#include <QString>

// What the service's registration page hands back once an account is made: a marker and
// two empty elements whose attribute "n" carries the login and the password. The values
// are taken from the markup as they stand, entities and all.
struct VESK_GUI_REGISTRATION_WIZARD_EXPORT VeskRegistrationAnswer
{
    enum Status {
        // The page holds no marker: the user is still working in it.
        NoAnswer,
        // The marker is there, but an opener or a closer is missing or out of order.
        Incomplete,
        // Complete, but the login or the password cannot be an account's.
        Invalid,
        Confirmed
    };

    // Longest login and password taken from a page.
    static constexpr int maxLength = 256;

    // Reads the page's markup; a login must match idMask in full.
    static VeskRegistrationAnswer read(const QString &html, const QString &idMask);

    Status status = NoAnswer;
    QString login;
    QString password;
};
