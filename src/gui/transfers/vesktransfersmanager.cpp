/*
 * Keeps a single window listing file transfers, with sending and receiving in separate item models
 * and one tree view switched between them. Callers start a transfer by id and then report its
 * total size, bytes done, current file and status by that same id; unknown ids are ignored. Each
 * record is owned by m_records and reached through three maps: by id, by its row's peer item, and
 * by its details frame. A timer tick turns the byte reports into average speed, time left and
 * current speed. The buttons emit stop requests by id, drop finished rows, and open folders, and
 * activating a row opens the file.
 */
#include "vesktransfersmanager.h"

#include "veskformat.h"
#include "veskmodalrunner.h"
#include "vesksettingsmanager.h"
#include "veskshortcutactions.h"
#include "veskshortcutsmanager.h"
#include "vesksingletransfer.h"
#include "vesktimescale.h"
#include "vesktransfersviewdelegate.h"
#include "veskuiloader.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCoreApplication>
#include <QDateTime>
#include <QDesktopServices>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLoggingCategory>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QShortcut>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QTimer>
#include <QTreeView>
#include <QUrl>
#include <QVBoxLayout>

#include <cmath>

// The category the constructor uses to warn when no form could be loaded.
Q_LOGGING_CATEGORY(lcVeskTransfers, "vesk.gui.transfers")

VeskTransfersManager *VeskTransfersManager::instance = nullptr;

namespace {

const int tickMsec = 2000;

enum Column { PeerColumn = 0, NameColumn, SizeColumn, ProgressColumn, TimeColumn, SpeedColumn, ColumnCount };

// Set by setClock(). While null, time is the wall clock in whole seconds since the epoch.
VeskTransfersManager::Clock clockSource = nullptr;

qint64 now()
{
    return clockSource ? clockSource() : QDateTime::currentSecsSinceEpoch();
}

QString translated(const char *text, const char *comment = nullptr)
{
    return QCoreApplication::translate("translation", text, comment);
}

QString statusText(const char *text)
{
    return translated(text, "file transfer status message");
}

// A double as a whole number of the target type, within its range (never a cast of inf or NaN).
template<typename T> T whole(double value)
{
    // Infinity and NaN give 0. Other values are clamped into the type's range and truncated. For
    // example whole<qint64>(99.7) is 99, and whole<quint64>(-5.0) clamps to 0.
    if (!std::isfinite(value))
        return 0;
    const double lowest = static_cast<double>(std::numeric_limits<T>::lowest());
    // The largest double below the type's maximum, so the cast stays defined.
    const double highest = std::nextafter(static_cast<double>(std::numeric_limits<T>::max()), 0.0);
    return static_cast<T>(std::trunc(qBound(lowest, value, highest)));
}

QString speedText(double bytesPerSecond)
{
    return formatSize(whole<quint64>(bytesPerSecond)) + QStringLiteral("/s");
}

bool isFinished(VeskTransferStatus::Type status)
{
    // Only these three count as finished, so only their rows are removed by Clear finished.
    return status == VeskTransferStatus::Rejected || status == VeskTransferStatus::Aborted
        || status == VeskTransferStatus::Completed;
}

bool isRunning(VeskTransferStatus::Type status)
{
    // Only these statuses get progress numbers and tick updates.
    return status == VeskTransferStatus::Transferring || status == VeskTransferStatus::Downloading;
}

// The constructor uses every one of these without null checks, so any form it gets, loaded or
// plain, must have them.
QList<VeskUILoader::Part> requiredParts()
{
    return {
        {"Transfers_TransfersView", &QTreeView::staticMetaObject},
        {"Transfers_StopButton", &QAbstractButton::staticMetaObject},
        {"Transfers_SendingButton", &QAbstractButton::staticMetaObject},
        {"Transfers_ReceivingButton", &QAbstractButton::staticMetaObject},
        {"Transfers_ClearFinishedButton", &QAbstractButton::staticMetaObject},
        {"Transfers_GotoButton", &QAbstractButton::staticMetaObject},
        {"Transfers_Stack", &QStackedWidget::staticMetaObject},
        {"Transfers_DetailsTabsFrame", &QWidget::staticMetaObject},
    };
}

// The last resort when not even the built-in form can be built: the same widgets, plainly laid out.
QWidget *plainForm()
{
    // Builds each required part by the same name. The view sits at page 0 of the stack, which
    // showList() switches to.
    auto *window = new QWidget;
    window->setObjectName(QStringLiteral("Transfers"));
    window->setWindowTitle(QStringLiteral("Transfers"));
    auto *layout = new QVBoxLayout(window);
    auto *buttons = new QHBoxLayout;
    layout->addLayout(buttons);
    const char *const names[][2] = {{"Transfers_SendingButton", "sending"},
                                    {"Transfers_ReceivingButton", "receiving"},
                                    {"Transfers_StopButton", "Stop"},
                                    {"Transfers_ClearFinishedButton", "Clear finished"},
                                    {"Transfers_GotoButton", "Open dir"}};
    for (const auto &name : names) {
        auto *button = new QPushButton(QLatin1String(name[1]), window);
        button->setObjectName(QLatin1String(name[0]));
        buttons->addWidget(button);
    }
    auto *details = new QWidget(window);
    details->setObjectName(QStringLiteral("Transfers_DetailsTabsFrame"));
    layout->addWidget(details);
    auto *stack = new QStackedWidget(window);
    stack->setObjectName(QStringLiteral("Transfers_Stack"));
    auto *view = new QTreeView;
    view->setObjectName(QStringLiteral("Transfers_TransfersView"));
    stack->addWidget(view);
    layout->addWidget(stack);
    return window;
}

template<typename T> T *part(QWidget *form, const char *name)
{
    return form->findChild<T *>(QLatin1String(name));
}

// Trailing slashes are stripped, so "/tmp/" gives "/tmp". A folder of only slashes would become
// empty and is turned back into "/".
QString openablePath(const QString &folder)
{
    QString path = folder;
    path.remove(QRegularExpression(QStringLiteral("/+$")));
    return path.isEmpty() ? QStringLiteral("/") : path;
}

} // namespace

// Created on first use. The destructor resets the pointer only when it is the instance being
// deleted.
VeskTransfersManager *VeskTransfersManager::getInstance()
{
    if (!instance)
        instance = new VeskTransfersManager;
    return instance;
}

void VeskTransfersManager::setClock(Clock clock)
{
    clockSource = clock;
}

VeskTransfersManager::VeskTransfersManager()
{
    m_window = VeskUILoader::getInstance()->loadUIWithParts(QStringLiteral("Transfers"), QWidget::staticMetaObject,
                                                            requiredParts());
    if (!m_window) {
        qCWarning(lcVeskTransfers) << "no usable form \"Transfers\": a plain window stands in";
        m_window = plainForm();
    }

    // Ctrl+W closes only this window. The shortcut is registered with the shortcut manager under
    // the Close action's stored name.
    auto *close = new QShortcut(QKeySequence(QStringLiteral("Ctrl+W")), m_window);
    close->setContext(Qt::WindowShortcut);
    connect(close, &QShortcut::activated, m_window, &QWidget::close);
    VeskShortcutsManager::getInstance()->setShortcut(VeskShortcutActions::Close.storedName(), close);

    m_stopButton = part<QAbstractButton>(m_window, "Transfers_StopButton");
    m_sendingButton = part<QAbstractButton>(m_window, "Transfers_SendingButton");
    m_receivingButton = part<QAbstractButton>(m_window, "Transfers_ReceivingButton");
    m_clearButton = part<QAbstractButton>(m_window, "Transfers_ClearFinishedButton");
    m_gotoButton = part<QAbstractButton>(m_window, "Transfers_GotoButton");
    m_stack = part<QStackedWidget>(m_window, "Transfers_Stack");
    m_detailsTabs = part<QWidget>(m_window, "Transfers_DetailsTabsFrame");

    auto *lists = new QButtonGroup(m_window);
    // An exclusive group, so exactly one of the two lists is checked at a time.
    lists->setExclusive(true);
    m_sendingButton->setCheckable(true);
    m_receivingButton->setCheckable(true);
    lists->addButton(m_sendingButton);
    lists->addButton(m_receivingButton);
    m_sendingButton->setChecked(true);

    m_view = part<QTreeView>(m_window, "Transfers_TransfersView");
    m_view->header()->setObjectName(QStringLiteral("Transfers_Header"));

    const QStringList headers {translated("peer", "peer label transfer manager"),
                               translated("name", "file name label transfer manager"),
                               translated("size", "file size label transfer manager"),
                               translated("progress", "transfer progress transfer manager"),
                               translated("time", "transfer eta transfer manager"),
                               translated("speed", "transfer speed transfer manager")};
    // Both models are created without a parent, so the destructor deletes them. Their items, and
    // through them the rows, belong to the models.
    m_sendingModel = new QStandardItemModel(0, ColumnCount);
    m_receivingModel = new QStandardItemModel(0, ColumnCount);
    m_sendingModel->setHorizontalHeaderLabels(headers);
    m_receivingModel->setHorizontalHeaderLabels(headers);

    m_view->setItemDelegateForColumn(ProgressColumn, new TransfersViewDelegate(m_view));
    m_view->setSortingEnabled(true);
    m_view->setRootIsDecorated(false);
    m_view->setSelectionMode(QAbstractItemView::ExtendedSelection);

    connect(m_stopButton, &QAbstractButton::clicked, this, &VeskTransfersManager::stopClicked);
    connect(m_sendingButton, &QAbstractButton::clicked, this, &VeskTransfersManager::sendingClicked);
    connect(m_receivingButton, &QAbstractButton::clicked, this, &VeskTransfersManager::receivingClicked);
    connect(m_clearButton, &QAbstractButton::clicked, this, &VeskTransfersManager::clearFinishedClicked);
    connect(m_gotoButton, &QAbstractButton::clicked, this, &VeskTransfersManager::gotoButtonClicked);
    connect(m_view, &QTreeView::activated, this, &VeskTransfersManager::activated);

    // Puts the sending list in the view, matching the button checked above.
    sendingClicked();

    m_timer = new QTimer(this);
    connect(m_timer, &QTimer::timeout, this, &VeskTransfersManager::tick);
    m_timer->start(VeskTimeScale::interval(tickMsec));
}

VeskTransfersManager::~VeskTransfersManager()
{
    // Records first; the items they point to are freed with the models.
    qDeleteAll(m_records);
    delete m_window;
    delete m_sendingModel;
    delete m_receivingModel;
    if (instance == this)
        instance = nullptr;
}

void VeskTransfersManager::show()
{
    m_window->show();
}

void VeskTransfersManager::start(const QString &id, const QString &peer, bool sending)
{
    show();
    // One record, with six non-editable items forming its row. The peer item is the record's key
    // in the view.
    auto *transfer = new VeskSingleTransfer;
    transfer->id = id;
    transfer->sending = sending;
    transfer->startTime = now();
    for (int column = 0; column < ColumnCount; ++column) {
        auto *item = new QStandardItem;
        item->setEditable(false);
        transfer->row << item;
    }
    transfer->peerItem = transfer->row.at(PeerColumn);
    transfer->nameItem = transfer->row.at(NameColumn);
    transfer->sizeItem = transfer->row.at(SizeColumn);
    transfer->progressItem = transfer->row.at(ProgressColumn);
    transfer->timeItem = transfer->row.at(TimeColumn);
    transfer->speedItem = transfer->row.at(SpeedColumn);
    transfer->peerItem->setText(singleLineText(peer));

    (sending ? m_sendingModel : m_receivingModel)->appendRow(transfer->row);
    if (sending) {
        m_sendingButton->setChecked(true);
        sendingClicked();
    } else {
        m_receivingButton->setChecked(true);
        receivingClicked();
    }
    m_records << transfer;
    // A repeated id takes over the id lookup. The earlier record stays in m_records and the item
    // map until it is cleared.
    m_transfersById.insert(id, transfer);
    m_transfersByItem.insert(transfer->peerItem, transfer);
}

void VeskTransfersManager::setTotalSize(QString id, quint64 bytes)
{
    VeskSingleTransfer *transfer = m_transfersById.value(id);
    if (!transfer)
        return;
    transfer->totalSize = bytes;
    // The size cell always shows the total here; setCurrentSize() and tick() write to other
    // columns.
    transfer->sizeItem->setText(formatSize(bytes));
}

void VeskTransfersManager::setCurrentSize(QString id, quint64 bytes)
{
    VeskSingleTransfer *transfer = m_transfersById.value(id);
    if (!transfer)
        return;
    transfer->currentSize = bytes;
    updateProgress(transfer);
    repaintView();
}

void VeskTransfersManager::appendCurrentSize(QString id, quint64 bytes)
{
    VeskSingleTransfer *transfer = m_transfersById.value(id);
    if (!transfer)
        return;
    // Adds to the running count instead of replacing it.
    transfer->currentSize += bytes;
    updateProgress(transfer);
    repaintView();
}

void VeskTransfersManager::setCurrentFile(QString id, QString path, quint64 size)
{
    // The size is ignored; only the file name and its absolute folder are kept, for display, Open
    // dir and activation.
    Q_UNUSED(size)
    VeskSingleTransfer *transfer = m_transfersById.value(id);
    if (!transfer)
        return;
    const QFileInfo file(path);
    transfer->fileName = file.fileName();
    transfer->folder = file.absolutePath();
    transfer->nameItem->setText(singleLineText(transfer->fileName));
}

void VeskTransfersManager::setStatus(QString id, VeskTransferStatus::Type status, QString text)
{
    VeskSingleTransfer *transfer = m_transfersById.value(id);
    if (!transfer)
        return;
    // The status is applied for every value, but only the three ending statuses below produce a
    // notification.
    applyStatus(transfer, status, text);

    QString event;
    QString title;
    switch (status) {
    case VeskTransferStatus::Aborted:
        event = QStringLiteral("info_notify");
        title = statusText("Transfer aborted");
        break;
    case VeskTransferStatus::Completed:
        // Kept as the notification rules know it.
        event = QStringLiteral("error_notify");
        title = transfer->sending ? statusText("File sent") : statusText("File received");
        break;
    case VeskTransferStatus::Rejected:
        event = QStringLiteral("info_notify");
        title = statusText("Transfer rejected");
        break;
    default:
        return;
    }
    // The payload is, in order: event name, title, file name, theme icon path and an empty string.
    const QList<VeskArg> args {
        VeskArg(event), VeskArg(title), VeskArg(transfer->fileName),
        VeskArg(VeskSettingsManager::getInstance()->getCurrentThemeDir() + QStringLiteral("icons/transfer.png")),
        VeskArg(QString())};
    emit transferStopped(args, id);
}

void VeskTransfersManager::applyStatus(VeskSingleTransfer *transfer, VeskTransferStatus::Type status,
                                       const QString &text)
{
    transfer->status = status;
    // Caller text replaces the default wording. The status is stored either way.
    if (!text.isEmpty()) {
        transfer->progressItem->setText(text);
        return;
    }
    switch (status) {
    case VeskTransferStatus::Waiting:
        transfer->progressItem->setText(statusText("waiting for acceptation"));
        break;
    case VeskTransferStatus::Rejected:
        transfer->progressItem->setText(statusText("rejected"));
        break;
    case VeskTransferStatus::Aborted:
    case VeskTransferStatus::Completed:
        transfer->progressItem->setText(status == VeskTransferStatus::Aborted ? statusText("aborted")
                                                                              : statusText("completed"));
        // The average speed is shown only if a tick ever saw bytes (lastSize non-zero). Otherwise
        // the speed cell keeps its last text.
        if (transfer->lastSize != 0)
            transfer->speedItem->setText(speedText(transfer->averageSpeed));
        break;
    default:
        break;
    }
}

void VeskTransfersManager::select(QString id)
{
    VeskSingleTransfer *transfer = m_transfersById.value(id);
    if (!transfer)
        return;
    if (transfer->sending)
        sendingClicked();
    else
        receivingClicked();
    QStandardItemModel *model = transfer->sending ? m_sendingModel : m_receivingModel;
    // A linear search over the list's rows, matching by id through each row's peer item, so it
    // still works after sorting.
    for (int row = 0; row < model->rowCount(); ++row) {
        VeskSingleTransfer *candidate = m_transfersByItem.value(model->item(row, PeerColumn));
        if (candidate && candidate->id == id) {
            // Added to the selection, which stays, and made current.
            m_view->selectionModel()->setCurrentIndex(model->index(row, PeerColumn),
                                                      QItemSelectionModel::Select | QItemSelectionModel::Current
                                                          | QItemSelectionModel::Rows);
            break;
        }
    }
}

void VeskTransfersManager::updateProgress(VeskSingleTransfer *transfer)
{
    // A total of zero gives 0%. For example 512 of 2048 bytes gives 25.
    const double percent = transfer->totalSize == 0
        ? 0.0
        : static_cast<double>(transfer->currentSize) / static_cast<double>(transfer->totalSize) * 100.0;
    // Outside a running status the cell keeps its status text rather than a number.
    if (isRunning(transfer->status))
        transfer->progressItem->setText(QString::number(whole<qint64>(percent)));
}

// Many size reports come between two paints: one repaint serves them all.
void VeskTransfersManager::repaintView()
{
    m_view->viewport()->update();
}

void VeskTransfersManager::tick()
{
    const qint64 current = now();
    // Iterates the id map, so only the newest record for a repeated id is updated.
    for (VeskSingleTransfer *transfer : qAsConst(m_transfersById)) {
        if (!isRunning(transfer->status))
            continue;
        // The first tick that sees bytes only records them, so the speed below always has a
        // baseline.
        if (transfer->lastSize == 0) {
            if (transfer->currentSize != 0)
                transfer->lastSize = transfer->currentSize;
            continue;
        }
        // Elapsed time counts from start(), including any wait before bytes flowed. Example: 10 s
        // elapsed with 5000 of 20000 bytes gives 500 B/s average and 10*20000/5000-10 = 30 s left.
        const double elapsed = static_cast<double>(current - transfer->startTime);
        const double done = static_cast<double>(transfer->currentSize);
        const double total = static_cast<double>(transfer->totalSize);
        const double last = static_cast<double>(transfer->lastSize);
        if (done > 0 && elapsed > 0) {
            transfer->averageSpeed = done / elapsed;
            const double left = elapsed * total / done - elapsed;
            transfer->timeItem->setText(formatTime(whole<long>(left)));
        }
        // Per second of the two-second tick; nothing when the count went back.
        const double speed = done > last ? (done - last) * 0.5 : 0.0;
        transfer->speedItem->setText(speedText(speed));
        // The baseline for the next tick's speed.
        transfer->lastSize = transfer->currentSize;
    }
}

void VeskTransfersManager::showList(QStandardItemModel *model)
{
    // Switching to the list already shown does nothing, so the selection and button state are
    // kept.
    if (m_view->model() == model)
        return;
    m_view->setModel(model);
    m_gotoButton->setEnabled(false);
    // setModel() gives the view a fresh selection model, so the connection is made again for each
    // switch. Open dir starts disabled because that selection is empty.
    connect(m_view->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &VeskTransfersManager::selectionChanged);
    // Page 0 holds the list; other pages hold details frames.
    m_stack->setCurrentIndex(0);
}

void VeskTransfersManager::sendingClicked()
{
    showList(m_sendingModel);
}

void VeskTransfersManager::receivingClicked()
{
    showList(m_receivingModel);
}

void VeskTransfersManager::selectionChanged(const QItemSelection &, const QItemSelection &)
{
    const int columns = m_view->header()->count();
    // Rows are selected whole, so the index count divided by the column count gives rows. For
    // example 12 indexes over 6 columns means 2 rows, which leaves Open dir disabled.
    const int rows = columns > 0 ? m_view->selectionModel()->selectedIndexes().size() / columns : 0;
    m_gotoButton->setEnabled(rows == 1);
}

QList<VeskSingleTransfer *> VeskTransfersManager::getSelectedTransfers()
{
    QList<VeskSingleTransfer *> selected;
    auto *model = qobject_cast<QStandardItemModel *>(m_view->model());
    if (!model)
        return selected;
    const QModelIndexList indexes = m_view->selectionModel()->selectedIndexes();
    for (const QModelIndex &index : indexes) {
        // Only the peer cell is used, giving one record per selected row.
        if (index.column() != PeerColumn)
            continue;
        if (VeskSingleTransfer *transfer = m_transfersByItem.value(model->itemFromIndex(index)))
            selected << transfer;
    }
    return selected;
}

void VeskTransfersManager::stopClicked()
{
    QStringList ids;
    const QList<VeskSingleTransfer *> selected = getSelectedTransfers();
    for (const VeskSingleTransfer *transfer : selected)
        ids << transfer->id;
    // Copied first: a receiver may clear or delete what the selection pointed to.
    for (const QString &id : qAsConst(ids))
        emit transferClickStop(id);
}

void VeskTransfersManager::clearFinishedClicked()
{
    // Iterates a copy, because m_records shrinks inside the loop.
    const QList<VeskSingleTransfer *> records = m_records;
    for (VeskSingleTransfer *transfer : records) {
        if (!isFinished(transfer->status))
            continue;
        m_transfersByItem.remove(transfer->peerItem);
        // The id entry is removed only if it still points here, so a newer record that reused the
        // id keeps its lookup.
        if (m_transfersById.value(transfer->id) == transfer)
            m_transfersById.remove(transfer->id);
        for (auto it = m_transfersByDetails.begin(); it != m_transfersByDetails.end();) {
            it = it.value() == transfer ? m_transfersByDetails.erase(it) : std::next(it);
        }
        QStandardItemModel *model = transfer->sending ? m_sendingModel : m_receivingModel;
        // The row is found from the item, since sorting may have moved it. The taken items are
        // then deleted, because takeRow() hands them over.
        qDeleteAll(model->takeRow(transfer->peerItem->row()));
        m_records.removeOne(transfer);
        delete transfer;
    }
}

void VeskTransfersManager::gotoButtonClicked()
{
    const QList<VeskSingleTransfer *> selected = getSelectedTransfers();
    // Opens the folder of each selected record that has one.
    for (const VeskSingleTransfer *transfer : selected) {
        if (transfer->folder.isEmpty())
            continue;
        QDesktopServices::openUrl(QUrl::fromLocalFile(openablePath(transfer->folder)));
    }
}

void VeskTransfersManager::activated(const QModelIndex &index)
{
    auto *model = qobject_cast<QStandardItemModel *>(m_view->model());
    if (!model)
        return;
    // Activating any cell resolves through the peer cell of its row.
    const VeskSingleTransfer *transfer = m_transfersByItem.value(model->item(index.row(), PeerColumn));
    if (!transfer || transfer->fileName.isEmpty())
        return;
    const QString path = openablePath(transfer->folder) + QLatin1Char('/') + transfer->fileName;
    const QFileInfo file(path);
    const QFile::Permissions execute = QFile::ExeOwner | QFile::ExeUser | QFile::ExeGroup | QFile::ExeOther;
    // A file with any execute bit set asks first. No is both the default and the Escape answer,
    // and the path is shown as plain text.
    if (file.permissions() & execute) {
        QMessageBox box(
            QMessageBox::Question,
            translated("File execution", "launching file from transfer manager, message box title"),
            translated("Do you want to execute file %1", "launching file from transfer manager, confirmation")
                .arg(path),
            QMessageBox::Yes | QMessageBox::No, m_window);
        box.setTextFormat(Qt::PlainText);
        box.setDefaultButton(QMessageBox::No);
        box.setEscapeButton(QMessageBox::No);
        VeskModalRunner::run(&box);
        if (box.clickedButton() != box.button(QMessageBox::Yes))
            return;
    }
    QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

void VeskTransfersManager::detailsTabClicked()
{
    QObject *button = sender();
    if (!button)
        return;
    // Each details tab button carries its frame in the "frame" property.
    if (auto *frame = qobject_cast<QWidget *>(button->property("frame").value<QObject *>()))
        m_stack->setCurrentWidget(frame);
}

void VeskTransfersManager::detailsCloseClicked()
{
    QObject *button = sender();
    if (!button)
        return;
    auto *frame = qobject_cast<QWidget *>(button->property("frame").value<QObject *>());
    if (!frame)
        return;
    // The record forgets the frame before the frame is deleted, so nothing holds a dangling
    // pointer.
    if (VeskSingleTransfer *transfer = m_transfersByDetails.take(frame))
        transfer->detailsFrame = nullptr;
    m_stack->setCurrentIndex(0);
    // Deleted later because the clicked button is still delivering this signal.
    frame->deleteLater();
    if (QObject *tab = button->property("button").value<QObject *>())
        tab->deleteLater();
}
