/*
 * Gives the fuzz targets one field template per stored kind, built afresh on each call, so that
 * fields read back from hostile input have a template of every kind to be matched against.
 */
#pragma once

// Field templates of every stored kind, for the targets that read stored fields back.
#include "veskfield.h"

#include <QDate>
#include <QList>

inline QList<VeskField> vesk_fuzzStoredFieldTemplates()
{
    // The twelve templates carry distinct keys, and the date's key is the only one longer than a
    // single letter.
    return {VeskField::comboBox("C", "combo", {"a", "b", "c"}, {"A", "B", "C"}, "a"),
            VeskField::checkBox("K", "check", false),
            VeskField::radioButton("R", "radio", true),
            VeskField::lineEdit("L", "line", "", 10),
            VeskField::dirEdit("D", "dir", "/"),
            VeskField::fileEdit("F", "file", "/"),
            VeskField::soundEdit("S", "sound", "/"),
            VeskField::passwordEdit("P", "password", "", 20),
            VeskField::textEdit("T", "text", ""),
            VeskField::spinBox("N", "spin", 100, 0, 1),
            VeskField::doubleSpinBox("X", "double", 10.0, 0.0, 1.0),
            VeskField::date("Day", "date", QDate(2000, 1, 1))};
}
