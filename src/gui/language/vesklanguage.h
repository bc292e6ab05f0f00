#pragma once

#include "vesk_language_export.h"

#include <QTranslator>

// Loads and installs the program's catalogue and Qt's catalogue of its standard dialogs.
// A catalogue in the program folder's "languages" folder wins over the built-in one;
// for Qt's catalogue, Qt's own translations folder comes first.
class VESK_LANGUAGE_EXPORT VeskLanguage
{
public:
    // GUI thread only. Each call loads both catalogues again into the same translators.
    static void loadLanguage();

    static QTranslator translator;
    static QTranslator qtTranslator;
};
