#pragma once

#include <QModelIndex>

class QAbstractItemModel;
class VeskBuddy;

// The roster view's index of an entry, searched through the whole tree of the model
// (or of the proxy in front of it); invalid when the view does not show it.
QModelIndex vesk_rosterIndexOf(QAbstractItemModel *model, const VeskBuddy &buddy,
                               const QModelIndex &parent = QModelIndex());
