/*
 * Tests the windows that the GUI plug-in opens from a plug-in's form: a Voxa test plug-in asks for
 * a "Call" window, and a VoxaReceiver records every value report and every close. Each test starts
 * from a fresh GUI fixture with the "pluginguis" theme copied in from the resources. It then works
 * on the one window found in the helper's registry under the receiver and "Call". The tests cover
 * widget registration, value reports by widget kind, setting values and attributes without
 * reports, style sheets, the ways a window closes and link handling. Cleanup deletes the leftover
 * Voxa windows and lets deferred deletes run before the fixture goes.
 */
#include "vesktest.h"

#include "fixtures/voxaplugin.h"

#include "veskbusrecorder.h"
#include "veskconstrange.h"
#include "veskfield.h"
#include "veskfilechoose.h"
#include "veskguifixture.h"
#include "veskguiplugin.h"
#include "veskguipluginhelper.h"
#include "vesksettingsmanager.h"
#include "vesksettingsmanager_p.h"
#include "vesktimescale.h"
#include "veskvideosurface.h"
#include "veskvolumecontrol.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QListWidget>
#include <QPixmapCache>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QResizeEvent>
#include <QSlider>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QTreeWidget>
#include <QWindow>

#include <functional>
#include <memory>

namespace {

// Every widget of the Call form carries this prefix, so part() adds it to the short name.
const QString prefix = QStringLiteral("Voxa_Call_");

// One turn of an event loop: what was deleted later is gone after it.
void settle()
{
    QEventLoop loop;
    // The zero timer fires on the first pass of the nested loop, so exec() returns after one round
    // of events.
    QTimer::singleShot(0, &loop, &QEventLoop::quit);
    loop.exec();
}

bool writeFile(const QString &path, const QByteArray &content)
{
    // Parent folders are created first. The result is true only if the file opened and every byte
    // was written.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

QByteArray resource(const QString &path)
{
    QFile file(path);
    // A resource that cannot be opened gives empty bytes. The writeFile check above then still
    // passes, with an empty file.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Chooses the main theme "pluginguis": the window form and a style sheet, from the resources.
void useTestTheme()
{
    VeskSettingsManager *settings = VeskSettingsManager::getInstance();
    const QString dir = settings->getThemesDir() + QStringLiteral("main/pluginguis/");
    for (const char *file : {"ui/MainWindow.ui", "ui/Voxa_Call.ui", "panel.css"})
        QVERIFY(writeFile(dir + QLatin1String(file), resource(QStringLiteral(":/pluginguis/") + QLatin1String(file))));
    // Both theme ids are offered, with "pluginguis" chosen. readThemes must follow the write so
    // that the current theme folder changes.
    settings->writeGlobalSetting(VeskField::comboBox(QString(), QStringLiteral("main_theme"),
                                                     {QStringLiteral("default"), QStringLiteral("pluginguis")}, {},
                                                     QStringLiteral("pluginguis")));
    settings->readThemes();
    QCOMPARE(settings->getCurrentThemeDir(), dir);
}

// Records the links handed to the desktop.
class LinkRecorder : public QObject
{
    Q_OBJECT

public:
    QList<QUrl> opened;

public slots:
    // Registered by the slot name "open" as the desktop's handler for chosen schemes.
    void open(const QUrl &url) { opened << url; }
};

} // namespace

class TestPluginGuiWindows : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void openedHiddenWithEveryWidgetRegistered();
    void reportsByKind();
    void valuesAreSilent();
    void showAndEnable();
    void pictures();
    void items();
    void rangesAndCheckStates();
    void styleSheets();
    void closingByTheFrame();
    void closingOnRequest();
    void twoWindowsUnderOneKey();
    void closingMayEndTheGuiPlugin();
    void formsThatOpenNothing();
    void browserLinksPassTheAllowList();
    void settingsPageUpdate();

private:
    // The registry is keyed by receiver and GUI name, so this gives null once the window has left
    // the registry.
    QWidget *window() const { return m_world->plugin->helper->pluginGuiWindows.value({&m_receiver, "Call"}); }
    template<typename T = QWidget> T *part(const QString &name) const
    {
        // Null when the window is gone or when no descendant has that prefixed name.
        return window() ? window()->findChild<T *>(prefix + name) : nullptr;
    }
    // The widgets of the registry that belong to the window, the window included.
    int registeredOf(QWidget *window) const
    {
        int count = 0;
        const auto &widgets = m_world->plugin->helper->pluginGuiWidgets;
        for (auto it = widgets.begin(); it != widgets.end(); ++it) {
            // Popups count too: they are windows of their own inside the window's tree.
            const QObject *object = it.key();
            // Walks the parent chain up to the window. A widget outside the window reaches null
            // and adds 0, one inside adds 1.
            while (object && object != window)
                object = object->parent();
            count += object == window;
        }
        return count;
    }

    std::unique_ptr<VeskGuiFixture> m_world;
    std::unique_ptr<VoxaPlugin> m_voxa;
    // Mutable because window() is const and still needs the receiver's address for the registry
    // key.
    mutable VoxaReceiver m_receiver;
    VeskGui m_gui;
};

void TestPluginGuiWindows::init()
{
    // Shortens the GUI's timers for the whole test; cleanup sets the factor back to 1.
    VeskTimeScale::setFactor(0.01);
    m_world = std::make_unique<VeskGuiFixture>();
    // The theme must be on disk and chosen before the plug-in asks for its window, which takes its
    // form from the theme.
    useTestTheme();
    m_voxa = std::make_unique<VoxaPlugin>();
    QVERIFY(m_voxa->loaded);
    // A fresh receiver, so reports and closes from an earlier test do not carry over.
    m_receiver = VoxaReceiver();
    m_gui = m_voxa->createGui(QStringLiteral("Call"), &m_receiver);
    QVERIFY(window());
}

void TestPluginGuiWindows::cleanup()
{
    // Deleting a window also deletes the top-levels it owns, later in the same list.
    QList<QPointer<QWidget>> windows;
    for (QWidget *widget : vesk_constRange(QApplication::topLevelWidgets())) {
        if (widget->objectName().startsWith(QLatin1String("Voxa_")))
            windows << widget;
    }
    // Guarded pointers turn null when an earlier delete already took the window, and deleting null
    // does nothing.
    for (const QPointer<QWidget> &widget : qAsConst(windows))
        delete widget.data();
    // Lets deferred deletes from the windows run before the plug-in and fixture they refer to are
    // destroyed. A second round follows those resets.
    settle();
    m_voxa.reset();
    m_world.reset();
    settle();
    VeskTimeScale::setFactor(1);
}

void TestPluginGuiWindows::openedHiddenWithEveryWidgetRegistered()
{
    QWidget *opened = window();
    QCOMPARE(opened->objectName(), QStringLiteral("Voxa_Call_MainWindow"));
    QVERIFY(!opened->isVisible());
    QVERIFY(opened->testAttribute(Qt::WA_DeleteOnClose));
    const VeskGuiPluginHelper *helper = m_world->plugin->helper;
    QCOMPARE(helper->pluginGuiWidgets.value(opened), &m_receiver);
    for (QWidget *widget : vesk_constRange(opened->findChildren<QWidget *>())) {
        // Qt's internal children, named "qt_" and so on, are never registered.
        if (!helper->pluginGuiWidgets.contains(widget) && !widget->objectName().startsWith(QLatin1String("qt_"))) {
            // Only what the created placeholders hold themselves is left out.
            QWidget *holder = widget->parentWidget();
            // Climbs to the nearest volume control or file chooser. An unregistered widget with no
            // such ancestor fails with its name.
            while (holder && !qobject_cast<VeskVolumeControl *>(holder) && !qobject_cast<VeskFileChoose *>(holder))
                holder = holder->parentWidget();
            QVERIFY2(holder, qPrintable(widget->objectName()));
        }
    }
    QVERIFY(part<VeskVolumeControl>("VolumeControlMic"));
    QVERIFY(helper->pluginGuiWidgets.contains(part("VolumeControlMic")));
    auto *chooser = part<VeskFileChoose>("ChooseDir");
    QVERIFY(chooser);
    QCOMPARE(chooser->getType(), VeskFileChoose::Directory);
    auto *surface = part<VeskVideoSurface>("VideoSurface");
    QVERIFY(surface);
    // The surface is found by GUI name and receiver, and sits inside the form's "VideoPlacement"
    // widget.
    QCOMPARE(VeskVideoSurface::getSurface("Call", &m_receiver), surface);
    QCOMPARE(surface->parentWidget(), part("VideoPlacement"));
}

void TestPluginGuiWindows::reportsByKind()
{
    m_gui.show();
    // The window must be exposed and settled before the reports are cleared, so that reports from
    // showing it do not count.
    QVERIFY(QTest::qWaitForWindowExposed(window()));
    settle();
    m_receiver.reports.clear();

    // A surface tells the clip size it chose for its new size, as two decimal numbers.
    auto *video = part<VeskVideoSurface>("VideoSurface");
    // The first size may be the one it has; the two after it differ.
    for (const QSize size : {QSize(330, 250), QSize(530, 400), QSize(330, 250)}) {
        // Each event carries the new size and the current one. The three sizes give at least two
        // reports whose last two differ.
        QResizeEvent resized(size, video->size());
        QApplication::sendEvent(video, &resized);
    }
    QVERIFY2(m_receiver.reports.size() >= 2, qPrintable(m_receiver.reports.join(" | ")));
    const QRegularExpression twoNumbers(QStringLiteral("^Call/VideoSurface=StringList\\(\\d+,\\d+\\)$"));
    for (const QString &report : qAsConst(m_receiver.reports))
        QVERIFY2(twoNumbers.match(report).hasMatch(), qPrintable(report));
    // Compares the last two reports, which come from the two different sizes.
    QVERIFY(m_receiver.reports.last() != m_receiver.reports.at(m_receiver.reports.size() - 2));

    // Each case names a widget, acts on it and lists the exact reports, in order, that must come
    // of it. An empty list means nothing may be reported.
    const struct
    {
        const char *widget;
        std::function<void(QWidget *)> act;
        QStringList reports;
    } cases[] = {
        {"volume",
         [](QWidget *w) {
             auto *slider = qobject_cast<QSlider *>(w);
             // The slider is held down while it moves and then released: one report of the final
             // position, 30.
             slider->setSliderDown(true);
             slider->setSliderPosition(30);
             slider->setSliderDown(false);
         },
         {"Call/volume=Int 30"}},
        {"device",
         [](QWidget *w) { QTest::keyClick(w, Qt::Key_Down); },
         {"Call/device=Int 1", "Call/device=String beta"}},
        {"number", [](QWidget *w) { QTest::keyClicks(w, "7"); }, {"Call/number=String 7"}},
        {"mute",
         [](QWidget *w) { qobject_cast<QCheckBox *>(w)->setCheckState(Qt::PartiallyChecked); },
         {"Call/mute=Bool false"}},
        {"mute", [](QWidget *w) { qobject_cast<QCheckBox *>(w)->setCheckState(Qt::Checked); }, {"Call/mute=Bool true"}},
        {"hold", [](QWidget *w) { qobject_cast<QPushButton *>(w)->click(); }, {"Call/hold=Bool true"}},
        {"nick",
         [](QWidget *w) {
             // The text set by code is not reported; the two typed keys are, each with the whole
             // text: "seta" and then "setab".
             qobject_cast<QLineEdit *>(w)->setText(QStringLiteral("set"));
             QTest::keyClicks(w, "ab");
         },
         {"Call/nick=String seta", "Call/nick=String setab"}},
        {"extra_field", [](QWidget *w) { QTest::keyClicks(w, "x"); }, {}},
        {"gain", [](QWidget *w) { qobject_cast<QSpinBox *>(w)->setValue(5); }, {"Call/gain=Int 5"}},
        {"codecs",
         [](QWidget *w) { qobject_cast<QListWidget *>(w)->item(0)->setCheckState(Qt::Checked); },
         {"Call/codecs=ArgList(String pcm, Int 0, Bool true)"}},
        {"notes", [](QWidget *w) { QTest::keyClicks(w, "h"); }, {"Call/notes=String h"}},
        {"log", [](QWidget *w) { QTest::keyClicks(w, "<"); }, {"Call/log=String <"}},
        {"when",
         [](QWidget *w) {
             // The date-time is reported as an ISO string with seconds.
             qobject_cast<QDateTimeEdit *>(w)->setDateTime(QDateTime(QDate(2026, 12, 14), QTime(18, 30, 5)));
         },
         {"Call/when=String 2026-12-14T18:30:05"}},
        {"VolumeControlMic",
         [](QWidget *w) { emit qobject_cast<VeskVolumeControl *>(w)->volumeChanged(40); },
         {"Call/VolumeControlMic=Int 40"}},
        {"ChooseDir",
         [](QWidget *w) { qobject_cast<VeskFileChoose *>(w)->setFile(QStringLiteral("/srv/calls")); },
         {"Call/ChooseDir=String /srv/calls"}},
    };
    for (const auto &entry : cases) {
        QWidget *widget = part(QLatin1String(entry.widget));
        QVERIFY2(widget, entry.widget);
        m_receiver.reports.clear();
        entry.act(widget);
        QVERIFY2(m_receiver.reports == entry.reports,
                 qPrintable(QLatin1String(entry.widget) + QStringLiteral(": ") + m_receiver.reports.join(" | ")));
    }
    // Acting on widgets never counts as closing the window.
    QVERIFY(m_receiver.closed.isEmpty());
}

void TestPluginGuiWindows::valuesAreSilent()
{
    // Reads what each widget shows. Kinds with no branch, such as date-time edits, give an empty
    // string, so for "when" only the signal state and the report list are checked.
    const auto text = [](QWidget *w) -> QString {
        if (auto *slider = qobject_cast<QSlider *>(w))
            return QString::number(slider->value());
        if (auto *combo = qobject_cast<QComboBox *>(w))
            return combo->isEditable() ? combo->currentText() : QString::number(combo->currentIndex());
        if (auto *bar = qobject_cast<QProgressBar *>(w))
            return QString::number(bar->value());
        if (auto *check = qobject_cast<QCheckBox *>(w))
            return QString::number(check->checkState());
        if (auto *label = qobject_cast<QLabel *>(w))
            return label->text();
        if (auto *line = qobject_cast<QLineEdit *>(w))
            return line->text();
        if (auto *spin = qobject_cast<QSpinBox *>(w))
            return QString::number(spin->value());
        if (auto *plain = qobject_cast<QPlainTextEdit *>(w))
            return plain->toPlainText();
        if (auto *edit = qobject_cast<QTextEdit *>(w))
            return edit->toPlainText();
        if (auto *button = qobject_cast<QPushButton *>(w))
            return button->text();
        if (auto *list = qobject_cast<QListWidget *>(w))
            return QString::number(list->currentRow());
        return QString();
    };
    // Each case sets a value by name and states what the widget must show afterwards. The cases
    // run in order on the same window, so each one starts from the state the one before it left.
    const struct
    {
        const char *widget;
        VeskArg value;
        QString shown;
    } cases[] = {
        {"volume", VeskArg(42), "42"},
        {"device", VeskArg(1), "1"},
        {"device", VeskArg("alpha"), "0"},
        // Case counts; no such item leaves the box as it is.
        {"device", VeskArg("BETA"), "0"},
        {"number", VeskArg("123"), "123"},
        {"level", VeskArg(70), "70"},
        {"mute", VeskArg(true), "2"},
        {"mute", VeskArg(false), "0"},
        {"status", VeskArg("ready"), "ready"},
        {"nick", VeskArg("bob"), "bob"},
        {"gain", VeskArg(9), "9"},
        // A value of the wrong kind changes nothing.
        {"gain", VeskArg("ten"), "9"},
        {"notes", VeskArg("one\ntwo"), "one\ntwo"},
        {"notes", VeskArg("three"), "three"},
        {"log", VeskArg("<b>bold</b> &amp; more"), "bold & more"},
        {"hold", VeskArg("Hold on"), "Hold on"},
        {"codecs", VeskArg(0), "0"},
        {"when", VeskArg("2020-01-01T00:00:00"), ""},
        {"missing", VeskArg("x"), ""},
    };
    for (const auto &entry : cases) {
        m_gui.setWidgetValue(QLatin1String(entry.widget), entry.value);
        if (QWidget *widget = part(QLatin1String(entry.widget))) {
            // Values are set with signals back on afterwards, yet the set itself reports nothing,
            // as the final comparison shows.
            QVERIFY(!widget->signalsBlocked());
            QCOMPARE(text(widget), entry.shown);
        }
    }
    QCOMPARE(m_receiver.reports, QStringList());
}

void TestPluginGuiWindows::showAndEnable()
{
    auto *pages = part<QStackedWidget>("pages");
    // Two pages. Page 0 is chosen first so that the switch to the page holding "inner" can be
    // seen.
    QCOMPARE(pages->count(), 2);
    pages->setCurrentIndex(0);
    // A widget on a page: the stack shows its page first.
    m_gui.setWidgetAttribute(QStringLiteral("inner"), VeskGuiWidgetAttribute::Show, VeskArg(true));
    QCOMPARE(pages->currentWidget(), part("second"));
    // A page itself.
    m_gui.setWidgetAttribute(QStringLiteral("first"), VeskGuiWidgetAttribute::Show, VeskArg(true));
    QCOMPARE(pages->currentWidget(), part("first"));
    m_gui.setWidgetAttribute(QStringLiteral("nick"), VeskGuiWidgetAttribute::Show, VeskArg(false));
    QVERIFY(part("nick")->isHidden());

    // The window, whatever the value.
    QVERIFY(!window()->isVisible());
    // Show with false still shows the window, and Enabled false leaves it enabled: for the window
    // the value is not read.
    m_gui.setWidgetAttribute(QString(), VeskGuiWidgetAttribute::Show, VeskArg(false));
    QVERIFY(window()->isVisible());
    m_gui.setWidgetAttribute(QString(), VeskGuiWidgetAttribute::Enabled, VeskArg(false));
    QVERIFY(window()->isEnabled());
    m_gui.setWidgetAttribute(QStringLiteral("nick"), VeskGuiWidgetAttribute::Enabled, VeskArg(false));
    QVERIFY(!part("nick")->isEnabled());
    m_gui.setWidgetAttribute(QStringLiteral("hold"), VeskGuiWidgetAttribute::Checked, VeskArg(true));
    QVERIFY(part<QPushButton>("hold")->isChecked());
    m_gui.setWidgetAttribute(QStringLiteral("gain"), VeskGuiWidgetAttribute::Focus, VeskArg(true));
    // Focus arrives through the event loop, so the check waits for it.
    QTRY_VERIFY(part("gain")->hasFocus());
    m_gui.setWidgetAttribute(QStringLiteral("gain"), VeskGuiWidgetAttribute::Focus, VeskArg(false));
    QVERIFY(!part("gain")->hasFocus());
    // Shown, the video surface tells its clip size; nothing else spoke.
    const QStringList others = m_receiver.reports.filter(QRegularExpression(QStringLiteral("^(?!Call/VideoSurface=)")));
    QVERIFY2(others.isEmpty(), qPrintable(others.join(" | ")));
}

void TestPluginGuiWindows::pictures()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("wide.png"));
    // A 2:1 picture; the label shows it at 40x20, keeping that ratio.
    QImage image(100, 50, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QVERIFY(image.save(path));
    // The cache is emptied so that the lookup below shows whether setting the icon put an entry
    // under the path.
    QPixmapCache::clear();

    auto *label = part<QLabel>("status");
    // A missing file leaves the label with no picture.
    m_gui.setWidgetAttribute(QStringLiteral("status"), VeskGuiWidgetAttribute::Icon, VeskArg(dir.filePath("none.png")));
    QVERIFY(label->pixmap(Qt::ReturnByValue).isNull());

    m_gui.setWidgetAttribute(QStringLiteral("status"), VeskGuiWidgetAttribute::Icon, VeskArg(path));
    QCOMPARE(label->pixmap(Qt::ReturnByValue).size(), QSize(40, 20));
    // The natural-size entry of the path is left to the code that keeps pictures at their size.
    QPixmap cached;
    QVERIFY(!QPixmapCache::find(path, &cached));

    m_gui.setWidgetAttribute(QStringLiteral("hold"), VeskGuiWidgetAttribute::Icon, VeskArg(path));
    QVERIFY(!part<QPushButton>("hold")->icon().isNull());
}

void TestPluginGuiWindows::items()
{
    auto *device = part<QComboBox>("device");
    // On a combo, content replaces the items: three remain.
    m_gui.setWidgetAttribute(QStringLiteral("device"), VeskGuiWidgetAttribute::Content,
                             VeskArg(QStringList({"one", "two", "three"})));
    QCOMPARE(device->count(), 3);
    QCOMPARE(device->itemText(2), QStringLiteral("three"));

    // Added after the items there are, checked, each reported.
    auto *codecs = part<QListWidget>("codecs");
    // On the list, content is added after the existing "pcm" row. The new rows are checked and
    // reported with rows 1 and 2.
    m_gui.setWidgetAttribute(QStringLiteral("codecs"), VeskGuiWidgetAttribute::Content,
                             VeskArg(QStringList({"opus", "gsm"})));
    QCOMPARE(codecs->count(), 3);
    QCOMPARE(codecs->item(2)->checkState(), Qt::Checked);
    QCOMPARE(m_receiver.reports,
             QStringList({"Call/codecs=ArgList(String opus, Int 1, Bool true)",
                          "Call/codecs=ArgList(String gsm, Int 2, Bool true)"}));

    auto *peers = part<QTreeWidget>("peers");
    const auto rows = [](QList<VeskArg> cells) { return VeskArg(cells); };
    // The first cell is the column count, then come that many headers, then the cells row by row.
    // Here 2 columns, with headers "Name" and "Host", and four cells give two rows.
    m_gui.setWidgetAttribute(QStringLiteral("peers"), VeskGuiWidgetAttribute::Content,
                             rows({VeskArg(2), VeskArg("Name"), VeskArg("Host"), VeskArg("ann"), VeskArg("a.example"),
                                   VeskArg("bob"), VeskArg("b.example")}));
    QCOMPARE(peers->columnCount(), 2);
    QCOMPARE(peers->headerItem()->text(1), QStringLiteral("Host"));
    QCOMPARE(peers->topLevelItemCount(), 2);
    QCOMPARE(peers->topLevelItem(1)->text(1), QStringLiteral("b.example"));
    // Three cells of two columns: one row, the third cell left out; the rows there stay.
    m_gui.setWidgetAttribute(
        QStringLiteral("peers"), VeskGuiWidgetAttribute::Content,
        rows({VeskArg(2), VeskArg("Name"), VeskArg("Host"), VeskArg("cid"), VeskArg("c.example"), VeskArg("dan")}));
    QCOMPARE(peers->topLevelItemCount(), 3);
    QCOMPARE(peers->topLevelItem(2)->text(0), QStringLiteral("cid"));
    // Lists that do not fit change nothing.
    for (const QList<VeskArg> &cells :
         {QList<VeskArg>({VeskArg(0), VeskArg("x")}), QList<VeskArg>({VeskArg(3), VeskArg("a"), VeskArg("b")}),
          QList<VeskArg>({VeskArg(1), VeskArg("a"), VeskArg(5)})})
        m_gui.setWidgetAttribute(QStringLiteral("peers"), VeskGuiWidgetAttribute::Content, VeskArg(cells));
    QCOMPARE(peers->topLevelItemCount(), 3);
    QCOMPARE(peers->columnCount(), 2);

    auto *chooser = part<VeskFileChoose>("ChooseDir");
    m_receiver.reports.clear();
    // One string alone sets nothing. Two set the path and the label text, and only the path is
    // reported.
    m_gui.setWidgetAttribute(QStringLiteral("ChooseDir"), VeskGuiWidgetAttribute::Content,
                             VeskArg(QStringList({"/srv/in"})));
    QCOMPARE(chooser->getChoosenFile(), QString());
    m_gui.setWidgetAttribute(QStringLiteral("ChooseDir"), VeskGuiWidgetAttribute::Content,
                             VeskArg(QStringList({"/srv/out", "Save to"})));
    QCOMPARE(chooser->getChoosenFile(), QStringLiteral("/srv/out"));
    QCOMPARE(chooser->findChild<QLabel *>()->text(), QStringLiteral("Save to"));
    QCOMPARE(m_receiver.reports, QStringList({"Call/ChooseDir=String /srv/out"}));
}

void TestPluginGuiWindows::rangesAndCheckStates()
{
    auto *when = part<QDateTimeEdit>("when");
    // The maximum goes in before the minimum. A text that does not parse as a date leaves the old
    // maximum in place.
    m_gui.setWidgetAttribute(QStringLiteral("when"), VeskGuiWidgetAttribute::Maximum, VeskArg("2030-06-01T12:00:00"));
    m_gui.setWidgetAttribute(QStringLiteral("when"), VeskGuiWidgetAttribute::Minimum, VeskArg("2020-01-02T03:04:05"));
    QCOMPARE(when->maximumDateTime(), QDateTime(QDate(2030, 6, 1), QTime(12, 0)));
    QCOMPARE(when->minimumDateTime(), QDateTime(QDate(2020, 1, 2), QTime(3, 4, 5)));
    m_gui.setWidgetAttribute(QStringLiteral("when"), VeskGuiWidgetAttribute::Maximum, VeskArg("not a date"));
    QCOMPARE(when->maximumDateTime(), QDateTime(QDate(2030, 6, 1), QTime(12, 0)));

    auto *gain = part<QSpinBox>("gain");
    m_gui.setWidgetAttribute(QStringLiteral("gain"), VeskGuiWidgetAttribute::Maximum, VeskArg(20));
    QCOMPARE(gain->maximum(), 20);
    m_receiver.reports.clear();
    // A new range that moves the value is reported.
    m_gui.setWidgetAttribute(QStringLiteral("gain"), VeskGuiWidgetAttribute::Minimum, VeskArg(3));
    QCOMPARE(gain->minimum(), 3);
    QCOMPARE(m_receiver.reports, QStringList({"Call/gain=Int 3"}));
    m_gui.setWidgetAttribute(QStringLiteral("level"), VeskGuiWidgetAttribute::Maximum, VeskArg(500));
    QCOMPARE(part<QProgressBar>("level")->maximum(), 500);

    auto *codecs = part<QListWidget>("codecs");
    m_gui.setWidgetAttribute(QStringLiteral("codecs"), VeskGuiWidgetAttribute::Content,
                             VeskArg(QStringList({"opus", "gsm"})));
    m_receiver.reports.clear();
    // A single false unchecks every row. Only rows whose state changed report.
    m_gui.setWidgetAttribute(QStringLiteral("codecs"), VeskGuiWidgetAttribute::ItemCheckState, VeskArg(false));
    for (int row = 0; row < codecs->count(); ++row)
        QCOMPARE(codecs->item(row)->checkState(), Qt::Unchecked);
    // The rows that were checked tell of it; "pcm" did not change.
    QCOMPARE(m_receiver.reports.size(), 2);
    // One state for each row there is, as far as the list goes.
    m_gui.setWidgetAttribute(QStringLiteral("codecs"), VeskGuiWidgetAttribute::ItemCheckState,
                             VeskArg(QList<VeskArg>({VeskArg(true), VeskArg(false)})));
    QCOMPARE(codecs->item(0)->checkState(), Qt::Checked);
    QCOMPARE(codecs->item(1)->checkState(), Qt::Unchecked);
    QCOMPARE(codecs->item(2)->checkState(), Qt::Unchecked);
    m_gui.setWidgetAttribute(QStringLiteral("codecs"), VeskGuiWidgetAttribute::ItemCheckState,
                             VeskArg(QList<VeskArg>({VeskArg(true), VeskArg(true), VeskArg(true), VeskArg(true)})));
    QCOMPARE(codecs->item(2)->checkState(), Qt::Checked);
}

void TestPluginGuiWindows::styleSheets()
{
    const QString themeDir = VeskSettingsManager::getInstance()->getCurrentThemeDir();
    QTemporaryDir dir;
    const QString own = dir.filePath(QStringLiteral("own.css"));
    QVERIFY(writeFile(own, "QLabel { color: red; }"));

    // A path to a file sets the window's sheet to the file's text.
    m_gui.setStyleSheet(own);
    QCOMPARE(window()->styleSheet(), QStringLiteral("QLabel { color: red; }"));
    // By name from the theme, its folder put in and its colours filled.
    m_gui.setWidgetAttribute(QStringLiteral("nick"), VeskGuiWidgetAttribute::StyleSheet, VeskArg("panel"));
    const QString sheet = window()->styleSheet();
    QVERIFY2(sheet.contains(QStringLiteral("url(") + themeDir + QStringLiteral("icons/panel.png)")), qPrintable(sheet));
    QVERIFY(!sheet.contains(QLatin1String("TEXT_COLOR")) && !sheet.contains(QLatin1String("$$")));
    QCOMPARE(part("nick")->styleSheet(), QString());
    // Not in the theme: from the resources.
    m_gui.setStyleSheet(QStringLiteral("fallback"));
    QCOMPARE(window()->styleSheet(), QStringLiteral("QWidget { border: 1px solid red; }\n"));
    // Nowhere: the sheet stays.
    m_gui.setStyleSheet(QStringLiteral("nowhere"));
    m_gui.setStyleSheet(dir.filePath(QStringLiteral("nowhere.css")));
    QCOMPARE(window()->styleSheet(), QStringLiteral("QWidget { border: 1px solid red; }\n"));
}

void TestPluginGuiWindows::closingByTheFrame()
{
    m_gui.show();
    QVERIFY(QTest::qWaitForWindowExposed(window()));
    QPointer<QWidget> opened = window();
    // A shown window has registered more than twenty widgets, so the emptied registry below proves
    // removal.
    QVERIFY(registeredOf(opened) > 20);
    m_receiver.reports.clear();

    // Closing through the window handle is a close by the frame, not by the plug-in.
    opened->windowHandle()->close();
    QCOMPARE(m_receiver.closed, QStringList({"Call"}));
    QCOMPARE(m_receiver.reports, QStringList());
    const VeskGuiPluginHelper *helper = m_world->plugin->helper;
    QVERIFY(helper->pluginGuiWindows.isEmpty());
    QVERIFY(helper->pluginGuiWidgets.isEmpty());
    QVERIFY(!VeskVideoSurface::getSurface("Call", &m_receiver));
    // The window is deleted later, so the check waits for the event loop.
    QTRY_VERIFY(!opened);
    // Nothing is left to close or to set.
    m_gui.close();
    // Both calls come after the entry is gone. The receiver is still told of one close only.
    m_gui.setWidgetValue(QStringLiteral("nick"), VeskArg("late"));
    QCOMPARE(m_receiver.closed.size(), 1);
}

void TestPluginGuiWindows::closingOnRequest()
{
    // This window was never shown. A close asked for by the plug-in tells the receiver and empties
    // both registries all the same.
    QPointer<QWidget> opened = window();
    m_gui.close();
    QCOMPARE(m_receiver.closed, QStringList({"Call"}));
    QVERIFY(m_world->plugin->helper->pluginGuiWindows.isEmpty());
    QVERIFY(m_world->plugin->helper->pluginGuiWidgets.isEmpty());
    QTRY_VERIFY(!opened);
}

void TestPluginGuiWindows::twoWindowsUnderOneKey()
{
    QPointer<QWidget> first = window();
    // A second form under the same receiver and name replaces the registry entry and the surface
    // lookup. The first window stays open.
    VeskGui second = m_voxa->createGui(QStringLiteral("Call"), &m_receiver);
    QPointer<QWidget> latest = window();
    QVERIFY(latest && latest != first);
    QCOMPARE(VeskVideoSurface::getSurface("Call", &m_receiver), latest->findChild<VeskVideoSurface *>());

    // Closing the older window tells the receiver but keeps the newer window's entry. All the
    // widgets still registered belong to the newer window.
    first->close();
    QCOMPARE(m_receiver.closed, QStringList({"Call"}));
    settle();
    QVERIFY(!first);
    // The second keeps its entry, its widgets and its video surface.
    QCOMPARE(window(), latest.data());
    QCOMPARE(registeredOf(latest), m_world->plugin->helper->pluginGuiWidgets.size());
    QCOMPARE(VeskVideoSurface::getSurface("Call", &m_receiver), latest->findChild<VeskVideoSurface *>());
    second.setWidgetValue(QStringLiteral("nick"), VeskArg("still here"));
    QCOMPARE(part<QLineEdit>("nick")->text(), QStringLiteral("still here"));
    QTest::keyClicks(part("nick"), "!");
    // The set text is not reported; the typed "!" is, with the whole text.
    QCOMPARE(m_receiver.reports, QStringList({"Call/nick=String still here!"}));

    second.close();
    QCOMPARE(m_receiver.closed, QStringList({"Call", "Call"}));
    QVERIFY(m_world->plugin->helper->pluginGuiWidgets.isEmpty());
    QTRY_VERIFY(!latest);
}

void TestPluginGuiWindows::closingMayEndTheGuiPlugin()
{
    // A plug-in that, told of the closing, ends the GUI plug-in and its helper with it.
    class Ending : public VoxaReceiver
    {
    public:
        std::function<void()> onClose;
        // The receiver's own record is kept first, so the close is logged before the plug-in ends.
        void guiClosed(QString guiName) override
        {
            VoxaReceiver::guiClosed(guiName);
            onClose();
        }
    } ending;
    // Deletes the GUI plug-in, and its helper with it, from inside the close notice. The fixture's
    // pointer is cleared so that later code does not use it.
    ending.onClose = [this] {
        delete m_world->plugin;
        m_world->plugin = nullptr;
    };
    m_voxa->createGui(QStringLiteral("Call"), &ending);
    QPointer<QWidget> opened = m_world->plugin->helper->pluginGuiWindows.value({&ending, "Call"});
    QVERIFY(opened);
    // close() must still return true after the helper that handled it has been deleted.
    QVERIFY(opened->close());
    QCOMPARE(ending.closed, QStringList({"Call"}));
    QVERIFY(!m_world->plugin);
    QTRY_VERIFY(!opened);
}

void TestPluginGuiWindows::formsThatOpenNothing()
{
    const int widgets = m_world->plugin->helper->pluginGuiWidgets.size();
    VoxaReceiver other;
    // A name with no form gives two warnings, and neither form may leave a window or a widget
    // behind.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("no form")));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("Nothing.*not opened")));
    m_voxa->createGui(QStringLiteral("Nothing"), &other);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("not opened.*_")));
    m_voxa->createGui(QStringLiteral("Call_2"), &other);
    // Only the "Call" window from init remains, and the widget count is unchanged.
    QCOMPARE(m_world->plugin->helper->pluginGuiWindows.size(), 1);
    QCOMPARE(m_world->plugin->helper->pluginGuiWidgets.size(), widgets);
}

void TestPluginGuiWindows::browserLinksPassTheAllowList()
{
    LinkRecorder links;
    // The three schemes go to the recorder, so the test can see which links reach the desktop. The
    // guard unsets them on every way out.
    for (const char *scheme : {"https", "file", "javascript"})
        QDesktopServices::setUrlHandler(QLatin1String(scheme), &links, "open");
    auto unset = qScopeGuard([] {
        for (const char *scheme : {"https", "file", "javascript"})
            QDesktopServices::unsetUrlHandler(QLatin1String(scheme));
    });
    auto *help = part<QTextBrowser>("help");
    // The browser opens no link itself; every click goes through the plug-in's handler.
    QVERIFY(!help->openExternalLinks() && !help->openLinks());
    for (const char *link : {"https://vesk.example.org/help", "file:///etc/passwd", "javascript:alert(1)"})
        emit help->anchorClicked(QUrl(QLatin1String(link)));
    // Of the three links only the https one is handed on.
    QCOMPARE(links.opened, QList<QUrl>({QUrl(QStringLiteral("https://vesk.example.org/help"))}));
}

void TestPluginGuiWindows::settingsPageUpdate()
{
    QList<VeskPlugin *> asked;
    connect(m_world->plugin->helper, &VeskGuiPluginHelper::updatePluginSettingsUiSig, this,
            [&](VeskPlugin *plugin) { asked << plugin; });
    // A plug-in's request for a settings page update reaches the helper's signal with that plug-in
    // as its argument, exactly once.
    m_voxa->updatePluginSettingsUi();
    QCOMPARE(asked, QList<VeskPlugin *>({m_voxa.get()}));
}

VESK_TEST_MAIN(TestPluginGuiWindows)
#include "tst_pluginguiwindows.moc"
