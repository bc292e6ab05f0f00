#pragma once

#include "vesk_gui_transfers_export.h"

#include "veskarg.h"
#include "vesktransferstatus.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

class QAbstractButton;
class QItemSelection;
class QModelIndex;
class QStackedWidget;
class QStandardItem;
class QStandardItemModel;
class QTimer;
class QTreeView;
class QWidget;
class VeskSingleTransfer;

// The window that follows file transfers, one list for sending and one for receiving. It
// moves no bytes: a transfer's owner registers it under an id of its own, reports sizes,
// the current file and status changes, and hears the user's stop requests through
// transferClickStop. One per process; the application deletes it at shutdown.
class VESK_GUI_TRANSFERS_EXPORT VeskTransfersManager : public QObject
{
    Q_OBJECT

public:
    static VeskTransfersManager *getInstance();
    ~VeskTransfersManager() override;

    void start(const QString &id, const QString &peer, bool sending);
    void setTotalSize(QString id, quint64 bytes);
    void setCurrentSize(QString id, quint64 bytes);
    // Adds to the bytes counted so far.
    void appendCurrentSize(QString id, quint64 bytes);
    // The size changes nothing.
    void setCurrentFile(QString id, QString path, quint64 size);
    void setStatus(QString id, VeskTransferStatus::Type status, QString text);
    // Shows the transfer's list with its row selected; the window stays as it is.
    void select(QString id);

    // Where the time since a transfer's start is read: seconds since the epoch. Null
    // brings back the system clock.
    using Clock = qint64 (*)();
    static void setClock(Clock clock);

    static VeskTransfersManager *instance;

signals:
    // Five strings for a notification (event id, title, file name, icon path, empty text),
    // when a transfer was rejected, aborted or completed.
    void transferStopped(QList<VeskArg> args, QString id);
    void transferClickStop(QString id);

public slots:
    void show();

protected:
    VeskTransfersManager();

private slots:
    void stopClicked();
    void sendingClicked();
    void receivingClicked();
    void clearFinishedClicked();
    void gotoButtonClicked();
    void tick();
    void activated(const QModelIndex &index);
    void detailsTabClicked();
    void detailsCloseClicked();
    void selectionChanged(const QItemSelection &selected, const QItemSelection &deselected);

private:
    QList<VeskSingleTransfer *> getSelectedTransfers();
    void showList(QStandardItemModel *model);
    void updateProgress(VeskSingleTransfer *transfer);
    void applyStatus(VeskSingleTransfer *transfer, VeskTransferStatus::Type status, const QString &text);
    void repaintView();

    QWidget *m_window = nullptr;
    QTreeView *m_view = nullptr;
    QStandardItemModel *m_sendingModel = nullptr;
    QStandardItemModel *m_receivingModel = nullptr;
    QAbstractButton *m_stopButton = nullptr;
    QAbstractButton *m_sendingButton = nullptr;
    QAbstractButton *m_receivingButton = nullptr;
    QAbstractButton *m_clearButton = nullptr;
    QAbstractButton *m_gotoButton = nullptr;
    QHash<QString, VeskSingleTransfer *> m_transfersById;
    QHash<QStandardItem *, VeskSingleTransfer *> m_transfersByItem;
    QStackedWidget *m_stack = nullptr;
    QWidget *m_detailsTabs = nullptr;
    QHash<QWidget *, VeskSingleTransfer *> m_transfersByDetails;
    // Every record, also one whose id a later start took over.
    QList<VeskSingleTransfer *> m_records;
    QTimer *m_timer = nullptr;
};
