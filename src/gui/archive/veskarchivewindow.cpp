/*
 * Runs the archive window. It loads the "History" form, or builds a plain one, and fills a buddy
 * tree with the archive's correspondents, split into roster contacts and temporary ones. Choosing
 * an entry, a date filter, a display mode or a phrase runs a search. The search lists the matching
 * conversations through rows that share one listing and make their texts only when asked. The
 * current row's conversation is read back with its messages and drawn in a styled chat view. The
 * window is one object reached through getInstance; closing its form saves the header layout and
 * deletes the object. A double-click detaches the conversation frame into its own window, and
 * closing that window or the form docks it back.
 */
#include "veskarchivewindow.h"

#include "veskaccountconnection.h"
#include "veskaccountmanager.h"
#include "veskarchivebackendsearchcriteria.h"
#include "veskarchivemanager.h"
#include "veskboundedpicture.h"
#include "veskbuddyfunctions.h"
#include "veskbuddymeta.h"
#include "veskchatbrowser.h"
#include "veskchatmessage.h"
#include "veskchatwindow.h"
#include "veskconstrange.h"
#include "veskfield.h"
#include "veskformat.h"
#include "veskguiutils.h"
#include "veskmessagebox.h"
#include "veskpluginmanager.h"
#include "veskprotocol.h"
#include "veskroster.h"
#include "vesksettingsmanager.h"
#include "veskshortcutactions.h"
#include "veskshortcutsmanager.h"
#include "veskstyledchat.h"
#include "vesksubscriptiontype.h"
#include "veskuiloader.h"
#include <QLayout>
#include <QMessageBox>
#include <QPointer>

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCalendarWidget>
#include <QCloseEvent>
#include <QCollator>
#include <QCoreApplication>
#include <QDateEdit>
#include <QFile>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QLoggingCategory>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPixmapCache>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QShortcut>
#include <QSplitter>
#include <QStyle>
#include <QStyleOption>
#include <QStyleOptionViewItem>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>
#include <memory>
#include <numeric>
#include <vector>

Q_LOGGING_CATEGORY(lcVeskArchiveWindow, "vesk.gui.archive")

VeskArchiveWindow *VeskArchiveWindow::instance = nullptr;

namespace {

// Used only after main(); no static initialiser reads it.
VeskArchiveWindow::Clock clockSource;  // clazy:exclude=non-pod-global-static

QDateTime now()
{
    // Once setClock has given a clock, the date filters and the initial field dates read it
    // instead of the system time.
    return clockSource ? clockSource() : QDateTime::currentDateTime();
}

QString translated(const char *text, const char *comment)
{
    return QCoreApplication::translate("translation", text, comment);
}

// Settings key under which the conversation list's header layout is loaded at construction and
// saved when the form closes.
const char headerKey[] = "geometry/history_header";

QString themeFile(const QString &name)
{
    // The name is appended as is; no separator is inserted.
    return VeskSettingsManager::getInstance()->getCurrentThemeDir() + name;
}

QIcon themeIcon(const QString &name)
{
    const QString path = themeFile(name);
    // A missing file gives a null icon, so callers can test isNull and keep whatever icon the item
    // already has.
    return QFile::exists(path) ? QIcon(path) : QIcon();
}

// A plug-in's picture from the process-wide cache, loaded once.
QPixmap cachedPixmap(const QString &path)
{
    QPixmap pixmap;
    if (path.isEmpty())
        return pixmap;
    // On a cache miss the file is loaded and cached. A failed load returns a null pixmap and
    // caches nothing, so the next call tries again.
    if (!QPixmapCache::find(path, &pixmap) && pixmap.load(path))
        QPixmapCache::insert(path, pixmap);
    return pixmap;
}

// The enabled accounts by lower-case uid, separator and lower-case protocol name.
QHash<QString, VeskAccountConnection *> enabledAccounts(QChar separator)
{
    QHash<QString, VeskAccountConnection *> accounts;
    for (VeskAccountConnection *account : vesk_constRange(VeskAccountManager::getInstance()->getAccounts()))
        accounts.insert(account->getUid().toLower() + separator + account->getProtocolName().toLower(), account);
    return accounts;
}

QList<VeskUILoader::Part> requiredParts()
{
    // The constructor dereferences most of these without a null check, so each must exist with at
    // least this type.
    return {
        {"History_ResultsList", &QTreeWidget::staticMetaObject},
        {"History_BuddiesList", &QTreeWidget::staticMetaObject},
        {"History_FromLabel", &QLabel::staticMetaObject},
        {"History_ToLabel", &QLabel::staticMetaObject},
        {"History_FromDate", &QDateEdit::staticMetaObject},
        {"History_ToDate", &QDateEdit::staticMetaObject},
        {"History_ChooseDateButton", &QToolButton::staticMetaObject},
        {"History_DeleteButton", &QToolButton::staticMetaObject},
        {"History_ConversationFrame", &QWidget::staticMetaObject},
        {"History_Conversation", &QWidget::staticMetaObject},
    };
}

// The last resort when not even the built-in form can be built: the required widgets, plainly laid out.
QWidget *plainForm()
{
    // Names each widget as the loaded form does. The conversation frame sits in a host widget that
    // has a layout, because dock() puts a detached frame back through its parent's layout.
    auto *window = new QMainWindow;
    window->setObjectName(QStringLiteral("History_MainWindow"));
    window->setWindowTitle(QStringLiteral("History"));
    auto *central = new QWidget(window);
    window->setCentralWidget(central);
    auto *layout = new QHBoxLayout(central);
    auto *buddies = new QTreeWidget(central);
    buddies->setObjectName(QStringLiteral("History_BuddiesList"));
    layout->addWidget(buddies);
    auto *right = new QVBoxLayout;
    layout->addLayout(right);
    auto *header = new QHBoxLayout;
    right->addLayout(header);
    for (const char *name : {"History_DeleteButton", "History_ChooseDateButton"}) {
        auto *button = new QToolButton(central);
        button->setObjectName(QLatin1String(name));
        header->addWidget(button);
    }
    for (const char *name : {"History_FromLabel", "History_ToLabel"}) {
        auto *label = new QLabel(central);
        label->setObjectName(QLatin1String(name));
        header->addWidget(label);
    }
    for (const char *name : {"History_FromDate", "History_ToDate"}) {
        auto *date = new QDateEdit(central);
        date->setObjectName(QLatin1String(name));
        header->addWidget(date);
    }
    auto *results = new QTreeWidget(central);
    results->setObjectName(QStringLiteral("History_ResultsList"));
    right->addWidget(results);
    auto *host = new QWidget(central);
    host->setObjectName(QStringLiteral("History_ConversationFrameParent"));
    right->addWidget(host);
    auto *hostLayout = new QVBoxLayout(host);
    auto *frame = new QFrame(host);
    frame->setObjectName(QStringLiteral("History_ConversationFrame"));
    hostLayout->addWidget(frame);
    auto *frameLayout = new QVBoxLayout(frame);
    auto *holder = new QWidget(frame);
    holder->setObjectName(QStringLiteral("History_Conversation"));
    frameLayout->addWidget(holder);
    return window;
}

template<typename T> T *part(QWidget *form, const char *name)
{
    // Searches all descendants; null when no child has the name or the child is of another type.
    return form->findChild<T *>(QLatin1String(name));
}

QLabel *plainLabel(QWidget *form, const char *name, const char *fallback = nullptr)
{
    // A form may use either name; the first one found wins.
    auto *label = part<QLabel>(form, name);
    if (!label && fallback)
        label = part<QLabel>(form, fallback);
    // Ids and names come from peers.
    if (label)
        label->setTextFormat(Qt::PlainText);
    return label;
}

QMenu *instantMenu(QToolButton *button)
{
    // The menu is parented to the button. InstantPopup opens it on any click, since the button has
    // no action of its own.
    auto *menu = new QMenu(button);
    button->setMenu(menu);
    button->setPopupMode(QToolButton::InstantPopup);
    return menu;
}

// Sorts items by their text in the order of QString::localeAwareCompare (the default
// locale's collation), collating each text once instead of at every comparison.
void sortByText(QList<QTreeWidgetItem *> &items)
{
    // Uses the default locale at call time. Each text gets one sort key.
    const QCollator collator;
    std::vector<QCollatorSortKey> keys;
    keys.reserve(size_t(items.size()));
    for (const QTreeWidgetItem *item : qAsConst(items))
        keys.push_back(collator.sortKey(item->text(0)));
    std::vector<int> order(size_t(items.size()));
    std::iota(order.begin(), order.end(), 0);
    // The sort is stable: items with equal keys keep their order. Example: keys for "b", "a", "b"
    // give order [1, 0, 2].
    std::stable_sort(order.begin(), order.end(), [&keys](int a, int b) { return keys[a].compare(keys[b]) < 0; });
    QList<QTreeWidgetItem *> sorted;
    sorted.reserve(items.size());
    for (const int i : order)
        sorted.append(items.at(i));
    items = sorted;
}

// The last second of a local day, whatever its length: the archive compares whole seconds, the
// bound included.
QDateTime endOfDay(const QDate &date)
{
    // Day D gives the start of D+1 minus one second, 23:59:59 on an ordinary day. The next day's
    // start is used so a day of 23 or 25 hours still ends right.
    return date.addDays(1).startOfDay().addSecs(-1);
}

// The width remote names are elided to, as VeskGuiUtils::singleLineRemoteText chooses it.
int buddyLabelWidth()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    // Half the primary screen's available width, or 400 pixels when there is no screen.
    return screen ? screen->availableGeometry().width() / 2 : 400;
}

// An archive stamp (UTC) in local time, in the locale's short form.
QString localStampText(const QDateTime &timeStamp)
{
    QDateTime utc = timeStamp;
    // setTimeSpec keeps the date and time fields and only relabels them as UTC; toLocalTime then
    // converts.
    utc.setTimeSpec(Qt::UTC);
    return QLocale().toString(utc.toLocalTime(), QLocale::ShortFormat);
}

// Archive stamps (UTC) in local time, as the conversation list shows them. Converting a
// stamp asks the system for its zone's offset; the list has a stamp per conversation, so the
// offset is asked once per UTC hour met, at its first and last second, and shifts the stamps
// of an hour whose two agree. The hour of a change converts each stamp itself, and so does a
// date format that names the zone. Formatting is the other cost: the locale's short form is
// its date and its time joined by a blank, so each date and each time of day is formatted
// once, as long as the joined parts read as the whole does (checked for every date met).
class LocalStamps
{
public:
    QString toString(const QDateTime &stamp)
    {
        QDateTime utc = stamp;
        utc.setTimeSpec(Qt::UTC);
        // An invalid stamp, or a format that shows the zone ('t'), takes the slow path for each
        // call.
        if (!m_shiftable || !utc.isValid())
            return localStampText(stamp);
        const qint64 seconds = utc.toSecsSinceEpoch();
        // Floor division, so negative seconds fall in the hour before the epoch. Example: 3599
        // gives 0, -1 gives -1, -3601 gives -2.
        const qint64 hour = seconds >= 0 ? seconds / 3600 : -((-seconds + 3599) / 3600);
        auto found = m_offsets.find(hour);
        if (found == m_offsets.end()) {
            const int first = QDateTime::fromSecsSinceEpoch(hour * 3600, Qt::UTC).toLocalTime().offsetFromUtc();
            const int last = QDateTime::fromSecsSinceEpoch(hour * 3600 + 3599, Qt::UTC).toLocalTime().offsetFromUtc();
            // Example: an hour whose offset goes from 3600 to 7200 stores the sentinel, and every
            // stamp in it is converted by itself.
            found = m_offsets.insert(hour, first == last ? first : changing);
        }
        if (found.value() == changing)
            return localStampText(stamp);
        // The wall-clock time, formatted without a zone.
        const QDateTime wall = utc.addSecs(found.value());
        if (!m_joinable)
            return m_locale.toString(wall, QLocale::ShortFormat);
        const QDate date = wall.date();
        const QTime time = wall.time();
        // Time-of-day texts are cached by milliseconds since midnight, so each distinct time is
        // formatted once.
        auto timeText = m_times.find(time.msecsSinceStartOfDay());
        if (timeText == m_times.end())
            timeText = m_times.insert(time.msecsSinceStartOfDay(), m_locale.toString(time, QLocale::ShortFormat));
        // The check runs whenever the date differs from the previous call's, not only for new
        // dates. One mismatch turns joining off for the rest of this object's life.
        if (date != m_date) {
            m_dateText = m_locale.toString(date, QLocale::ShortFormat);
            m_date = date;
            const QString whole = m_locale.toString(wall, QLocale::ShortFormat);
            if (whole != m_dateText + QLatin1Char(' ') + timeText.value()) {
                m_joinable = false;
                return whole;
            }
        }
        return m_dateText + QLatin1Char(' ') + timeText.value();
    }

private:
    // int's minimum is no real UTC offset, so it can mark an hour whose offset changes.
    static constexpr int changing = std::numeric_limits<int>::min();
    QLocale m_locale;
    // Relies on m_locale being declared, and so initialised, before this member.
    bool m_shiftable = !m_locale.dateTimeFormat(QLocale::ShortFormat).contains(QLatin1Char('t'));
    QHash<qint64, int> m_offsets;
    bool m_joinable = true;
    QDate m_date;
    QString m_dateText;
    QHash<int, QString> m_times;
};

// The width the conversation list's date column needs for the longest stamp it can show:
// the locale's short form of a two-digit day in each month, before and after noon, in the
// list's font and with the margins its style gives a cell, and no less than the header.
int dateColumnWidth(QTreeWidget *list, int column, int year)
{
    // Polishing first makes the font and style final before anything is measured.
    list->ensurePolished();
    QStyleOptionViewItem option;
    option.initFrom(list);
    option.font = list->font();
    option.fontMetrics = QFontMetrics(option.font);
    option.features = QStyleOptionViewItem::HasDisplay;
    option.displayAlignment = Qt::AlignLeft | Qt::AlignVCenter;
    const QLocale locale;
    // The header's own hint is the starting width, so the column is never narrower than its title.
    int width = list->header()->sectionSizeHint(column);
    for (int month = 1; month <= 12; ++month) {
        for (const QTime &time : {QTime(10, 58, 58), QTime(22, 58, 58)}) {
            // Day 28 exists in every month. 10:58:58 and 22:58:58 cover both halves of a
            // twelve-hour clock with two-digit hours and minutes.
            option.text = locale.toString(QDateTime(QDate(year, month, 28), time), QLocale::ShortFormat);
            width = std::max(width,
                             list->style()->sizeFromContents(QStyle::CT_ItemViewItem, &option, QSize(), list).width());
        }
    }
    return width;
}

// A date field with a calendar pop-up lays its text out as a combo box does, beside the arrow,
// but measures its size hint as a spin box without one: its least width takes the arrow's room
// back, so the longest date it can show still fits.
void fitDateField(QDateEdit *field)
{
    // Only calendar pop-up fields are laid out like a combo box.
    if (!field->calendarPopup())
        return;
    const QSize hint = field->sizeHint();
    QStyleOptionSpinBox spin;
    spin.initFrom(field);
    spin.rect = QRect(QPoint(0, 0), hint);
    spin.frame = field->hasFrame();
    spin.buttonSymbols = field->buttonSymbols();
    spin.subControls = QStyle::SC_SpinBoxFrame | QStyle::SC_SpinBoxEditField;
    if (spin.buttonSymbols != QAbstractSpinBox::NoButtons)
        spin.subControls |= QStyle::SC_SpinBoxUp | QStyle::SC_SpinBoxDown;
    QStyleOptionComboBox combo;
    combo.initFrom(field);
    combo.rect = spin.rect;
    combo.editable = true;
    combo.frame = field->hasFrame();
    combo.subControls = QStyle::SC_ComboBoxFrame | QStyle::SC_ComboBoxEditField | QStyle::SC_ComboBoxArrow;
    const QStyle *style = field->style();
    // Example: an edit field 100 pixels wide as a spin box and 80 as a combo box gives taken = 20,
    // so the least width is hint + 20. Zero or less leaves the field unchanged.
    const int taken = style->subControlRect(QStyle::CC_SpinBox, &spin, QStyle::SC_SpinBoxEditField, field).width()
        - style->subControlRect(QStyle::CC_ComboBox, &combo, QStyle::SC_ComboBoxEditField, field).width();
    if (taken > 0)
        field->setMinimumWidth(hint.width() + taken);
}

// The buddy list's own entries are shown whole, whatever room the header beside the list asks
// for (the correspondents' names below them are elided): the list keeps the width they take,
// with room for its frame and a scroll bar.
void fitFixedEntries(QTreeWidget *list, const QList<QTreeWidgetItem *> &entries)
{
    list->ensurePolished();
    const QAbstractItemModel *model = list->model();
    int widest = 0;
    for (QTreeWidgetItem *entry : entries) {
        // A decorated root gives every level a branch indicator, which costs one indentation more.
        int depth = list->rootIsDecorated() ? 1 : 0;
        QModelIndex index;
        if (QTreeWidgetItem *parent = entry->parent()) {
            // Only top-level entries and their direct children are handled: a child's parent is
            // looked up among the top-level items.
            const QModelIndex parentIndex = model->index(list->indexOfTopLevelItem(parent), 0);
            index = model->index(parent->indexOfChild(entry), 0, parentIndex);
            ++depth;
        } else {
            index = model->index(list->indexOfTopLevelItem(entry), 0);
        }
        widest = std::max(widest, depth * list->indentation() + list->sizeHintForIndex(index).width());
    }
    const int scrollBar = list->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, list);
    // The frame is counted on both sides, and room for a scroll bar is always kept.
    list->setMinimumWidth(widest + 2 * list->frameWidth() + scrollBar);
}

// The account a listed conversation belongs to, by owner and protocol id. The pointer only
// keys the names below: it is never followed.
QString accountKey(const VeskArchiveBackendConversation &conversation)
{
    // Matches the keys enabledAccounts builds with '@' as the separator.
    return (conversation.getOwnerId() + QLatin1Char('@') + conversation.getProtocolId()).toLower();
}

} // namespace

// What the rows of one listing share: the conversations, the names their correspondents had
// in the roster when they were listed, the formatter of their stamps and the icons. A row
// holds only its place.
struct VeskArchiveListing
{
    // Positions held by rows index this copy, so later changes to the window's own list do not
    // move them.
    QList<VeskArchiveBackendConversation> conversations;
    QHash<QString, VeskAccountConnection *> accounts;
    // Display names keyed by account and correspondent id; an id the roster did not know maps to
    // itself.
    QHash<QPair<VeskAccountConnection *, QString>, QString> names;
    LocalStamps stamps;
    QHash<QString, QIcon> protocolIcons;
    QIcon metaIcon;
    QIcon chatIcon;
    QIcon presenceIcon;

    QString who(const VeskArchiveBackendConversation &conversation) const
    {
        // A conference that has properties shows them instead of its recipients.
        if (conversation.getType() == VeskArchiveBackendConversation::Conference
            && !conversation.getProperties().isEmpty())
            return conversation.getProperties();
        QStringList shown = conversation.getRecipients();
        // Ids of an account that is not enabled, and ids with no stored name, are shown as they
        // are.
        if (VeskAccountConnection *account = accounts.value(accountKey(conversation)))
            for (QString &name : shown)
                name = names.value(qMakePair(account, name), name);
        return shown.join(QLatin1Char(','));
    }
};

namespace {

// A conversation-list row (item type 0). A listing may hold every conversation of the
// archive: its texts and icons are made when the list asks for them, which it does for the
// rows it shows. Texts and icons set on the row itself come first.
class ConversationRow : public QTreeWidgetItem
{
public:
    // Each row holds a share of the listing, so the listing lives as long as any of its rows.
    ConversationRow(std::shared_ptr<VeskArchiveListing> listing, int position)
        : m_listing(std::move(listing))
        , m_position(position)
    { }

    QVariant data(int column, int role) const override
    {
        // Data set on the row itself overrides the made-up values. Columns outside 0 to 2 get only
        // that data.
        QVariant own = QTreeWidgetItem::data(column, role);
        if (own.isValid() || column < 0 || column > 2)
            return own;
        const VeskArchiveBackendConversation &conversation = m_listing->conversations.at(m_position);
        // Column 0 shows the correspondents, 1 the stamp, 2 the owner id.
        if (role == Qt::DisplayRole || role == Qt::EditRole) {
            // The list elides what is too wide by itself.
            if (column == 0)
                return singleLineText(m_listing->who(conversation));
            if (column == 1)
                return m_listing->stamps.toString(conversation.getTimestamp());
            return singleLineText(conversation.getOwnerId());
        }
        // Only columns 0 and 2 get a made-up icon; the date column never does.
        if (role != Qt::DecorationRole || column == 1)
            return own;
        QIcon icon;
        if (column == 0)
            icon = conversation.getType() == VeskArchiveBackendConversation::PresenceLog ? m_listing->presenceIcon
                                                                                         : m_listing->chatIcon;
        else
            icon = conversation.getProtocolId() == QLatin1String("META")
                ? m_listing->metaIcon
                : m_listing->protocolIcons.value(conversation.getProtocolId());
        // A missing icon returns the row's own value, so no empty icon is shown.
        return icon.isNull() ? own : QVariant(icon);
    }

    // The row's place in the listing's conversations, or -1 for a row of another listing.
    static int position(const QTreeWidgetItem *item, const VeskArchiveListing *listing)
    {
        // Any other kind of item gives -1. So does a row whose listing is not the one given, which
        // keeps a row of an earlier search from indexing the current conversations.
        const auto *row = dynamic_cast<const ConversationRow *>(item);
        return row && listing && row->m_listing.get() == listing ? row->m_position : -1;
    }

private:
    std::shared_ptr<VeskArchiveListing> m_listing;
    int m_position;
};

} // namespace

VeskArchiveWindow *VeskArchiveWindow::getInstance()
{
    // Created on first use as a top-level window with no parent. The destructor and closing the
    // form both clear the pointer, so the next call builds a new window.
    if (!instance)
        instance = new VeskArchiveWindow(nullptr, Qt::Window);
    return instance;
}

void VeskArchiveWindow::setClock(Clock clock)
{
    // Affects only later calls of now().
    clockSource = std::move(clock);
}

// parent and flags go to the form; nothing is passed to the base.
VeskArchiveWindow::VeskArchiveWindow(QWidget *parent, Qt::WindowFlags flags)
{
    // A null result falls back to plainForm, with a warning.
    m_form = VeskUILoader::getInstance()->loadUIWithParts(QStringLiteral("History"), QWidget::staticMetaObject,
                                                          requiredParts());
    if (!m_form) {
        qCWarning(lcVeskArchiveWindow) << "no usable form \"History\": a plain window stands in";
        m_form = plainForm();
    }
    m_form->setParent(parent, flags);
    m_form->setStyleSheet(VeskGuiUtils::themeStyleSheet(QStringLiteral("ui/History.css")));

    m_resultsList = part<QTreeWidget>(m_form, "History_ResultsList");
    m_buddiesList = part<QTreeWidget>(m_form, "History_BuddiesList");
    // The buddy list is used without a check, like the results list above.
    m_buddiesList->setTextElideMode(Qt::ElideMiddle);

    // Ctrl+W closes the form and takes the close path in eventFilter. The shortcut is also handed
    // to the shortcuts manager under Close's stored name.
    auto *close = new QShortcut(QKeySequence(QStringLiteral("Ctrl+W")), m_form);
    close->setContext(Qt::WindowShortcut);
    connect(close, &QShortcut::activated, m_form, &QWidget::close);
    VeskShortcutsManager::getInstance()->setShortcut(VeskShortcutActions::Close.storedName(), close);

    QFont groupFont;
    // Weight 75 is bold, and the group font is one point larger than the default.
    groupFont.setWeight(75);
    groupFont.setPointSize(groupFont.pointSize() + 1);
    auto topItem = [&](const char *text) {
        auto *item = new QTreeWidgetItem(m_buddiesList, QStringList(translated(text, "archive window")));
        item->setFont(0, groupFont);
        return item;
    };
    // currentBuddyChanged tells the entries apart by these pointers: buddy entries go under the
    // second and third groups, and the three kinds of chat under the first.
    m_allChats = topItem("All chats");
    m_withBuddy = topItem("With buddy");
    m_withTemporary = topItem("With temporary");
    auto childItem = [&](const char *text, const char *icon) {
        auto *item = new QTreeWidgetItem(m_allChats, QStringList(translated(text, "archive window")));
        item->setFont(0, groupFont);
        // The icon is set only when the theme has the file.
        const QIcon picture = themeIcon(QLatin1String(icon));
        if (!picture.isNull())
            item->setIcon(0, picture);
        return item;
    };
    m_conversationsItem = childItem("Conversations", "icons/chat.png");
    m_chats = childItem("Chats", "icons/chats.png");
    m_smses = childItem("SMSes", "icons/small_sms.png");
    // The tree is expanded so the children are shown before their widths are fitted.
    m_buddiesList->expandAll();
    fitFixedEntries(m_buddiesList,
                    {m_allChats, m_withBuddy, m_withTemporary, m_conversationsItem, m_chats, m_smses});

    if (auto *menuBar = part<QMenuBar>(m_form, "History_Menubar"))
        menuBar->hide();

    // These labels are optional and may be null; every later use checks them. The from and to
    // labels and dates below are used without a check.
    m_idLabel = plainLabel(m_form, "History_LabelChatBuddyid", "History_ChatBuddyid");
    m_dateLabel = plainLabel(m_form, "History_LabelChatDate", "History_ChatDate");
    m_nameLabel = plainLabel(m_form, "History_ChatBuddyName");
    m_avatarLabel = part<QLabel>(m_form, "History_BuddyAvatar");
    m_fromLabel = part<QLabel>(m_form, "History_FromLabel");
    m_toLabel = part<QLabel>(m_form, "History_ToLabel");
    m_fromDate = part<QDateEdit>(m_form, "History_FromDate");
    m_toDate = part<QDateEdit>(m_form, "History_ToDate");
    m_conversationFrame = part<QWidget>(m_form, "History_ConversationFrame");

    m_browser = new VeskChatBrowser(m_form, nullptr);
    // The browser takes the place of the form's History_Conversation holder. Loaded pages get the
    // search phrase highlighted.
    VeskUILoader::insertWidget(part<QWidget>(m_form, "History_Conversation"), m_browser);
    connect(m_browser, &QWebView::loadFinished, this, &VeskArchiveWindow::highlightSearchPhrase);
    // Renders the conversation into the browser; the destructor resets it before the form, the
    // browser's parent, is deleted.
    m_chat = std::make_unique<VeskStyledChat>(m_browser);

    // The search field and both search buttons are optional.
    m_searchEdit = part<QLineEdit>(m_form, "History_TextEditSearch");
    if (auto *clear = part<QAbstractButton>(m_form, "History_ButtonClearSearch"))
        connect(clear, &QAbstractButton::clicked, this, &VeskArchiveWindow::clearSearch);
    if (auto *searchButton = part<QAbstractButton>(m_form, "History_ButtonSearch"))
        connect(searchButton, &QAbstractButton::clicked, this, &VeskArchiveWindow::search);
    if (m_searchEdit)
        connect(m_searchEdit, &QLineEdit::returnPressed, this, &VeskArchiveWindow::search);

    // The frame's parent is remembered so a detached frame can be put back. Both filters feed
    // eventFilter's close handling.
    m_hostFrame = m_conversationFrame->parentWidget();
    m_conversationFrame->installEventFilter(this);
    m_form->installEventFilter(this);

    // A double-click detaches the frame; a change of current row loads that row's conversation.
    connect(m_resultsList, &QTreeWidget::itemDoubleClicked, this, &VeskArchiveWindow::converstionOpen);
    connect(m_resultsList, &QTreeWidget::currentItemChanged, this, &VeskArchiveWindow::currentConversationChanged);

    auto *remove = new QAction(translated("Remove", "nc"), this);
    connect(remove, &QAction::triggered, this, &VeskArchiveWindow::removeConversation);
    auto *deleteKey = new QShortcut(QKeySequence::Delete, m_form);
    // With WidgetShortcut the Delete key fires only while the form itself has the focus.
    deleteKey->setContext(Qt::WidgetShortcut);
    connect(deleteKey, &QShortcut::activated, this, &VeskArchiveWindow::removeConversation);
    // Added to or taken from the list's context menu for each conversation in
    // currentConversationChanged.
    m_addToContacts = new QAction(translated("Add to contacts", "nc"), this);
    connect(m_addToContacts, &QAction::triggered, this, &VeskArchiveWindow::addToContacts);
    m_resultsList->addAction(remove);
    m_resultsList->setContextMenuPolicy(Qt::ActionsContextMenu);
    m_resultsList->setSelectionMode(QAbstractItemView::ExtendedSelection);

    // Said over the empty list when a search finds nothing; clicks go through to the list.
    m_nothingFound =
        new QLabel(translated("No conversations found", "archive search without results"), m_resultsList->viewport());
    m_nothingFound->setObjectName(QStringLiteral("__History_NothingFound"));
    m_nothingFound->setAlignment(Qt::AlignCenter);
    m_nothingFound->setWordWrap(true);
    m_nothingFound->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_nothingFound->hide();
    auto *noteLayout = new QVBoxLayout(m_resultsList->viewport());
    noteLayout->setSizeConstraint(QLayout::SetNoConstraint);
    noteLayout->addWidget(m_nothingFound);

    // One column for each value ConversationRow makes: correspondents, date, owner.
    m_resultsList->setColumnCount(3);
    m_resultsList->setHeaderLabels({translated("receipents", "people participating in conversation"),
                                    translated("date", "conversation date"),
                                    translated("sender", "conversation owner")});

    // A filter's index is its action's data and the case number search() switches on. The loop
    // below takes all eight entries, so the table and the switch must stay in step.
    static const char *const dateFilters[][2] = {{"Any", "all conversations"},
                                                 {"Today", "only from today"},
                                                 {"Yesterday", "only from yesterday"},
                                                 {"Last week", "conversations from last week"},
                                                 {"Last month", "nc"},
                                                 {"Before", "before choosen date"},
                                                 {"After", "after choosen date"},
                                                 {"Beetween", "date period"}};
    auto *dateButton = part<QToolButton>(m_form, "History_ChooseDateButton");
    QMenu *dateMenu = instantMenu(dateButton);
    m_dateGroup = new QActionGroup(dateMenu);
    m_dateGroup->setExclusive(true);
    for (int i = 0; i < 8; ++i) {
        QAction *action = dateMenu->addAction(translated(dateFilters[i][0], dateFilters[i][1]));
        action->setCheckable(true);
        action->setData(i);
        action->setChecked(i == 0);
        m_dateGroup->addAction(action);
    }
    // Any choice reruns the search.
    connect(m_dateGroup, &QActionGroup::triggered, this, &VeskArchiveWindow::search);

    if (auto *modeButton = part<QToolButton>(m_form, "History_DisplayModeButton")) {
        QMenu *modeMenu = instantMenu(modeButton);
        // The button shows its picture only: the pointer names it.
        modeButton->setToolTip(translated("Display mode", "archive window, button choosing what is listed"));
        m_modeGroup = new QActionGroup(modeMenu);
        m_modeGroup->setExclusive(true);
        // A table the catalogue tool reads, so that both entries get their own translations.
        static const char *const modes[] = {"chats", "status"};
        for (int i = 0; i < 2; ++i) {
            QAction *action = modeMenu->addAction(translated(modes[i], "nc"));
            action->setCheckable(true);
            m_modeGroup->addAction(action);
        }
        // The first entry, chats, is checked to start with.
        m_modeGroup->actions().constFirst()->setChecked(true);
        connect(m_modeGroup, &QActionGroup::triggered, this, &VeskArchiveWindow::search);
    }

    // trashClicked tells these entries apart by their translated text.
    QMenu *deleteMenu = instantMenu(part<QToolButton>(m_form, "History_DeleteButton"));
    for (const char *text :
         {"delete selected conversations", "delete all displayed conversations", "delete whole archive"})
        connect(deleteMenu->addAction(translated(text, "nc")), &QAction::triggered, this,
                &VeskArchiveWindow::trashClicked);

    // The fields start at seven days back and now. They are filled before dateChanged is
    // connected, so filling them runs no search.
    const QDateTime current = now();
    m_fromDate->setDateTime(current.addDays(-7));
    m_toDate->setDateTime(current);
    for (QDateEdit *edit : {m_fromDate, m_toDate}) {
        if (QCalendarWidget *calendar = edit->calendarWidget())
            calendar->setFirstDayOfWeek(Qt::Monday);
        fitDateField(edit);
        connect(edit, &QDateEdit::dateChanged, this, &VeskArchiveWindow::dateChanged);
    }

    // Rows stay in the order the archive returns them.
    m_resultsList->setSortingEnabled(false);
    m_resultsList->header()->setSectionsMovable(false);
    // Sizes the user left win over the fitted one.
    m_resultsList->header()->resizeSection(1, dateColumnWidth(m_resultsList, 1, current.date().year()));
    VeskGuiUtils::loadHeaderViewState(m_resultsList->header(), QLatin1String(headerKey));

    // Kept for every listing search() builds.
    m_presenceIcon = themeIcon(QStringLiteral("icons/buddy.png"));
    m_chatIcon = themeIcon(QStringLiteral("icons/chat.png"));
}

VeskArchiveWindow::~VeskArchiveWindow()
{
    // Clearing the pointer lets getInstance build a new window after this one is gone.
    if (instance == this)
        instance = nullptr;
    // A detached frame goes back into the form, so it goes with it.
    if (m_conversationFrame && m_hostFrame)
        dock();
    // m_chat draws into a browser the form owns, so it goes first.
    m_chat.reset();
    delete m_form;
}

void VeskArchiveWindow::prepare()
{
    // Clearing and refilling the tree would otherwise call currentBuddyChanged, and with it a
    // search, for each change of current item. The slot is reconnected at the end.
    disconnect(m_buddiesList, &QTreeWidget::currentItemChanged, this, &VeskArchiveWindow::currentBuddyChanged);

    // The old entries are deleted, so the maps keyed by them are emptied too.
    for (QTreeWidgetItem *group : {m_withBuddy, m_withTemporary})
        qDeleteAll(group->takeChildren());
    m_archiveBuddies.clear();
    m_rosterBuddies.clear();
    m_buddyLabelNames.clear();
    // The font and width labels are elided with; search() compares them to decide whether the
    // labels must be made again.
    m_buddyLabelFont = m_buddiesList->font();
    m_buddyLabelWidth = buddyLabelWidth();

    const QHash<QString, VeskAccountConnection *> accounts = enabledAccounts(QLatin1Char('.'));
    VeskPluginManager *plugins = VeskPluginManager::getInstance();
    VeskRoster *roster = VeskRoster::getInstance();
    const QFontMetrics metrics(m_buddiesList->font());
    const QFont plain = QApplication::font();
    QList<QTreeWidgetItem *> withBuddy;
    QList<QTreeWidgetItem *> withTemporary;

    const QList<VeskArchiveBuddy> buddies =
        VeskArchiveManager::getInstance() ? VeskArchiveManager::getInstance()->getBuddies() : QList<VeskArchiveBuddy>();
    for (const VeskArchiveBuddy &buddy : buddies) {
        const QString protocolId = buddy.getProtocolID();
        // SMS correspondents and ids starting with '~' get no entry.
        if (protocolId == QLatin1String("SMS") || buddy.getID().startsWith(QLatin1Char('~')))
            continue;
        QString label = buddy.getID();
        QPixmap protocolPixmap;
        if (VeskProtocol *protocol = plugins->getProtocolByName(protocolId))
            protocolPixmap = cachedPixmap(protocol->icon(0));
        VeskBuddyContact contact;
        // Keyed with '.', to match enabledAccounts('.') above.
        const QString key = buddy.getOwnerId().toLower() + QLatin1Char('.') + protocolId.toLower();
        if (VeskAccountConnection *account = accounts.value(key))
            contact = VeskBuddyContact(roster->getContactById(buddy.getID(), account));
        // A roster contact is shown by its display name, anyone else by the archive id.
        if (contact.isValid())
            label = contact.getDisplay();

        auto *item =
            new QTreeWidgetItem(QStringList(VeskGuiUtils::singleLineRemoteText(label, metrics, m_buddyLabelWidth)));
        m_buddyLabelNames.insert(item, label);
        // The font search() gives every entry, set while the entry is outside the list: set
        // there, each entry would make the list update on its own.
        item->setFont(0, plain);
        m_archiveBuddies.insert(item, buddy);
        if (contact.isValid()) {
            m_rosterBuddies.insert(item, contact);
            withBuddy.append(item);
        } else if (protocolId == QLatin1String("META")) {
            item->setIcon(0, themeIcon(QStringLiteral("icons/meta.png")));
            withBuddy.append(item);
        } else {
            withTemporary.append(item);
        }
        if (!protocolPixmap.isNull())
            item->setIcon(0, QIcon(protocolPixmap));
    }

    // Sorted first and then added in one call for each group.
    sortByText(withBuddy);
    sortByText(withTemporary);
    m_withBuddy->addChildren(withBuddy);
    m_withTemporary->addChildren(withTemporary);

    connect(m_buddiesList, &QTreeWidget::currentItemChanged, this, &VeskArchiveWindow::currentBuddyChanged);
}

void VeskArchiveWindow::currentBuddyChanged(QTreeWidgetItem *current, QTreeWidgetItem *)
{
    // Every filter is reset, so each choice starts from an empty owner, protocol and recipient
    // filter.
    m_resultsList->clearSelection();
    m_protocolFilter.clear();
    m_ownerFilter.clear();
    m_recipientsFilter.clear();
    // A buddy entry limits the search to chats of its owner and protocol that include its id.
    if (current && (current->parent() == m_withBuddy || current->parent() == m_withTemporary)) {
        const VeskArchiveBuddy buddy = m_archiveBuddies.value(current);
        m_typeFilter = VeskArchiveBackendConversation::Chat;
        m_ownerFilter = buddy.getOwnerId();
        m_protocolFilter = buddy.getProtocolID();
        m_recipientsFilter << buddy.getID();
    } else if (current == m_smses) {
        m_typeFilter = VeskArchiveBackendConversation::Sms;
    } else if (current == m_chats) {
        m_typeFilter = VeskArchiveBackendConversation::Conference;
    } else {
        m_typeFilter = VeskArchiveBackendConversation::Chat;
    }
    search();
}

void VeskArchiveWindow::show()
{
    // Clears only the minimised flag, so a maximised window stays maximised.
    m_form->setWindowState(m_form->windowState() & ~Qt::WindowMinimized);
    m_form->show();
    m_form->activateWindow();
}

void VeskArchiveWindow::openArchive()
{
    prepare();
    // Only a roster contact is made current. Meta entries in the same group have no roster
    // contact.
    QTreeWidgetItem *first = m_withBuddy->childCount() > 0 ? m_withBuddy->child(0) : nullptr;
    if (first && m_rosterBuddies.value(first).isValid()) {
        // Chosen below, once for all.
        const QSignalBlocker blocker(m_buddiesList);
        m_buddiesList->setCurrentItem(first);
    }
    currentBuddyChanged(first, nullptr);
    show();
}

void VeskArchiveWindow::openBuddyArchive(VeskBuddy buddy)
{
    prepare();
    // When the setting is on, a meta buddy and each buddy under one share one history kept under
    // the meta's display name.
    const bool unified =
        VeskSettingsManager::getInstance()
            ->readGlobalSetting(VeskField::checkBox(QString(), QStringLiteral("unified_meta_history"), false))
            .isChecked();
    const VeskBuddy parent = buddyParent(buddy);
    const bool merged = unified && (buddy.getType() == VeskBuddy::Meta || parent.getType() == VeskBuddy::Meta);

    QString id;
    QString ownerId;
    QString protocolId;
    if (merged) {
        if (parent.getType() == VeskBuddy::Meta)
            buddy = parent;
        id = buddy.getDisplay();
        ownerId = id;
        protocolId = QStringLiteral("META");
    } else {
        if (buddy.getType() == VeskBuddy::Meta)
            buddy = VeskBuddyMeta(buddy).getCurrentBuddy();
        id = buddyId(buddy);
        if (VeskAccountConnection *account = buddyAccount(buddy)) {
            ownerId = account->getUid();
            protocolId = account->getProtocolName();
        }
    }

    QTreeWidgetItem *match = nullptr;
    // The first entry found in the map's order wins. A meta entry matches on its id alone; any
    // other must agree on id, protocol and owner.
    for (auto it = m_archiveBuddies.constBegin(); it != m_archiveBuddies.constEnd(); ++it) {
        const VeskArchiveBuddy &entry = it.value();
        if ((entry.getProtocolID() == QLatin1String("META") && entry.getID() == id)
            || (entry.getID() == id && entry.getProtocolID() == protocolId && entry.getOwnerId() == ownerId)) {
            match = it.key();
            break;
        }
    }
    // No match leaves the tree as it is, and the call below lists every chat.
    if (match) {
        const QSignalBlocker blocker(m_buddiesList);
        m_buddiesList->setCurrentItem(match);
    }
    currentBuddyChanged(match, nullptr);
    show();
}

QString VeskArchiveWindow::getSearchPhrase() const
{
    // Empty when the form has no search field.
    return m_searchEdit ? m_searchEdit->text() : QString();
}

QString VeskArchiveWindow::timeStampToString(const QDateTime &timeStamp)
{
    return localStampText(timeStamp);
}

void VeskArchiveWindow::search()
{
    // The period's parts the filter shows. Each is shown or hidden once, after the filter is
    // known: a date field hidden even for a moment loses the focus and the section being edited.
    bool fromLabel = false;
    bool fromDate = false;
    bool toLabel = false;
    bool toDate = false;
    // Run once, in both exits, so the shown parts always match the filter.
    const auto showParts = [&] {
        m_fromLabel->setVisible(fromLabel);
        m_fromDate->setVisible(fromDate);
        m_toLabel->setVisible(toLabel);
        m_toDate->setVisible(toDate);
    };
    QAction *checked = m_dateGroup->checkedAction();
    bool isNumber = false;
    const int filter = checked ? checked->data().toInt(&isNumber) : -1;
    // An invalid checked action hides all four parts and runs no search.
    if (!isNumber || filter < 0 || filter > 7) {
        showParts();
        return;
    }

    const QDateTime current = now();
    const QDate today = current.date();
    switch (filter) {
    // All messages: the bounds are left unused, since filter 0 adds no time to the criteria.
    case 0:
        fromLabel = true;
        m_fromLabel->setText(translated("All messages", "display all messages in archive"));
        break;
    case 1:
        fromLabel = true;
        m_fromLabel->setText(translated("Today messages", ""));
        m_timeFrom = today.startOfDay();
        m_timeTo = current;
        break;
    case 2:
        fromLabel = true;
        m_fromLabel->setText(translated("Yesterday messages", ""));
        m_timeFrom = today.addDays(-1).startOfDay();
        m_timeTo = today.startOfDay();
        break;
    case 3:
        fromLabel = true;
        m_fromLabel->setText(translated("Last week messages", ""));
        // Today and the six days before it, seven days in all.
        m_timeFrom = today.addDays(-6).startOfDay();
        m_timeTo = current;
        break;
    case 4:
        fromLabel = true;
        m_fromLabel->setText(translated("Last month messages", ""));
        m_timeFrom = today.addMonths(-1).startOfDay();
        m_timeTo = current;
        break;
    case 5:
        toLabel = true;
        toDate = true;
        m_toLabel->setText(translated("Messages before", "in sentence 'Messages before date'"));
        // Everything up to the start of the chosen day; the bound is compared inclusively.
        m_timeFrom = today.addYears(-100).startOfDay();
        m_timeTo = m_toDate->date().startOfDay();
        break;
    case 6:
        fromLabel = true;
        fromDate = true;
        m_fromLabel->setText(translated("Messages after", "in sentence 'Message after date'"));
        m_timeFrom = m_fromDate->date().startOfDay();
        m_timeTo = current;
        break;
    default:
        fromLabel = true;
        fromDate = true;
        toLabel = true;
        toDate = true;
        m_fromLabel->setText(translated("Between", "in sentence 'between xxxx and yyyy'"));
        m_toLabel->setText(translated("and", "in sentence 'between xxxx and yyyy'"));
        m_timeFrom = m_fromDate->date().startOfDay();
        // Between includes the whole of the last day through endOfDay.
        m_timeTo = endOfDay(m_toDate->date());
        break;
    }
    showParts();

    // The old rows are deleted before the listing is let go. The phrase is captured for
    // highlighting, and the chat view and header are emptied.
    m_resultsList->clear();
    m_listing.reset();
    m_searchPhrase = getSearchPhrase();
    m_chat->clearMessages();
    m_chat->reloadHtml();
    clearHeader();

    VeskArchiveBackendSearchCriteria criteria;
    criteria.protocolId = m_protocolFilter;
    criteria.ownerId = m_ownerFilter;
    criteria.recipients = m_recipientsFilter;
    criteria.recipientsMode = VeskArchiveBackendSearchCriteria::AnyRecipient;
    if (!m_searchPhrase.isEmpty())
        criteria.words = m_searchPhrase.split(QRegularExpression(QStringLiteral("\\s")));
    criteria.wordsMode = VeskArchiveBackendSearchCriteria::AllWords;
    // Presence log mode applies only to chat searches. SMS and conference searches ignore the mode
    // button.
    int type = m_typeFilter;
    if (type == VeskArchiveBackendConversation::Chat && m_modeGroup && m_modeGroup->actions().size() > 1
        && m_modeGroup->actions().at(1)->isChecked())
        type = VeskArchiveBackendConversation::PresenceLog;
    criteria.types << VeskArchiveBackendConversation::Type(type);
    if (filter != 0) {
        // The archive keeps UTC: the local bounds are compared as such.
        criteria.fromTime = m_timeFrom.toUTC();
        criteria.toTime = m_timeTo.toUTC();
    }

    VeskArchiveManager *archive = VeskArchiveManager::getInstance();
    m_criteria = criteria;
    // Rows index this list by position; a missing archive manager gives an empty list.
    m_conversations =
        archive ? archive->searchForConversations(criteria, false) : QList<VeskArchiveBackendConversation>();

    auto listing = std::make_shared<VeskArchiveListing>();
    listing->conversations = m_conversations;
    for (VeskProtocol *protocol : vesk_constRange(VeskPluginManager::getInstance()->getRegisteredProtocols()))
        listing->protocolIcons.insert(protocol->name(), QIcon(protocol->icon(0)));
    listing->metaIcon = themeIcon(QStringLiteral("icons/meta.png"));
    listing->chatIcon = m_chatIcon;
    listing->presenceIcon = m_presenceIcon;
    listing->accounts = enabledAccounts(QLatin1Char('@'));
    VeskRoster *roster = VeskRoster::getInstance();

    QList<QTreeWidgetItem *> rows;
    rows.reserve(m_conversations.size());
    // The rows show the names the roster gives now: each correspondent is looked up once,
    // and the account once for each run of rows of the same owner.
    QString lastOwner;
    QString lastProtocol;
    VeskAccountConnection *account = nullptr;
    for (int i = 0; i < m_conversations.size(); ++i) {
        const VeskArchiveBackendConversation &conversation = m_conversations.at(i);
        // The account is looked up at the first row and whenever owner or protocol differs from
        // the row before. Example: owners A, A, B, A are looked up at rows 0, 2 and 3.
        if (i == 0 || conversation.getOwnerId() != lastOwner || conversation.getProtocolId() != lastProtocol) {
            lastOwner = conversation.getOwnerId();
            lastProtocol = conversation.getProtocolId();
            account = listing->accounts.value(accountKey(conversation));
        }
        if (account) {
            const QStringList recipients = conversation.getRecipients();
            for (const QString &id : recipients) {
                const auto key = qMakePair(account, id);
                // Each correspondent of an account is looked up once per search.
                if (!listing->names.contains(key)) {
                    const VeskBuddy contact = roster->getContactById(id, account);
                    listing->names.insert(key, contact.isValid() ? contact.getDisplay() : id);
                }
            }
        }
        rows.append(new ConversationRow(listing, i));
    }
    // Set before the rows reach the list: position() compares against it when the current row
    // changes.
    m_listing = listing;
    m_resultsList->insertTopLevelItems(0, rows);

    const QFont plain = QApplication::font();
    const QFont buddyFont = m_buddiesList->font();
    const QFontMetrics buddyMetrics(buddyFont);
    const int width = buddyLabelWidth();
    // Eliding with font metrics costs more than anything else here: labels whose name,
    // font and width are those they were made with stay as they are.
    const bool sameLook = buddyFont == m_buddyLabelFont && width == m_buddyLabelWidth;
    for (auto it = m_archiveBuddies.constBegin(); it != m_archiveBuddies.constEnd(); ++it) {
        const VeskBuddyContact contact = m_rosterBuddies.value(it.key());
        const QString name = contact.isValid() ? contact.getDisplay() : it.value().getID();
        // operator[] adds a null entry for an entry not yet seen, and the check below then makes
        // its label.
        QString &madeFrom = m_buddyLabelNames[it.key()];
        if (!sameLook || madeFrom != name || madeFrom.isNull()) {
            it.key()->setText(0, VeskGuiUtils::singleLineRemoteText(name, buddyMetrics, width));
            madeFrom = name;
        }
        it.key()->setFont(0, plain);
    }
    m_buddyLabelFont = buddyFont;
    m_buddyLabelWidth = width;

    m_nothingFound->setVisible(rows.isEmpty());
    // Making the first row current loads and shows its conversation.
    if (!rows.isEmpty())
        m_resultsList->setCurrentItem(rows.constFirst());
}

void VeskArchiveWindow::clearHeader()
{
    // The labels are optional; missing ones are skipped.
    for (QLabel *label : {m_nameLabel, m_idLabel, m_dateLabel, m_avatarLabel}) {
        if (label)
            label->clear();
    }
}

void VeskArchiveWindow::clearSearch()
{
    if (m_searchEdit)
        m_searchEdit->clear();
    // The search is rerun only when the last one used a phrase; otherwise the list already
    // matches.
    if (!m_searchPhrase.isEmpty())
        search();
}

void VeskArchiveWindow::dateChanged(QDate)
{
    // Any edit of either field reruns the search, even one the filter does not use.
    search();
}

void VeskArchiveWindow::highlightSearchPhrase(bool ok)
{
    if (!ok || m_searchPhrase.isEmpty())
        return;
    // The page is laid out only after its load is reported; a find before that finds nothing.
    const QString phrase = m_searchPhrase;
    // The browser is the context, so the call is dropped if it is destroyed first. The phrase is
    // copied, so a later search cannot change what is found.
    QTimer::singleShot(0, m_browser, [browser = m_browser, phrase] { browser->findText(phrase); });
}

void VeskArchiveWindow::currentConversationChanged(QTreeWidgetItem *current, QTreeWidgetItem *)
{
    // Rows of another listing and a null item give -1 and change nothing.
    const int position = ConversationRow::position(current, m_listing.get());
    if (position < 0)
        return;
    VeskArchiveManager *archive = VeskArchiveManager::getInstance();
    // The conversation is read again by id, with its messages. Without an archive manager the view
    // shows an empty conversation.
    const VeskArchiveBackendConversation conversation = archive
        ? archive->getConversationWithMessages(m_conversations.at(position).getId())
        : VeskArchiveBackendConversation();

    VeskSettingsManager *settings = VeskSettingsManager::getInstance();
    const QString chatNick =
        settings->readGlobalSetting(VeskField::lineEdit(QString(), QStringLiteral("chat_nick"), QString(), 32767))
            .getText();
    const bool showEmoticons =
        settings->readGlobalSetting(VeskField::checkBox(QString(), QStringLiteral("archive_show_emoticons"), true))
            .isChecked();

    const QString protocolId = conversation.getProtocolId();
    // Emoticons are loaded only when the protocol differs from the one last shown.
    if (showEmoticons && protocolId != m_emoticonProtocol)
        m_chat->loadEmoticons(protocolId);
    m_emoticonProtocol = protocolId;

    const QStringList recipients = conversation.getRecipients();
    QString myId = conversation.getOwnerId();
    QString myName = myId;
    QString myAvatar;
    QString otherId = recipients.join(QLatin1Char(','));
    QString otherName = otherId;
    QString otherAvatar;

    VeskAccountConnection *account =
        VeskAccountManager::getInstance()->getAccount(conversation.getOwnerId(), protocolId);
    VeskRoster *roster = VeskRoster::getInstance();
    if (account) {
        // Each recipient is added to the chat; the other side's id, name and avatar are left as
        // the last recipient's.
        for (const QString &id : recipients) {
            const VeskBuddy buddy = roster->getContactById(id, account);
            if (buddy.isValid()) {
                otherId = buddyId(buddy);
                otherAvatar = buddyAvatarPath(buddy);
                otherName = buddy.getDisplay();
            } else {
                otherId = id;
                otherName = id;
                otherAvatar.clear();
            }
            m_chat->addBuddy(otherId, otherName, otherAvatar);
        }
        if (VeskProtocol *protocol = account->getProtocol())
            myId = protocol->toFullId(account->getUid());
        // Headed as the chat window heads the user's own lines.
        myName = VeskChatWindow::ownName(chatNick, account);
        myAvatar = account->getCurrentAvatarPath();
    } else {
        for (const QString &id : recipients)
            m_chat->addBuddy(id, id, QString());
    }
    // A contact with an empty display name is shown by its id.
    if (otherName.isEmpty())
        otherName = otherId;

    // A set chat nick heads the user's lines instead of the account's name.
    m_chat->setVariables(myId, chatNick.isEmpty() ? myName : chatNick, myAvatar, QString(), otherId, otherName,
                         otherAvatar, QString(), showEmoticons, true, 0);
    m_chat->clearMessages();
    // The view shows this one conversation: a text it let go of is read back from it.
    m_browser->setWholeTextSource([id = conversation.getId()](const QDateTime &) { return QList<int> {id}; });
    // Entries are stored as UTC fields; they are relabelled as UTC and then shown in local time.
    for (const VeskArchiveBackendConversationEntry *entry : vesk_constRange(conversation.getEntries())) {
        QDateTime time = entry->getTimestamp();
        time.setTimeSpec(Qt::UTC);
        // Entries of other kinds get the neutral style: a neighbour's would put them on a side.
        int style = VeskChatWindow::InfoMessage;
        if (entry->getType() == VeskArchiveBackendConversationEntry::Received)
            style = VeskChatWindow::BuddyMessage;
        else if (entry->getType() == VeskArchiveBackendConversationEntry::Sent)
            style = VeskChatWindow::MyMessage;
        m_chat->addMessage(
            VeskChatMessage(entry->getMessage(), time.toLocalTime(), style, entry->getSender(), {}, true), false,
            m_searchPhrase);
    }
    // The page is made once, after every message has been added.
    m_chat->reloadHtml();

    if (m_nameLabel) {
        m_nameLabel->setWordWrap(true);
        m_nameLabel->setText(recipients.join(QStringLiteral(", ")));
    }
    if (m_idLabel) {
        m_idLabel->setWordWrap(true);
        // With a name label showing the recipients, the id label is hidden; otherwise it shows the
        // other side's id.
        if (m_nameLabel && !recipients.isEmpty()) {
            m_idLabel->hide();
        } else {
            m_idLabel->show();
            m_idLabel->setText(otherId);
        }
    }
    if (m_avatarLabel) {
        // Without an avatar of the other side the theme's default picture is shown, scaled into
        // the label with its aspect kept.
        const QString path = otherAvatar.isEmpty() ? themeFile(QStringLiteral("icons/avatar.png")) : otherAvatar;
        QPixmap picture = VeskBoundedPicture::pixmap(path, m_avatarLabel->size());
        if (!picture.isNull())
            picture = picture.scaled(m_avatarLabel->width(), m_avatarLabel->height(), Qt::KeepAspectRatio,
                                     Qt::SmoothTransformation);
        m_avatarLabel->setPixmap(picture);
    }
    if (m_dateLabel)
        m_dateLabel->setText(timeStampToString(conversation.getTimestamp()));

    // QWidget does not add an action it already has. The action is taken away for a single
    // recipient who is already a contact of the account.
    m_resultsList->addAction(m_addToContacts);
    if (account && recipients.size() == 1
        && roster->getContactById(recipients.constFirst(), account).getType() == VeskBuddy::Contact)
        m_resultsList->removeAction(m_addToContacts);
}

void VeskArchiveWindow::converstionOpen(QTreeWidgetItem *, int)
{
    // The current row's conversation is already shown; reparenting with no parent makes the frame
    // a window of its own, titled with the name label's text.
    m_conversationFrame->setParent(nullptr, Qt::Window);
    m_conversationFrame->setWindowTitle(translated("conversation with %1", "window title, %1 = contact name")
                                            .arg(m_nameLabel ? m_nameLabel->text() : QString()));
    m_conversationFrame->show();
    if (m_hostFrame)
        m_hostFrame->hide();
}

void VeskArchiveWindow::dock()
{
    // Nothing to do without a host or when the frame is already docked.
    if (!m_hostFrame || m_conversationFrame->parentWidget() == m_hostFrame)
        return;
    m_hostFrame->show();
    // Reparenting clears the window flags. The frame goes back through the host's layout when it
    // has one.
    m_conversationFrame->setParent(m_hostFrame, Qt::WindowFlags());
    if (QLayout *layout = m_hostFrame->layout())
        layout->addWidget(m_conversationFrame);
    m_conversationFrame->show();
}

bool VeskArchiveWindow::confirm(const char *title, const char *question)
{
    // Defaults to No; true only when Yes is chosen.
    return VeskMessageBox::question(translated(title, "message box title"),
                                    translated(question, "removing archive conversations"),
                                    QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
        == QMessageBox::Yes;
}

void VeskArchiveWindow::removeListed(const QList<QTreeWidgetItem *> &rows)
{
    QList<VeskArchiveBackendConversation> doomed;
    // Rows of other listings are skipped.
    for (QTreeWidgetItem *row : rows)
        if (ConversationRow::position(row, m_listing.get()) >= 0)
            doomed << m_conversations.at(ConversationRow::position(row, m_listing.get()));
    {
        // The results list's signals are blocked while the archive removes, and the search after
        // it rebuilds the list.
        const QSignalBlocker blocker(m_resultsList);
        if (VeskArchiveManager *archive = VeskArchiveManager::getInstance())
            archive->removeConversations(doomed);
    }
    search();
}

void VeskArchiveWindow::removeConversation()
{
    // The dialog runs an event loop, during which closing the form can delete this object; the
    // guard checks for that.
    const QPointer<VeskArchiveWindow> self(this);
    const bool yes = confirm("Removing selected conversations", "Do you want to remove selected conversations?");
    if (!self || !yes)
        return;
    removeListed(m_resultsList->selectedItems());
}

void VeskArchiveWindow::trashClicked()
{
    const auto *action = qobject_cast<QAction *>(sender());
    const QString text = action ? action->text() : QString();
    // The entries are told apart by their translated text, so these strings must match the ones
    // the constructor gave the menu.
    if (text == translated("delete selected conversations", "nc")) {
        removeConversation();
    } else if (text == translated("delete all displayed conversations", "nc")) {
        const QPointer<VeskArchiveWindow> self(this);
        const bool yes =
            confirm("Removing all displayed conversations", "Do you want to remove all displayed conversations?");
        if (!self || !yes)
            return;
        QList<QTreeWidgetItem *> rows;
        // Displayed means every top-level row that is not hidden.
        for (int i = 0; i < m_resultsList->topLevelItemCount(); ++i)
            if (!m_resultsList->topLevelItem(i)->isHidden())
                rows << m_resultsList->topLevelItem(i);
        removeListed(rows);
    } else if (text == translated("delete whole archive", "nc")) {
        const QPointer<VeskArchiveWindow> self(this);
        const bool yes = confirm("Removing whole archive", "Do you want to remove  whole archive?");
        if (!self || !yes)
            return;
        if (VeskArchiveManager *archive = VeskArchiveManager::getInstance())
            archive->removeAll();
        search();
    } else {
        // A sender that is not one of the three entries only reruns the search.
        search();
    }
}

void VeskArchiveWindow::addToContacts()
{
    VeskAccountManager *accounts = VeskAccountManager::getInstance();
    VeskRoster *roster = VeskRoster::getInstance();
    // For each selected row of the current listing, the first recipient is added as an offline
    // contact under its own id as name. Rows without an enabled account, a protocol or a recipient
    // are skipped.
    for (QTreeWidgetItem *row : vesk_constRange(m_resultsList->selectedItems())) {
        const int position = ConversationRow::position(row, m_listing.get());
        if (position < 0)
            continue;
        const VeskArchiveBackendConversation &conversation = m_conversations.at(position);
        VeskAccountConnection *account = accounts->getAccount(conversation.getOwnerId(), conversation.getProtocolId());
        const QString id = conversation.getRecipients().value(0);
        if (!account || !account->getProtocol() || id.isEmpty())
            continue;
        const VeskPresence offline =
            account->getProtocol()->createPresenceWithFlag(VeskPresence::Unavailable, QString());
        roster->addContact(account, id, id, offline, QString(), QString(), VeskSubscriptionType());
    }
}

bool VeskArchiveWindow::eventFilter(QObject *watched, QEvent *event)
{
    // A detached frame being closed is docked back into the host.
    if (watched == m_conversationFrame && event->type() == QEvent::Close && m_hostFrame
        && m_conversationFrame->parentWidget() != m_hostFrame)
        dock();
    // Closing the form docks the frame, saves the header layout and schedules this object's
    // deletion; the next getInstance builds a new window.
    if (watched == m_form && event->type() == QEvent::Close) {
        dock();
        VeskGuiUtils::saveHeaderViewState(m_resultsList->header(), QLatin1String(headerKey));
        deleteLater();
        if (instance == this)
            instance = nullptr;
    }
    // The event is never swallowed, so the close goes ahead.
    return QObject::eventFilter(watched, event);
}
