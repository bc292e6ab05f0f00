#include "veskmodalrunner.h"

#include "veskguiutils.h"

#include <QDateTime>
#include <QDialog>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLocale>
#include <QMenu>
#include <QRegularExpression>
#include <QTimer>
#include <QTreeView>

namespace {

class ExecRunner : public VeskModalRunner
{
public:
    int exec(QDialog *dialog) override { return dialog->exec(); }
};

// Qt's file dialog writes the sizes and dates of its files in the system's locale; the
// program's windows speak the interface's, the default locale.
class InterfaceLocaleFiles : public QIdentityProxyModel
{
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex &index, int role) const override
    {
        // The file system model's columns: name, size, type, date modified.
        enum { SizeColumn = 1, DateColumn = 3 };
        const auto *files = qobject_cast<const QFileSystemModel *>(sourceModel());
        if (role != Qt::DisplayRole || !files)
            return QIdentityProxyModel::data(index, role);
        const QModelIndex file = mapToSource(index);
        if (index.column() == SizeColumn && !files->isDir(file))
            return QLocale().formattedDataSize(files->size(file));
        if (index.column() == DateColumn)
            return QLocale().toString(files->lastModified(file), QLocale::ShortFormat);
        return QIdentityProxyModel::data(index, role);
    }
};

// Qt gives sizes and dates fixed widths, narrower than they are in many languages. Each
// column of the detailed list starts as wide as its texts, again as files come in, until the
// user drags one: from then on the widths are the user's.
class FittedColumns : public QObject
{
public:
    explicit FittedColumns(QTreeView *view)
        : QObject(view)
        , m_view(view)
    {
        QHeaderView *header = view->header();
        header->setSectionResizeMode(QHeaderView::Interactive);
        connect(header, &QHeaderView::sectionResized, this, [this] { m_usersWidths = m_usersWidths || !m_fitting; });
        // Once the rows of a batch are in and laid out.
        m_pending.setSingleShot(true);
        m_pending.setInterval(0);
        connect(&m_pending, &QTimer::timeout, this, &FittedColumns::fit);
        if (QAbstractItemModel *files = view->model()) {
            connect(files, &QAbstractItemModel::rowsInserted, &m_pending, qOverload<>(&QTimer::start));
            connect(files, &QAbstractItemModel::modelReset, &m_pending, qOverload<>(&QTimer::start));
            connect(files, &QAbstractItemModel::layoutChanged, &m_pending, qOverload<>(&QTimer::start));
        }
        m_pending.start();
    }

private:
    void fit()
    {
        if (m_usersWidths)
            return;
        m_fitting = true;
        m_view->header()->resizeSections(QHeaderView::ResizeToContents);
        m_fitting = false;
    }

    QTreeView *m_view;
    QTimer m_pending;
    bool m_fitting = false;
    bool m_usersWidths = false;
};

// The extension of a type's first pattern ("Images (*.png *.xpm)": "png"); empty for a
// pattern that names no single one ("*", "*.tar.*").
QString typeSuffix(const QString &nameFilter)
{
    static const QRegularExpression patterns(QStringLiteral("\\(([^()]*)\\)\\s*$"));
    const QRegularExpressionMatch inParentheses = patterns.match(nameFilter);
    const QString list = inParentheses.hasMatch() ? inParentheses.captured(1) : nameFilter;
    const QString first = list.split(QLatin1Char(' '), Qt::SkipEmptyParts).value(0);
    static const QRegularExpression plain(QStringLiteral("^\\*\\.([^*?\\[\\]]+)$"));
    const QRegularExpressionMatch suffix = plain.match(first);
    return suffix.hasMatch() ? suffix.captured(1) : QString();
}

ExecRunner execRunner;  // clazy:exclude=non-pod-global-static used only after main(); no static initialiser reads it
VeskModalRunner *current = &execRunner;

} // namespace

VeskModalRunner::~VeskModalRunner() = default;

int VeskModalRunner::run(QDialog *dialog)
{
    return current->exec(dialog);
}

QAction *VeskModalRunner::execMenu(QMenu *menu, const QPoint &position)
{
    return menu->exec(position);
}

QAction *VeskModalRunner::runMenu(QMenu *menu, const QPoint &position)
{
    return current->execMenu(menu, position);
}

VeskModalRunner *VeskModalRunner::install(VeskModalRunner *runner)
{
    VeskModalRunner *previous = current == &execRunner ? nullptr : current;
    current = runner ? runner : &execRunner;
    return previous;
}

VeskModalRunner *VeskModalRunner::installed()
{
    return current == &execRunner ? nullptr : current;
}

QStringList VeskModalRunner::runFileDialog(QWidget *parent, QFileDialog::FileMode mode,
                                           QFileDialog::AcceptMode acceptMode, const QString &caption,
                                           const QString &dir, const QString &filter, const QString &selectedFilter)
{
    QFileDialog dialog(parent, caption, dir, filter);
    dialog.setProxyModel(new InterfaceLocaleFiles(&dialog));
    dialog.setFileMode(mode);
    dialog.setAcceptMode(acceptMode);
    if (!selectedFilter.isEmpty())
        dialog.selectNameFilter(selectedFilter);
    if (acceptMode == QFileDialog::AcceptSave) {
        // Without it a name typed bare is saved bare, whatever type the user chose.
        dialog.setDefaultSuffix(typeSuffix(dialog.selectedNameFilter()));
        QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog,
                         [&dialog](const QString &type) { dialog.setDefaultSuffix(typeSuffix(type)); });
    }
    if (mode == QFileDialog::Directory)
        dialog.setOption(QFileDialog::ShowDirsOnly, true);
    if (auto *details = dialog.findChild<QTreeView *>(QStringLiteral("treeView")))
        new FittedColumns(details);
    VeskGuiUtils::fitWhenShown(&dialog);
    if (run(&dialog) != QDialog::Accepted)
        return QStringList();
    return dialog.selectedFiles();
}
