#include "veskaccountconnection.h"
#include "veskaccountmanager.h"
#include "veskaddaccountdialog.h"
#include "veskarchivewindow.h"
#include "veskbuddycontact.h"
#include "veskcataloguewatch.h"
#include "veskchangegroupwindow.h"
#include "veskchangetagswindow.h"
#include "veskchatmanager.h"
#include "veskchatmanager_p.h"
#include "veskchatwindow.h"
#include "veskchatwindow_p.h"
#include "veskconstrange.h"
#include "veskdataroot.h"
#include "veskeditaccountdialog.h"
#include "veskeditorgui.h"
#include "veskextensions.h"
#include "veskfield.h"
#include "veskguifixture.h"
#include "veskmainwindowloader.h"
#include "veskmainwindowprivate.h"
#include "veskmodalrunner.h"
#include "veskplugindata.h"
#include "veskpluginmanager.h"
#include "veskpluginmanager_p.h"
#include "veskpubdirsearchdialog.h"
#include "veskregistrationwizard.h"
#include "veskroster.h"
#include "veskrosterfilterstab.h"
#include "veskscriptedmodals.h"
#include "vesksettingsmanager_p.h"
#include "vesksettingsmanagerwindow.h"
#include "veskstatuswindow.h"
#include "veskstubmainwindow.h"
#include "vesktabchatwindowprivate.h"
#include "vesktestaccounts.h"
#include "vesktestprotocol.h"
#include "vesktestsettings.h"
#include "veskxserver.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QBoxLayout>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPaintEngine>
#include <QPainter>
#include <QProcess>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSortFilterProxyModel>
#include <QSpinBox>
#include <QStandardPaths>
#include <QStringListModel>
#include <QStyleOptionGroupBox>
#include <QStyleOptionViewItem>
#include <QTemporaryDir>
#include <QTranslator>
#include <QTreeView>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QtTest>

#include <climits>
#include <functional>
#include <memory>

// Xlib's macros clash with Qt's names: its headers come last.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

// The chat window's own widget, as only the chat window's friends may reach it.
class VeskChatWindowTestAccess
{
public:
    static VeskChatWindowPrivate *widget(VeskChatWindow *window) { return window->d; }
};

namespace {

// The screen the program runs on: VESK_TEST_SCREEN ("1280x800"), else 1600x900.
QSize screenSize()
{
    const QStringList parts = QString::fromLocal8Bit(qgetenv("VESK_TEST_SCREEN")).split(QLatin1Char('x'));
    if (parts.size() == 2 && parts.at(0).toInt() > 0 && parts.at(1).toInt() > 0)
        return QSize(parts.at(0).toInt(), parts.at(1).toInt());
    return QSize(1600, 900);
}

// How far the window manager's frame reaches beyond the window, as it tells on the window
// (_NET_FRAME_EXTENTS); nothing while it has not framed it.
QMargins frameExtents(const QWidget *window)
{
    static Display *display = XOpenDisplay(nullptr);
    if (!display || !window->testAttribute(Qt::WA_WState_Created))
        return QMargins();
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long left = 0;
    unsigned char *data = nullptr;
    QMargins extents;
    if (XGetWindowProperty(display, window->internalWinId(), XInternAtom(display, "_NET_FRAME_EXTENTS", False), 0, 4,
                           False, XA_CARDINAL, &type, &format, &count, &left, &data)
            == Success
        && data && format == 32 && count == 4) {
        const auto *values = reinterpret_cast<const long *>(data);
        extents = QMargins(int(values[0]), int(values[2]), int(values[1]), int(values[3]));
    }
    if (data)
        XFree(data);
    return extents;
}

QRect globalRect(const QWidget *widget)
{
    return QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size());
}

// The part of a widget its ancestors let show, in global coordinates.
QRect shownRect(const QWidget *widget)
{
    QRect shown = globalRect(widget);
    for (const QWidget *up = widget->parentWidget(); up; up = up->parentWidget()) {
        shown &= globalRect(up);
        if (up->isWindow())
            break;
    }
    return shown;
}

// The part of a widget a reader can bring into sight: what its ancestors let show, but for
// what lies above or below the view of a pane that scrolls up and down.
QRect readableRect(const QWidget *widget)
{
    const QRect whole = globalRect(widget);
    QRect shown = whole;
    for (const QWidget *up = widget->parentWidget(); up; up = up->parentWidget()) {
        QRect clip = globalRect(up);
        auto *scroll = qobject_cast<const QAbstractScrollArea *>(up->parentWidget());
        if (scroll && scroll->viewport() == up) {
            clip.setTop(qMin(clip.top(), whole.top()));
            clip.setBottom(qMax(clip.bottom(), whole.bottom()));
        }
        shown &= clip;
        if (up->isWindow())
            break;
    }
    return shown;
}

// A line drawn to part two things.
bool isSeparator(const QWidget *widget)
{
    auto *frame = qobject_cast<const QFrame *>(widget);
    return frame && (frame->frameShape() == QFrame::HLine || frame->frameShape() == QFrame::VLine);
}

// A device that keeps the texts painted on it, as the screen would lay them out.
class TextRecorder : public QPaintDevice
{
public:
    explicit TextRecorder(const QWidget *like)
        : m_like(like)
    { }
    QPaintEngine *paintEngine() const override { return &m_engine; }
    QString text() const { return m_engine.texts.join(QString()); }

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth:
            return 4000;
        case PdmHeight:
            return 1000;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return int(devicePixelRatioFScale());
        case PdmDpiX:
            return m_like->logicalDpiX();
        case PdmDpiY:
            return m_like->logicalDpiY();
        case PdmPhysicalDpiX:
            return m_like->physicalDpiX();
        case PdmPhysicalDpiY:
            return m_like->physicalDpiY();
        case PdmWidthMM:
            return 4000 * 254 / (10 * m_like->physicalDpiX());
        case PdmHeightMM:
            return 1000 * 254 / (10 * m_like->physicalDpiY());
        case PdmNumColors:
            return m_like->colorCount();
        case PdmDepth:
            return m_like->depth();
        }
        return 0;
    }

private:
    class Engine : public QPaintEngine
    {
    public:
        Engine()
            : QPaintEngine(AllFeatures)
        { }
        bool begin(QPaintDevice *) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState &) override { }
        void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override { }
        void drawTextItem(const QPointF &, const QTextItem &item) override { texts << item.text(); }
        Type type() const override { return User; }
        QStringList texts;
    };

    const QWidget *m_like;
    mutable Engine m_engine;
};

// The options a view paints its rows with, which it keeps to itself.
struct ListViewAccess : QListView
{
    static QStyleOptionViewItem options(const QListView *view) { return (view->*(&ListViewAccess::viewOptions))(); }
};

// The text the view's delegate paints in the part of the row the view shows.
QString drawnText(const QListView *view, const QModelIndex &index)
{
    QStyleOptionViewItem option = ListViewAccess::options(view);
    option.rect = view->visualRect(index) & view->viewport()->rect();
    TextRecorder device(view->viewport());
    QPainter painter(&device);
    view->itemDelegate(index)->paint(&painter, option, index);
    painter.end();
    return device.text();
}

QString textOf(const QWidget *widget)
{
    if (auto *label = qobject_cast<const QLabel *>(widget))
        return label->text();
    if (auto *button = qobject_cast<const QAbstractButton *>(widget))
        return button->text();
    if (auto *box = qobject_cast<const QGroupBox *>(widget))
        return box->title();
    if (auto *combo = qobject_cast<const QComboBox *>(widget))
        return combo->currentText();
    return QString();
}

// Widgets that show a text or take one: none may be cut or lie under another. The editors
// inside combo and spin boxes are the boxes' own business.
bool holdsText(const QWidget *widget)
{
    const QWidget *parent = widget->parentWidget();
    if (qobject_cast<const QComboBox *>(parent) || qobject_cast<const QAbstractSpinBox *>(parent))
        return false;
    return (qobject_cast<const QLabel *>(widget) && !static_cast<const QLabel *>(widget)->text().isEmpty())
        || (qobject_cast<const QAbstractButton *>(widget)
            && !static_cast<const QAbstractButton *>(widget)->text().isEmpty())
        || qobject_cast<const QGroupBox *>(widget) || qobject_cast<const QComboBox *>(widget)
        || qobject_cast<const QLineEdit *>(widget) || qobject_cast<const QAbstractSpinBox *>(widget);
}

QString describe(const QWidget *widget)
{
    const QString text = textOf(widget);
    return QStringLiteral("%1 \"%2\"")
        .arg(widget->objectName().isEmpty() ? QLatin1String(widget->metaObject()->className()) : widget->objectName(),
             text);
}

QWidget *shownWindow(const QString &name)
{
    for (QWidget *top : vesk_constRange(QApplication::topLevelWidgets())) {
        if (top->objectName() == name && top->isVisible())
            return top;
    }
    return nullptr;
}

// Where a group box draws its title and check box, in global coordinates.
QRect titleRect(const QGroupBox *box)
{
    QStyleOptionGroupBox option;
    option.initFrom(box);
    option.text = box->title();
    option.lineWidth = 1;
    option.textAlignment = box->alignment();
    option.subControls = QStyle::SC_GroupBoxFrame;
    if (!box->title().isEmpty())
        option.subControls |= QStyle::SC_GroupBoxLabel;
    if (box->isCheckable())
        option.subControls |= QStyle::SC_GroupBoxCheckBox;
    option.features =
        box->isFlat() ? QStyleOptionFrame::FrameFeatures(QStyleOptionFrame::Flat) : QStyleOptionFrame::FrameFeatures();
    QRect title;
    for (const QStyle::SubControl part : {QStyle::SC_GroupBoxLabel, QStyle::SC_GroupBoxCheckBox}) {
        if (option.subControls & part)
            title |= box->style()->subControlRect(QStyle::CC_GroupBox, &option, part, box);
    }
    return title.isEmpty() ? QRect() : title.translated(box->mapToGlobal(QPoint(0, 0)));
}

bool related(const QWidget *a, const QWidget *b)
{
    return a->isAncestorOf(b) || b->isAncestorOf(a);
}

} // namespace

// Every top-level window, opened in Polish on a screen of the size the program is given and
// framed by a real window manager (openbox): its whole frame lies on the screen, it is wide
// enough for its title, and each text in it shows whole: none narrower than it needs, none
// pushed past the side of its pane or window, none under another, no pane scrolling sideways
// and no column of a list narrower than its texts.
class TestWindowsOnScreen : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void faultsFound();
    void preferences();
    void imageEditor();
    void smallRosterDialogs();
    void newChat();
    void filterEditor();
    void publicDirectory();
    void fileDialog();
    void chatWindowNearTheEdge();
    void mainWindow();
    void chatWindows_data();
    void chatWindows();
    void historyWindow();
    void accountDialogs();
    void firstRunAssistant();
    void statusWindow();

private:
    // What is cut in the window as shown: one line per fault, empty when all shows whole.
    // A title holding a remote text may be cut there: ownTitle is the part it must show.
    QStringList faults(QWidget *window, const QString &ownTitle) const;
    // Waits until the window manager framed the window, saves a picture of the screen when
    // asked to, and fails on what is cut.
    void check(QWidget *window, const QString &name, const QString &ownTitle = QString());
    // The same on each list a box of the window drops down, opened in turn.
    void checkDropDowns(QWidget *window, const QString &name);

    QProcess m_wm;
    std::unique_ptr<VeskPolishCatalogue> m_polish;
    // Qt's own texts (standard buttons, the file dialog) in Polish too, as the program has them.
    QTranslator m_qtPolish;
    std::unique_ptr<VeskGuiFixture> m_world;
    std::unique_ptr<VeskScriptedModals> m_modals;
    std::unique_ptr<VeskMainWindowPrivate> m_main;
    QLocale m_locale;
    VeskAccountConnection *m_account = nullptr;
};

void TestWindowsOnScreen::initTestCase()
{
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    QCOMPARE(QGuiApplication::primaryScreen()->geometry().size(), screenSize());
    const QString openbox = QStandardPaths::findExecutable(QStringLiteral("openbox"));
    QVERIFY2(!openbox.isEmpty(), "openbox is not installed");
    m_wm.setProgram(openbox);
    m_wm.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_wm.start();
    QVERIFY(m_wm.waitForStarted());
    // Once it runs, a window shown gets a frame.
    QTRY_VERIFY_WITH_TIMEOUT(
        [] {
            QWidget probe;
            probe.resize(100, 50);
            probe.show();
            if (!QTest::qWaitForWindowExposed(&probe))
                return false;
            QTest::qWait(100);
            return frameExtents(&probe).top() > 0;
        }(),
        30000);
    m_locale = QLocale();
    QLocale::setDefault(QLocale(QStringLiteral("pl_PL")));
}

void TestWindowsOnScreen::cleanupTestCase()
{
    QLocale::setDefault(m_locale);
    m_wm.terminate();
    m_wm.waitForFinished();
}

void TestWindowsOnScreen::init()
{
    m_polish = std::make_unique<VeskPolishCatalogue>();
    QVERIFY(m_polish->isLoaded());
    QVERIFY(m_qtPolish.load(QStringLiteral(":/common/languages/qt_pl_PL.qm")));
    QCoreApplication::installTranslator(&m_qtPolish);
    m_world = std::make_unique<VeskGuiFixture>();
    m_account = m_world->accounts(QStringLiteral("Test")).add(QStringLiteral("ala@test"));
    m_modals = std::make_unique<VeskScriptedModals>();
    // The main window, with the style sheets it gives the program, stands at the right,
    // framed, as the program shows it.
    m_world->mainWindow->hide();
    m_main.reset(loadMainWindow(*m_world));
    QVERIFY(m_main);
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    m_main->setGeometry(available.right() - 300, available.top() + 40, 250, available.height() / 2);
    m_main->QWidget::show();
    QVERIFY(QTest::qWaitForWindowExposed(m_main.get()));
    QTRY_VERIFY_WITH_TIMEOUT(frameExtents(m_main.get()).top() > 0, 20000);
}

void TestWindowsOnScreen::cleanup()
{
    delete VeskSettingsManagerWindow::instance;
    delete VeskPubdirSearchDialog::getInstance();
    VeskGuiFixture::closeTransientWindows();
    for (QWidget *window : vesk_constRange(QApplication::topLevelWidgets())) {
        if (window->isVisible())
            window->close();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    m_main.reset();
    qApp->setStyleSheet(QString());
    m_world.reset();
    delete VeskExtensions::instance;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const int unexpected = m_modals ? m_modals->unexpected : 0;
    m_modals.reset();
    QCoreApplication::removeTranslator(&m_qtPolish);
    m_polish.reset();
    QCOMPARE(unexpected, 0);
}

QStringList TestWindowsOnScreen::faults(QWidget *window, const QString &ownTitle) const
{
    QStringList found;
    const QRect available = window->screen()->availableGeometry();
    const QMargins extents = frameExtents(window);
    const QRect frame = window->geometry().marginsAdded(extents);
    if (!available.contains(frame)) {
        found << QStringLiteral("frame %1,%2 %3x%4 leaves the screen's %5x%6")
                     .arg(frame.x())
                     .arg(frame.y())
                     .arg(frame.width())
                     .arg(frame.height())
                     .arg(available.width())
                     .arg(available.height());
    }
    // The title bar as tall as the frame's top; its icon and three buttons take about as much
    // each, the title in bold the rest.
    QFont bold = window->font();
    bold.setBold(true);
    const int bar = extents.top();
    const QString shownTitle = ownTitle.isEmpty() ? window->windowTitle() : ownTitle;
    const int title = QFontMetrics(bold).horizontalAdvance(shownTitle) + 4 * bar;
    if (window->width() < title)
        found << QStringLiteral("title \"%1\" in %2 of %3 px").arg(shownTitle).arg(window->width()).arg(title);

    QList<QWidget *> texts;
    for (QWidget *widget : vesk_constRange(window->findChildren<QWidget *>())) {
        if (!widget->isVisible() || widget->window() != window)
            continue;
        const QRect shown = shownRect(widget);
        if (holdsText(widget)) {
            // Panes scroll up and down; what lies past their sides, or past the edges of what
            // does not scroll, cannot be read.
            const QRect whole = globalRect(widget);
            const QRect readable = readableRect(widget);
            if (readable.isEmpty())
                found << QStringLiteral("%1 lies outside its pane").arg(describe(widget));
            else if (readable != whole)
                found << QStringLiteral("%1 cut by its pane: %2x%3 of %4x%5 px shown")
                             .arg(describe(widget))
                             .arg(readable.width())
                             .arg(readable.height())
                             .arg(whole.width())
                             .arg(whole.height());
        }
        if (shown.isEmpty())
            continue;
        // A picture larger than the screen is looked at in parts; forms and lists are not.
        auto *picture = qobject_cast<QScrollArea *>(widget);
        if (auto *scroll = qobject_cast<QAbstractScrollArea *>(widget);
            scroll && !(picture && !picture->widgetResizable())) {
            if (scroll->horizontalScrollBar()->isVisible())
                found << QStringLiteral("%1 scrolls sideways").arg(describe(widget));
        }
        if (auto *view = qobject_cast<QTreeView *>(widget)) {
            for (int column = 0; view->model() && column < view->model()->columnCount(); ++column) {
                if (view->isColumnHidden(column))
                    continue;
                const int width = view->columnWidth(column);
                const int needed = static_cast<const QAbstractItemView *>(view)->sizeHintForColumn(column);
                if (width < needed)
                    found << QStringLiteral("%1 column %2: %3 of %4 px")
                                 .arg(describe(widget))
                                 .arg(column)
                                 .arg(width)
                                 .arg(needed);
            }
        }
        // A list that does not scroll sideways shows each row's text whole: what its delegate
        // paints in the part of the row the list shows is not cut short.
        if (auto *list = qobject_cast<QListView *>(widget); list && list->model()) {
            for (int row = 0; row < list->model()->rowCount(list->rootIndex()); ++row) {
                const QModelIndex index = list->model()->index(row, list->modelColumn(), list->rootIndex());
                const QString text = index.data().toString();
                const QString drawn = drawnText(list, index);
                if (!list->isRowHidden(row) && !drawn.contains(text))
                    found << QStringLiteral("%1 row \"%2\" shown as \"%3\"").arg(describe(widget), text, drawn);
            }
        }
        if (!holdsText(widget))
            continue;
        texts << widget;
        auto *label = qobject_cast<QLabel *>(widget);
        const bool wraps = label && label->wordWrap();
        const QSize needed(widget->minimumSizeHint().width(),
                           wraps ? label->heightForWidth(label->width()) : widget->minimumSizeHint().height());
        if (widget->width() < needed.width() || widget->height() < needed.height()) {
            found << QStringLiteral("%1: %2x%3 of %4x%5")
                         .arg(describe(widget))
                         .arg(widget->width())
                         .arg(widget->height())
                         .arg(needed.width())
                         .arg(needed.height());
        }
    }
    for (const QWidget *widget : qAsConst(texts)) {
        auto *box = qobject_cast<const QGroupBox *>(widget);
        const QRect title = box ? titleRect(box) : QRect();
        for (const QWidget *inside : qAsConst(texts)) {
            if (!title.isEmpty() && inside != box && box->isAncestorOf(inside) && shownRect(inside).intersects(title))
                found << QStringLiteral("%1 under the title of %2").arg(describe(inside), describe(box));
        }
    }
    // A separator parts two things: two with nothing between them leave an empty band.
    for (const QBoxLayout *layout : vesk_constRange(window->findChildren<QBoxLayout *>())) {
        const QWidget *previous = nullptr;
        for (int i = 0; i < layout->count(); ++i) {
            QLayoutItem *item = layout->itemAt(i);
            if (item->isEmpty())
                continue;
            QWidget *widget = item->widget();
            if (widget && isSeparator(widget) && previous && isSeparator(previous) && widget->window() == window)
                found << QStringLiteral("an empty band between %1 and %2").arg(describe(previous), describe(widget));
            previous = widget;
        }
    }
    for (int i = 0; i < texts.size(); ++i) {
        for (int j = i + 1; j < texts.size(); ++j) {
            if (!related(texts.at(i), texts.at(j)) && shownRect(texts.at(i)).intersects(shownRect(texts.at(j))))
                found << QStringLiteral("%1 over %2").arg(describe(texts.at(i)), describe(texts.at(j)));
        }
    }
    return found;
}

void TestWindowsOnScreen::check(QWidget *window, const QString &name, const QString &ownTitle)
{
    QVERIFY(window);
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QTRY_VERIFY_WITH_TIMEOUT(frameExtents(window).top() > 0, 20000);
    // A window kept on the screen before it was framed moves once its frame is known.
    QStringList cut;
    QVERIFY(ownTitle.isEmpty() || window->windowTitle().startsWith(ownTitle));
    QTest::qWaitFor([&] { return (cut = faults(window, ownTitle)).isEmpty(); }, 5000);
    const QByteArray shots = qgetenv("VESK_SCREENSHOTS");
    if (!shots.isEmpty()) {
        QDir().mkpath(QString::fromLocal8Bit(shots));
        window->repaint();
        QCoreApplication::processEvents();
        QGuiApplication::primaryScreen()->grabWindow(0).save(QString::fromLocal8Bit(shots) + QLatin1Char('/') + name
                                                             + QStringLiteral(".png"));
    }
    QVERIFY2(cut.isEmpty(), qPrintable(name + QStringLiteral(":\n") + cut.join(QLatin1Char('\n'))));
    checkDropDowns(window, name);
}

void TestWindowsOnScreen::checkDropDowns(QWidget *window, const QString &name)
{
    for (QComboBox *box : vesk_constRange(window->findChildren<QComboBox *>())) {
        if (!box->isVisible() || box->count() == 0)
            continue;
        box->showPopup();
        QWidget *popup = box->view()->window();
        QVERIFY(QTest::qWaitForWindowExposed(popup));
        const QStringList cut = faults(popup, QString());
        const QByteArray shots = qgetenv("VESK_SCREENSHOTS");
        if (!shots.isEmpty())
            QGuiApplication::primaryScreen()->grabWindow(0).save(QString::fromLocal8Bit(shots) + QLatin1Char('/') + name
                                                                 + QLatin1Char('-') + box->objectName()
                                                                 + QStringLiteral(".png"));
        box->hidePopup();
        QVERIFY2(
            cut.isEmpty(),
            qPrintable(name + QLatin1Char(' ') + describe(box) + QStringLiteral(":\n") + cut.join(QLatin1Char('\n'))));
    }
}

// What the check finds in a window made to hold it: a label pushed wholly out of its pane, one
// half out below a pane that does not scroll, two lines with nothing between them and a list
// row cut short.
void TestWindowsOnScreen::faultsFound()
{
    QWidget window;
    window.setWindowTitle(QStringLiteral("Okno"));
    auto *layout = new QVBoxLayout(&window);
    auto *pane = new QWidget(&window);
    pane->setFixedSize(200, 40);
    layout->addWidget(pane);
    auto *outside = new QLabel(QStringLiteral("Poza"), pane);
    outside->setObjectName(QStringLiteral("Outside"));
    outside->adjustSize();
    outside->move(260, 0);
    auto *below = new QLabel(QStringLiteral("Poniżej"), pane);
    below->setObjectName(QStringLiteral("Below"));
    below->adjustSize();
    below->move(0, 40 - below->height() / 2);
    for (int i = 0; i < 2; ++i) {
        auto *line = new QFrame(&window);
        line->setObjectName(QStringLiteral("Line%1").arg(i));
        line->setFrameShape(QFrame::HLine);
        layout->addWidget(line);
    }
    auto *list = new QListView(&window);
    list->setObjectName(QStringLiteral("List"));
    list->setFixedWidth(120);
    list->setModel(new QStringListModel(
        {QStringLiteral("Krótki"), QStringLiteral("Wiersz znacznie dłuższy niż lista, która go pokazuje")}, list));
    list->setTextElideMode(Qt::ElideMiddle);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    layout->addWidget(list);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTRY_VERIFY_WITH_TIMEOUT(frameExtents(&window).top() > 0, 20000);
    const QString found = faults(&window, QString()).join(QLatin1Char('\n'));
    QVERIFY2(found.contains(QStringLiteral("Outside \"Poza\" lies outside its pane")), qPrintable(found));
    QVERIFY2(found.contains(QStringLiteral("Below \"Poniżej\" cut by its pane")), qPrintable(found));
    QVERIFY2(found.contains(QStringLiteral("an empty band between Line0 \"\" and Line1")), qPrintable(found));
    QVERIFY2(found.contains(QStringLiteral("List \"\" row \"Wiersz znacznie")), qPrintable(found));
    QVERIFY2(found.contains(QStringLiteral("\u2026")), qPrintable(found));
    QVERIFY2(!found.contains(QStringLiteral("Krótki")), qPrintable(found));
}

// Preferences as they open, on the list of plug-ins with a plug-in's page, and on the list of
// shortcuts.
void TestWindowsOnScreen::preferences()
{
    const auto plugin = [](const QString &name, const QString &friendlyName) {
        auto *data = new _VeskPluginData;
        data->name = name;
        data->friendlyName = friendlyName;
        data->loaderId = QStringLiteral("Fixture");
        data->author = QStringLiteral("VeskTeam");
        data->web = QStringLiteral("https://www.vesk.example");
        data->email = QStringLiteral("support@vesk.example");
        data->version = 0x10000;
        data->description = QStringLiteral("Blocks spam messages");
        QVERIFY(VeskPluginManager::getInstance()->d->addPluginData(data, nullptr));
    };
    plugin(QStringLiteral("autoblocker"),
           QCoreApplication::translate("translation", "Auto Blocker", "friendly plugin name"));
    plugin(QStringLiteral("hunspell"),
           QCoreApplication::translate("translation", "Hunspell checker", "friendly plugin name"));
    VeskSettingsManagerWindow *preferences = VeskSettingsManagerWindow::getInstance();
    QWidget *window = preferences->widget();
    preferences->show();
    check(window, QStringLiteral("preferences"));

    preferences->openSection(QCoreApplication::translate("translation", "Shortcuts", "nc"));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    check(window, QStringLiteral("shortcut-list"));

    window->findChild<QAbstractButton *>(QStringLiteral("Preferences_PluginsButton"))->click();
    preferences->openSection(QCoreApplication::translate("translation", "Auto Blocker", "friendly plugin name"));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    auto *website = window->findChild<QLabel *>(QStringLiteral("Preferences_SettingsPanel_Website"));
    QTRY_VERIFY(website && website->isVisible());
    check(window, QStringLiteral("plugin-page"));

    // Back from the plug-ins, the list of shortcuts shows as it did.
    window->findChild<QAbstractButton *>(QStringLiteral("Preferences_MainButton"))->click();
    preferences->openSection(QCoreApplication::translate("translation", "Shortcuts", "nc"));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    check(window, QStringLiteral("shortcut-list-after-plugins"));
}

// A screen shot larger than the screen, in the editor it is sent from.
void TestWindowsOnScreen::imageEditor()
{
    QImage shot(1920, 1200, QImage::Format_RGB32);
    shot.fill(Qt::darkCyan);
    auto *editor = new VeskEditorGui(new QImage(shot), nullptr, nullptr);
    // Where the window manager put it beside the main window.
    editor->move(300, 155);
    editor->show();
    check(editor, QStringLiteral("image-editor"));
}

void TestWindowsOnScreen::smallRosterDialogs()
{
    auto *group = new VeskChangeGroupWindow({});
    check(group, QStringLiteral("change-group"));
    const auto ok = group->findChild<QAbstractButton *>();
    QVERIFY(ok);
    QCOMPARE(ok->text(), QStringLiteral("OK"));
    group->close();
    auto *tags = new VeskChangeTagsWindow({});
    check(tags, QStringLiteral("change-tags"));
}

void TestWindowsOnScreen::newChat()
{
    QVERIFY(VeskChatManagerPrivate::instance);
    VeskChatManagerPrivate::instance->newChat();
    check(shownWindow(QStringLiteral("BuddySelectDialog")), QStringLiteral("new-chat"));
}

void TestWindowsOnScreen::filterEditor()
{
    VeskRosterFiltersTab tab(nullptr);
    tab.findChild<QAbstractButton *>(QStringLiteral("Filters_AddEasy"))->click();
    QWidget *editor = shownWindow(QStringLiteral("EditFilter"));
    check(editor, QStringLiteral("filter-editor"));
    QVERIFY(editor);
    // The second group of rows, shown later through the one button that stays down.
    QAbstractButton *advanced = nullptr;
    for (QAbstractButton *button : vesk_constRange(
             editor->findChild<QWidget *>(QStringLiteral("EditFilter_Buttons"))->findChildren<QAbstractButton *>()))
        advanced = button->isCheckable() ? button : advanced;
    QVERIFY(advanced);
    advanced->click();
    check(editor, QStringLiteral("filter-editor-advanced"));
}

// A protocol's directory with basic and advanced criteria and the result columns the
// program's own network has, before and after a search found people.
void TestWindowsOnScreen::publicDirectory()
{
    VeskTestProtocol &protocol = m_world->accounts().protocol();
    const auto translated = [](const char *text, const char *comment) {
        return QCoreApplication::translate("VeskProtocolPlugin", text, comment);
    };
    const auto line = [](const QString &label, const char *id) {
        return VeskField::lineEdit(label, QString::fromLatin1(id), QString(), 32767);
    };
    protocol.features = 0x10; // a public directory
    protocol.addPubdirBaseSearchField(line(translated("Name", "person name"), "first"));
    protocol.addPubdirBaseSearchField(line(translated("Nick", "person nickname"), "nick"));
    protocol.addPubdirBaseSearchField(line(translated("City", "address city"), "c"));
    protocol.addPubdirBaseSearchField(VeskField::spinBox(translated("Age from", "vesk im search field, age criteria"),
                                                         QStringLiteral("d"), 2026, 0, 0));
    protocol.addPubdirBaseSearchField(VeskField::spinBox(translated("Age to", "vesk im search field, age criteria"),
                                                         QStringLiteral("u"), 2026, 0, 0));
    protocol.addPubdirAdvancedSearchField(line(translated("Surname", "person surname"), "last"));
    protocol.addPubdirAdvancedSearchField(line(translated("E-mail", "nc"), "email"));
    protocol.addPubdirAdvancedSearchField(line(translated("School", "pubdir field"), "e"));
    protocol.addPubdirAdvancedSearchField(
        VeskField::checkBox(translated("Can make voicecalls", "vesk im pubdir field"), QStringLiteral("g"), false));
    protocol.addPubdirResultColumn(line(translated("Name", "person name"), "first"));
    protocol.addPubdirResultColumn(line(translated("Surname", "person surname"), "last"));
    protocol.addPubdirResultColumn(line(translated("Nick", "person nickname"), "nick"));
    protocol.addPubdirResultColumn(line(translated("City", "address city"), "c"));
    protocol.addPubdirResultColumn(line(translated("Age", "age"), "b"));
    VeskPubdirSearchDialog *dialog = VeskPubdirSearchDialog::getInstance();
    dialog->readProtocolAccounts(QStringLiteral("Test"));
    QVERIFY(QMetaObject::invokeMethod(dialog, "show"));
    QWidget *window = shownWindow(QStringLiteral("Search"));
    check(window, QStringLiteral("public-directory"));

    protocol.accountLoggedIn(VeskAccountManager::getInstance()->getAccounts().first());
    window->findChild<QAbstractButton *>(QStringLiteral("Search_SearchButton"))->click();
    const auto cell = [](const char *id, const QString &text) {
        return VeskField::lineEdit(QString(), QString::fromLatin1(id), text);
    };
    QList<VeskField> rows;
    for (const QString &person :
         {QStringLiteral("Małgorzata|Brzęczyszczykiewicz|małgosia_z_gór|Konstancin-Jeziorna|34"),
          QStringLiteral("Krzysztof|Nowak-Wiśniewski|krzysiek1987|Szczebrzeszyn|38")}) {
        const QStringList parts = person.split(QLatin1Char('|'));
        rows << cell("id", QStringLiteral("%1.%2@vesknet.example").arg(parts.at(0), parts.at(1)).toLower())
             << cell("first", parts.at(0)) << cell("last", parts.at(1)) << cell("nick", parts.at(2))
             << cell("c", parts.at(3)) << cell("b", parts.at(4));
    }
    QVERIFY(!protocol.pubdirFormSearches.isEmpty());
    VeskAccountConnection *asked = protocol.pubdirFormSearches.last().connection;
    QVERIFY(QMetaObject::invokeMethod(
        dialog, "showSearchResults",
        Q_ARG(QList<VeskArg>, (QList<VeskArg> {VeskArg(asked), VeskArg(20), VeskArg(rows), VeskArg(false)}))));
    auto *results = window->findChild<QTreeWidget *>();
    QVERIFY(results);
    QCOMPARE(results->topLevelItemCount(), 2);
    check(window, QStringLiteral("public-directory-results"));
}

// Qt's own dialog, as the program runs it, on a folder of files with sizes and dates.
void TestWindowsOnScreen::fileDialog()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    for (const QString &name : {QStringLiteral("notes.txt"), QStringLiteral("picture.png")}) {
        QFile file(folder.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.write(QByteArray(123456, 'x')) == 123456);
    }
    QStringList cut;
    m_modals->enqueue([&](QDialog *dialog) {
        dialog->show();
        auto *view = dialog->findChild<QTreeView *>(QStringLiteral("treeView"));
        if (auto *button = dialog->findChild<QAbstractButton *>(QStringLiteral("detailModeButton")))
            button->click();
        if (!view
            || !QTest::qWaitFor(
                [view] {
                    return view->model() && view->isVisible() && view->model()->rowCount(view->rootIndex()) == 2;
                },
                20000)) {
            cut << QStringLiteral("no list of files");
            return 0;
        }
        check(dialog, QStringLiteral("file-dialog"));
        return 0;
    });
    VeskModalRunner::runFileDialog(nullptr, QFileDialog::ExistingFile, QFileDialog::AcceptOpen,
                                   QStringLiteral("Wybierz plik"), folder.path(), QString());
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QLatin1Char('\n'))));
}

// A chat window whose stored width is below the least it can have, near the right edge as
// the second client of the demonstration has it: once it has its real size its whole frame
// lies on the screen, alone and in the tabs.
void TestWindowsOnScreen::chatWindowNearTheEdge()
{
    VeskSettingsManagerPrivate *settings = VeskSettingsManagerPrivate::getInstance();
    const auto number = [](const QString &key, int value) {
        return VeskField::spinBox(QString(), key, INT_MAX, INT_MIN, value);
    };
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    const QRect stored(available.right() + 1 - 320, available.top() + 40, 310, 500);
    QList<VeskField> place;
    for (const QString &prefix : {QStringLiteral("geometry/Test/bob@test/"), QStringLiteral("geometry/geometry/tabs//")})
        place << number(prefix + QStringLiteral("x"), stored.x()) << number(prefix + QStringLiteral("y"), stored.y())
              << number(prefix + QStringLiteral("width"), stored.width())
              << number(prefix + QStringLiteral("height"), stored.height());
    settings->writeGlobalSettings(place);
    settings->writeGlobalSetting(VeskField::checkBox(QString(), QStringLiteral("chat_tabs"), false));

    VeskAccountConnection *account = m_account;
    const VeskBuddy bob = VeskRoster::getInstance()->addContact(
        account, QStringLiteral("bob@test"), QStringLiteral("Bob"),
        m_world->accounts().protocol().createPresenceWithFlag(VeskPresence::Available, QString()), QString(), QString(),
        VeskSubscriptionType());
    VeskChatWindow *chat = VeskChatManager::getInstance()->createChatWindow(bob);
    QVERIFY(chat);
    chat->show();
    QWidget *alone = VeskChatWindowTestAccess::widget(chat);
    QVERIFY(alone->minimumSizeHint().width() > stored.width());
    check(alone, QStringLiteral("chat-window-at-the-edge"));
    // Moved in from the edge, not up or down.
    QCOMPARE(alone->geometry().top() - frameExtents(alone).top(), stored.top());
    chat->hide();

    VeskTabChatWindowPrivate tabs;
    tabs.addChatWindow(chat);
    tabs.show();
    check(&tabs, QStringLiteral("chat-tabs-at-the-edge"));
    QCOMPARE(tabs.geometry().top() - frameExtents(&tabs).top(), stored.top());
}

// The main window as the program loads it from the theme's form.
void TestWindowsOnScreen::mainWindow()
{
    check(m_main.get(), QStringLiteral("main-window"));
}

void TestWindowsOnScreen::chatWindows_data()
{
    QTest::addColumn<bool>("tabs");
    QTest::addColumn<bool>("takenOut");
    QTest::newRow("tabbed") << true << false;
    QTest::newRow("own windows") << false << false;
    QTest::newRow("taken out of the tabs") << true << true;
}

// A chat with a contact, in the tabbed window, in a window of its own or taken out of the tabs,
// also once the contact's status changed to one with a long description.
void TestWindowsOnScreen::chatWindows()
{
    QFETCH(bool, tabs);
    QFETCH(bool, takenOut);
    VeskTestSettings::writeCheck(QStringLiteral("chat_tabs"), tabs);
    VeskTestAccounts &accounts = m_world->accounts();
    VeskAccountConnection *account = VeskAccountManager::getInstance()->getAccounts().first();
    VeskRoster *roster = VeskRoster::getInstance();
    const VeskBuddyContact contact =
        roster->addContact(account, QStringLiteral("ann@test"), QStringLiteral("Anna Kowalska-Wiśniewska"),
                           accounts.protocol().createPresenceWithFlag(VeskPresence::Available, QString()),
                           QStringLiteral("Przyjaciele"), QString(), VeskSubscriptionType());
    VeskChatWindow *chat = VeskChatManager::getInstance()->createChatWindow(contact);
    QVERIFY(chat);
    chat->bringToFront();
    if (takenOut) {
        VeskTabChatWindowPrivate *container = VeskChatManagerPrivate::instance->tabContainer();
        QTRY_VERIFY(container->isVisible());
        container->detachChatWindow(chat);
    }
    const char *kind = tabs && !takenOut ? "VeskTabChatWindowPrivate" : "VeskChatWindowPrivate";
    const auto chatWindow = [kind] {
        for (QWidget *top : vesk_constRange(QApplication::topLevelWidgets())) {
            if (top->isVisible() && top->inherits(kind))
                return top;
        }
        return static_cast<QWidget *>(nullptr);
    };
    const QString name = QLatin1String(takenOut ? "chat-taken-out" : tabs ? "chat-tabbed" : "chat-own-window");
    QTRY_VERIFY(chatWindow());
    check(chatWindow(), name);

    roster->updateContactPresence(
        contact,
        accounts.protocol().createPresenceWithFlag(
            VeskPresence::Away, QStringLiteral("Wracam za godzinę, w pilnych sprawach proszę dzwonić na komórkę")),
        VeskBuddyResource());
    QCoreApplication::processEvents();
    QVERIFY2(chatWindow(), "the chat window went with the status change");
    // The description, the contact's text of any length, may end cut by the window manager.
    check(chatWindow(), name + QStringLiteral("-after-status-change"),
          QStringLiteral("Anna Kowalska-Wiśniewska (ann@test)"));
}

void TestWindowsOnScreen::historyWindow()
{
    VeskArchiveWindow::getInstance()->openArchive();
    QWidget *window = nullptr;
    for (QWidget *top : vesk_constRange(QApplication::topLevelWidgets())) {
        if (top->isVisible() && top->findChild<QTreeWidget *>(QStringLiteral("History_ResultsList")))
            window = top;
    }
    check(window, QStringLiteral("history"));
}

// The dialogs that add an account and edit one, run modally as the accounts tab runs them.
void TestWindowsOnScreen::accountDialogs()
{
    QStringList cut;
    const auto checkDialog = [&](const QString &name) {
        m_modals->enqueue([&, name](QDialog *dialog) {
            dialog->show();
            check(dialog, name);
            if (QTest::currentTestFailed())
                cut << name;
            return 0;
        });
    };
    checkDialog(QStringLiteral("add-account"));
    (new VeskAddAccountDialog(&m_world->accounts().protocol(), QString(), nullptr, Qt::Dialog))->exec();
    checkDialog(QStringLiteral("edit-account"));
    (new VeskEditAccountDialog(QStringLiteral("ala@test"), QStringLiteral("Test"), nullptr, Qt::Dialog))->exec();
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QLatin1Char(' '))));
}

// The first page a new user meets, without a registration page to offer.
void TestWindowsOnScreen::firstRunAssistant()
{
    auto wizard = std::make_unique<VeskRegistrationWizard>(VeskRegistrationWizard::FirstRun);
    wizard->show();
    check(wizard->getWindow(), QStringLiteral("first-run"));
}

// The status window of the one account, and of two with their list shown, with the lists
// their boxes drop down.
void TestWindowsOnScreen::statusWindow()
{
    VeskTestSettings::writeCheck(QStringLiteral("status_window/more"), true);
    // The presences of the program's own network.
    VeskTestProtocol &protocol = m_world->accounts().protocol();
    const auto translated = [](const char *text) {
        return QCoreApplication::translate("VeskProtocolPlugin", text, "presence type");
    };
    protocol.addPresenceType(translated("Chatty"), QStringLiteral("chat"), QStringLiteral("chatty.png"), 9);
    protocol.addPresenceType(translated("Extended away"), QStringLiteral("xa"), QStringLiteral("xa.png"), 3);
    protocol.addPresenceType(translated("Do not Disturb"), QStringLiteral("dnd"), QStringLiteral("dnd.png"), 2);
    protocol.addPresenceType(QStringLiteral("invis.png"), VeskPresence::Invisible);
    for (const QString &name : {QStringLiteral("status-one-account"), QStringLiteral("status-two-accounts")}) {
        if (name.endsWith(QLatin1String("two-accounts")))
            m_world->accounts().add(QStringLiteral("ola@test"));
        auto *status = new VeskStatusWindow;
        status->show();
        QWidget *window = status->getWindow();
        check(window, name);
        window->close();
        if (QTest::currentTestFailed())
            return;
    }
}

VESK_XSERVER_TEST_MAIN_ON(TestWindowsOnScreen, screenSize(), [](QApplication &) {})
#include "tst_windowsonscreen.moc"
