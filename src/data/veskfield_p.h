#pragma once

#include "veskfield.h"
#include "veskpluginaction.h"

#include <QSharedData>

class VeskFieldPrivate : public QSharedData
{
public:
    VeskField::Type type = VeskField::None;
    QString label;
    QString extendedDescription;
    QString id;
    QString group;
    QString suffix;
    QString validator;
    // The three slots: integer meaning (spin box, text length, combo index, checked flag)
    // and double meaning (double spin box) side by side.
    int maximum = 0;
    int minimum = 0;
    int value = 0;
    double doubleMaximum = 0.0;
    double doubleMinimum = 0.0;
    double doubleValue = 0.0;
    QStringList itemIds;
    QStringList itemLabels;
    QString text;
    QDate date;
    VeskPluginAction action;
    bool readOnly = false;
    bool visible = true;
    bool pressed = false;
    QByteArray imageData;
    QStringList depends;
};
