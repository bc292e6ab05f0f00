#pragma once

#include <QList>
#include <QString>

class VeskSpellCheckerPlugin;

// The loaded plug-ins that offer the service "spell", in the plug-in manager's order.
// A plug-in that offers the service without being a spell checker cannot answer: skipped.
QList<VeskSpellCheckerPlugin *> veskSpellCheckers();
