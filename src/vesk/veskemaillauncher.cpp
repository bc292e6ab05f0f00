#include "veskemaillauncher.h"

VeskEmailLauncher::VeskEmailLauncher(QObject *parent)
    : QObject(parent)
{ }

VeskEmailLauncher::~VeskEmailLauncher() = default;

void VeskEmailLauncher::checkUndeliveredMessages() { }

void VeskEmailLauncher::boorgardAction(const QUrl &) { }
