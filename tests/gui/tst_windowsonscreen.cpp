#include "veskcataloguewatch.h"
#include "veskchangegroupwindow.h"
#include "veskchangetagswindow.h"
#include "veskchatmanager.h"
#include "veskchatmanager_p.h"
#include "veskconstrange.h"
#include "veskdataroot.h"
#include "veskeditorgui.h"
#include "veskextensions.h"
#include "veskguifixture.h"
#include "veskmodalrunner.h"
#include "veskplugindata.h"
#include "veskpluginmanager.h"
#include "veskpluginmanager_p.h"
#include "veskpubdirsearchdialog.h"
#include "veskrosterfilterstab.h"
#include "veskscriptedmodals.h"
#include "vesksettingsmanagerwindow.h"
#include "veskstubmainwindow.h"
#include "vesktestaccounts.h"
#include "vesktestprotocol.h"
#include "veskxserver.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSortFilterProxyModel>
#include <QSpinBox>
#include <QStandardPaths>
#include <QStyleOptionGroupBox>
#include <QTemporaryDir>
#include <QTranslator>
#include <QTreeView>
#include <QtTest>

#include <functional>
#include <memory>

// Xlib's macros clash with Qt's names: its headers come last.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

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

    void preferences();
    void imageEditor();
    void smallRosterDialogs();
    void newChat();
    void filterEditor();
    void publicDirectory();
    void fileDialog();

private:
    // What is cut in the window as shown: one line per fault, empty when all shows whole.
    QStringList faults(QWidget *window) const;
    // Waits until the window manager framed the window, saves a picture of the screen when
    // asked to, and fails on what is cut.
    void check(QWidget *window, const QString &name);

    QProcess m_wm;
    std::unique_ptr<VeskPolishCatalogue> m_polish;
    // Qt's own texts (standard buttons, the file dialog) in Polish too, as the program has them.
    QTranslator m_qtPolish;
    std::unique_ptr<VeskGuiFixture> m_world;
    std::unique_ptr<VeskScriptedModals> m_modals;
    QLocale m_locale;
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
    m_world->accounts(QStringLiteral("Test")).add(QStringLiteral("ala@test"));
    m_modals = std::make_unique<VeskScriptedModals>();
    // The main window stands at the right, framed, as the program shows it.
    QWidget *main = m_world->mainWindow;
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    main->setGeometry(available.right() - 300, available.top() + 40, 250, available.height() / 2);
    main->show();
    QVERIFY(QTest::qWaitForWindowExposed(main));
    QTRY_VERIFY_WITH_TIMEOUT(frameExtents(main).top() > 0, 20000);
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
    m_world.reset();
    delete VeskExtensions::instance;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const int unexpected = m_modals ? m_modals->unexpected : 0;
    m_modals.reset();
    QCoreApplication::removeTranslator(&m_qtPolish);
    m_polish.reset();
    QCOMPARE(unexpected, 0);
}

QStringList TestWindowsOnScreen::faults(QWidget *window) const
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
    const int title = QFontMetrics(bold).horizontalAdvance(window->windowTitle()) + 4 * bar;
    if (window->width() < title)
        found
            << QStringLiteral("title \"%1\" in %2 of %3 px").arg(window->windowTitle()).arg(window->width()).arg(title);

    QList<QWidget *> texts;
    for (QWidget *widget : vesk_constRange(window->findChildren<QWidget *>())) {
        if (!widget->isVisible() || widget->window() != window)
            continue;
        const QRect shown = shownRect(widget);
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
        // Panes scroll up and down; what lies past their sides cannot be read.
        const QRect whole = globalRect(widget);
        if (shown.left() > whole.left() || shown.right() < whole.right())
            found << QStringLiteral("%1 cut at the side: %2 of %3 px shown")
                         .arg(describe(widget))
                         .arg(shown.width())
                         .arg(whole.width());
    }
    for (const QWidget *widget : qAsConst(texts)) {
        auto *box = qobject_cast<const QGroupBox *>(widget);
        const QRect title = box ? titleRect(box) : QRect();
        for (const QWidget *inside : qAsConst(texts)) {
            if (!title.isEmpty() && inside != box && box->isAncestorOf(inside) && shownRect(inside).intersects(title))
                found << QStringLiteral("%1 under the title of %2").arg(describe(inside), describe(box));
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

void TestWindowsOnScreen::check(QWidget *window, const QString &name)
{
    QVERIFY(window);
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QTRY_VERIFY_WITH_TIMEOUT(frameExtents(window).top() > 0, 20000);
    // A window kept on the screen before it was framed moves once its frame is known.
    QStringList cut;
    QTest::qWaitFor([&] { return (cut = faults(window)).isEmpty(); }, 5000);
    const QByteArray shots = qgetenv("VESK_SCREENSHOTS");
    if (!shots.isEmpty()) {
        QDir().mkpath(QString::fromLocal8Bit(shots));
        window->repaint();
        QCoreApplication::processEvents();
        QGuiApplication::primaryScreen()->grabWindow(0).save(QString::fromLocal8Bit(shots) + QLatin1Char('/') + name
                                                             + QStringLiteral(".png"));
    }
    QVERIFY2(cut.isEmpty(), qPrintable(name + QStringLiteral(":\n") + cut.join(QLatin1Char('\n'))));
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

// A protocol's directory with basic and advanced criteria, as the program's own network has.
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
    VeskPubdirSearchDialog *dialog = VeskPubdirSearchDialog::getInstance();
    dialog->readProtocolAccounts(QStringLiteral("Test"));
    QVERIFY(QMetaObject::invokeMethod(dialog, "show"));
    check(shownWindow(QStringLiteral("Search")), QStringLiteral("public-directory"));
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

VESK_XSERVER_TEST_MAIN_ON(TestWindowsOnScreen, screenSize(), [](QApplication &) {})
#include "tst_windowsonscreen.moc"
