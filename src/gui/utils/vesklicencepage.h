#pragma once

#include "vesk_gui_utils_export.h"

#include <QString>

// A licence page of the program or of a plug-in (HTML), in the user's language. The page's own
// texts, each the whole content of a heading, paragraph, list item or table cell, are looked up
// in the catalogue ("translation", comment "licence page"); what the page quotes in its own
// wording (<pre>, <blockquote>) and what it marks translate="no" (names) stay as written.
class VESK_GUI_UTILS_EXPORT VeskLicencePage
{
public:
    VeskLicencePage() = delete;

    static QString translated(const QString &page);
    // The page of a file, read as UTF-8 and translated; empty when the file cannot be read.
    static QString read(const QString &path);
};
