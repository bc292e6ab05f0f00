#pragma once

#include "vesktransferstatus.h"

#include <QList>
#include <QString>

class QStandardItem;
class QWidget;

// The manager's record of one transfer; the items belong to the row of the list's model.
class VeskSingleTransfer
{
public:
    QString id;
    bool sending = false;
    // Seconds since the epoch.
    qint64 startTime = 0;
    VeskTransferStatus::Type status = VeskTransferStatus::Waiting;
    QStandardItem *peerItem = nullptr;
    QStandardItem *nameItem = nullptr;
    QStandardItem *sizeItem = nullptr;
    QStandardItem *progressItem = nullptr;
    QStandardItem *timeItem = nullptr;
    QStandardItem *speedItem = nullptr;
    quint64 totalSize = 0;
    quint64 currentSize = 0;
    // The current size the previous tick saw.
    quint64 lastSize = 0;
    // Bytes a second.
    double averageSpeed = 0;
    QString folder;
    QString fileName;
    QWidget *detailsFrame = nullptr;
    QList<QStandardItem *> row;
};
