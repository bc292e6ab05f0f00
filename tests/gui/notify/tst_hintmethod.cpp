/*
 * Tests the hint method, which shows posts as themed pop-up widgets: duplicate elimination by a
 * title-plus-text key, grouping of one event's posts into pages, sticky pop-ups, clicks, stacking
 * near the tray icon, placement and the settings that turn pop-ups off. init() creates a profile,
 * writes a show time and builds the method; every test then posts through post() with a rule
 * config from config(), and reads back openHints() and hintKeys(). cleanup() deletes all top-level
 * widgets before the method and profile go.
 */
#include "vesktest.h"

#include "veskactionrecorder.h"
#include "veskaudio.h"
#include "veskconstrange.h"
#include "veskdesktopprobe.h"
#include "veskfakeaudiobackend.h"
#include "veskfaketray.h"
#include "veskguiutils.h"
#include "veskhintnotificationmethod.h"
#include "vesknotification.h"
#include "vesknotificationmodule.h"
#include "vesknotificationrule.h"
#include "vesknotifywidget.h"
#include "veskprofilefixture.h"
#include "vesksettingsmanager.h"
#include "vesktrayicon.h"

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QScreen>
#include <QSignalSpy>

#include <memory>

namespace {

void writeSetting(const VeskField &field)
{
    VeskSettingsManager::getInstance()->writeGlobalSetting(field);
}

// Builds the rule through VeskNotificationRule with this method and no notification, returning the
// config the rule keeps; the three checkbox ids are eliminate, sticky and group.
QList<VeskField> config(VeskHintNotificationMethod &method, bool eliminate, bool sticky, bool group)
{
    VeskNotificationRule rule(nullptr, &method,
                              {VeskField::checkBox("e", "eliminate", eliminate),
                               VeskField::checkBox("s", "sticky", sticky), VeskField::checkBox("g", "group", group)});
    return rule.getConfig();
}

// A notification theme with page arrows, chosen as the current one.
void useThemeWithArrows()
{
    // Copies the bundled default theme files into a new arrows theme and reuses close.png as the
    // next and prev pictures, so the theme has page arrows; it is then selected and the themes
    // reread.
    const QString dir = VeskSettingsManager::getInstance()->getThemesDir() + "notify/arrows/";
    QDir().mkpath(dir);
    for (const char *file : {"vesk.notify", "background.png", "close.png"})
        QFile::copy(QString(":/windows/notify/") + file, dir + file);
    QFile::copy(":/windows/notify/close.png", dir + "next.png");
    QFile::copy(":/windows/notify/close.png", dir + "prev.png");
    writeSetting(VeskField::comboBox(QString(), "notify_theme", {"default", "arrows"}, {}, "arrows"));
    VeskSettingsManager::getInstance()->readThemes();
}

void click(QWidget *widget, const QPoint &at, Qt::MouseButton button = Qt::LeftButton)
{
    QTest::mouseClick(widget, button, Qt::NoModifier, at);
}

class FullScreenProbe : public VeskDesktopProbe
{
public:
    // Reports a visible foreground window covering the whole 800x600 screen it claims, so any
    // full-screen check sees another program full screen; asked counts the calls.
    bool foregroundWindow(ForegroundWindow *window) override
    {
        ++asked;
        window->visible = true;
        window->rect = QRect(QPoint(0, 0), screenSize());
        return true;
    }
    QSize screenSize() override { return QSize(800, 600); }

    int asked = 0;
};

QRect available()
{
    return QGuiApplication::primaryScreen()->availableGeometry();
}

} // namespace

class TestHintMethod : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void eliminate_data();
    void eliminate();
    void groupedPages();
    void groupOf200KeepsTheNewest20Pages();
    void sticky();
    void clicks();
    void closingSlidesTheOthers();
    void placement_data();
    void placement();
    void disabled();
    void lifetimes();

private:
    void post(const QString &event, const QString &title, const QString &text, const QList<VeskField> &config,
              const VeskPluginAction &action = VeskPluginAction(), const QList<VeskArg> &args = {})
    {
        // The notification lives on this stack frame, so the method must not keep its pointer
        // after the call.
        VeskNotification notification(event, event, QString(), QString());
        m_method->postNotification(0, &notification, title, text, QString(), QString(), config, action, args);
    }

    std::unique_ptr<VeskProfileFixture> m_profile;
    std::unique_ptr<VeskHintNotificationMethod> m_method;
};

void TestHintMethod::init()
{
    m_profile = std::make_unique<VeskProfileFixture>();
    // Written before the method is built; pop-ups must expire within the waits below, 5000 ms in
    // eliminate and QTRY's default elsewhere.
    writeSetting(VeskField::spinBox(QString(), "tooltip_show_time", 9999, 1, 1));
    m_method = std::make_unique<VeskHintNotificationMethod>();
}

void TestHintMethod::cleanup()
{
    // Deleting pop-ups first also removes them from the method's list, as lifetimes shows, before
    // the method itself is destroyed.
    for (QWidget *widget : vesk_constRange(QApplication::topLevelWidgets()))
        delete widget;
    m_method.reset();
    m_profile.reset();
}

void TestHintMethod::eliminate_data()
{
    QTest::addColumn<bool>("eliminate");
    QTest::newRow("on") << true;
    QTest::newRow("off") << false;
}

void TestHintMethod::eliminate()
{
    QFETCH(bool, eliminate);

    const QList<VeskField> rule = config(*m_method, eliminate, false, false);
    post("info_notify", "Title", "Text", rule);
    post("info_notify", "Title", "Text", rule);
    // With eliminate on the second identical post is dropped; either way the key set holds a
    // single key, the title and text joined: Title plus Text gives TitleText.
    QCOMPARE(m_method->openHints().size(), eliminate ? 1 : 2);
    QCOMPARE(m_method->hintKeys(), QSet<QString> {"TitleText"});

    // Once the pop-ups have gone, the same hint shows again.
    QSignalSpy closed(m_method->openHints().last(), &VeskNotifyWidget::remove);
    // remove carries the pop-up's key; once it expires the list and key set both empty, so the
    // same post opens a pop-up again.
    QVERIFY(closed.wait(5000));
    QCOMPARE(closed.first().first().toString(), QString("TitleText"));
    QTRY_VERIFY(m_method->openHints().isEmpty());
    QVERIFY(m_method->hintKeys().isEmpty());
    post("info_notify", "Title", "Text", rule);
    QCOMPARE(m_method->openHints().size(), 1);
}

void TestHintMethod::groupedPages()
{
    useThemeWithArrows();
    const QList<VeskField> rule = config(*m_method, true, false, true);
    for (const char *title : {"1 new", "2 new", "3 new"})
        post("email_notify", title, "Sender\nSubject", rule);
    // Another event opens a pop-up of its own.
    post("info_notify", "Info", "Text", rule);
    QCOMPARE(m_method->openHints().size(), 2);

    VeskNotifyWidget *mail = m_method->openHints().first();
    // Three pages, showing the newest, index 2.
    QCOMPARE(mail->pageCount(), 3);
    QCOMPARE(mail->currentPage(), 2);
    QVERIFY(!mail->prevRect().isEmpty());
    click(mail, mail->prevRect().center());
    QCOMPARE(mail->currentPage(), 1);
    click(mail, mail->nextRect().center());
    click(mail, mail->nextRect().center());
    QCOMPARE(mail->currentPage(), 0);
    click(mail, mail->prevRect().center());
    // Arrows wrap: prev from 2 goes to 1, next twice goes 1, 2, then 0, and prev from 0 returns to
    // 2.
    QCOMPARE(mail->currentPage(), 2);
    // Rendering the widget with arrows must yield a picture.
    QVERIFY(!mail->grab().isNull());

    // One expiry per page: it closes at the third, and every page's key leaves the set.
    QSignalSpy closed(mail, &VeskNotifyWidget::remove);
    QMetaObject::invokeMethod(mail, "timeout");
    QMetaObject::invokeMethod(mail, "timeout");
    QCOMPARE(closed.size(), 0);
    QMetaObject::invokeMethod(mail, "timeout");
    QCOMPARE(closed.size(), 1);
    QCOMPARE(m_method->openHints().size(), 1);
    // Only the info pop-up and its key remain.
    QCOMPARE(m_method->hintKeys(), QSet<QString> {"InfoText"});
}

// A grouped pop-up keeps its newest pages only; the keys of the pages that went leave the
// set, the timers stay few, and it still closes one show time after the last page.
void TestHintMethod::groupOf200KeepsTheNewest20Pages()
{
    const QList<VeskField> rule = config(*m_method, true, false, true);
    for (int i = 1; i <= 200; ++i)
        post("email_notify", QStringLiteral("%1 new").arg(i), "Sender", rule);
    QCOMPARE(m_method->openHints().size(), 1);
    VeskNotifyWidget *mail = m_method->openHints().first();
    QCOMPARE(mail->pageCount(), VeskNotifyWidget::MaxPages);
    QCOMPARE(mail->currentPage(), VeskNotifyWidget::MaxPages - 1);
    QCOMPARE(mail->hintKeys().size(), VeskNotifyWidget::MaxPages);
    // 200 posts keep pages 181 to 200: the first key is 181 newSender, title and text joined, and
    // the last 200 newSender.
    QCOMPARE(mail->hintKeys().constFirst(), QStringLiteral("181 newSender"));
    QCOMPARE(mail->hintKeys().constLast(), QStringLiteral("200 newSender"));
    // The method's key set shrinks with the pages, holding only the kept ones.
    QCOMPARE(m_method->hintKeys().size(), VeskNotifyWidget::MaxPages);
    // Timers are bounded by pages plus one, not by the 200 posts.
    QVERIFY(mail->findChildren<QTimer *>().size() <= VeskNotifyWidget::MaxPages + 1);
    // A page that went may show again.
    post("email_notify", "1 new", "Sender", rule);
    // Its key had left the set, so the repost is accepted and appended as the newest page.
    QCOMPARE(mail->hintKeys().constLast(), QStringLiteral("1 newSender"));
    QSignalSpy closed(mail, &VeskNotifyWidget::remove);
    // The pop-up closes once, after the show time, and takes every remaining key with it.
    QTRY_COMPARE(closed.size(), 1);
    QVERIFY(m_method->openHints().isEmpty());
    QVERIFY(m_method->hintKeys().isEmpty());
}

void TestHintMethod::sticky()
{
    const QList<VeskField> rule = config(*m_method, true, true, true);
    post("error_notify", "Error", "one", rule);
    VeskNotifyWidget *widget = m_method->openHints().first();
    const auto activeTimers = [widget] {
        int active = 0;
        for (QTimer *timer : vesk_constRange(widget->findChildren<QTimer *>()))
            active += timer->isActive();
        return active;
    };
    // With sticky on, the first page starts no expiry timer.
    QCOMPARE(activeTimers(), 0);
    // A merged page starts one timer, which cannot reach the two pages' count.
    post("error_notify", "Error", "two", rule);
    QCOMPARE(widget->pageCount(), 2);
    QCOMPARE(activeTimers(), 1);

    QSignalSpy closed(widget, &VeskNotifyWidget::remove);
    QTRY_COMPARE(activeTimers(), 0);
    QCOMPARE(closed.size(), 0);
    // After that timer ends the pop-up neither emits remove nor hides.
    QVERIFY(widget->isVisible());
}

void TestHintMethod::clicks()
{
    VeskActionRecorder recorder;
    const QList<VeskField> grouped = config(*m_method, true, false, true);
    // Each page carries its own action; the first also binds an argument, the second passes only a
    // post argument.
    post("email_notify", "1 new", "a", grouped, recorder.action({VeskArg("bound")}), {VeskArg("first")});
    post("email_notify", "2 new", "b", grouped, recorder.action(), {VeskArg("second")});
    VeskNotifyWidget *group = m_method->openHints().first();
    QSignalSpy groupClosed(group, &VeskNotifyWidget::remove);

    // A click runs the shown page's action; a group of two stays open.
    click(group, group->textBox().center());
    QCOMPARE(recorder.calls.size(), 1);
    // The shown page is the newest, so the call's first argument is second.
    QCOMPARE(recorder.calls.first().first().toString(), QString("second"));
    QCOMPARE(groupClosed.size(), 0);
    QVERIFY(group->isVisible());

    // A single pop-up: the middle button closes it without its action, a click runs it and closes.
    const QList<VeskField> single = config(*m_method, true, false, false);
    post("info_notify", "Info", "x", single, recorder.action({VeskArg("info")}));
    VeskNotifyWidget *info = m_method->openHints().last();
    QSignalSpy infoClosed(info, &VeskNotifyWidget::remove);
    click(info, info->textBox().center(), Qt::MiddleButton);
    QCOMPARE(infoClosed.size(), 1);
    QCOMPARE(recorder.calls.size(), 1);
    // A late expiry of a pop-up already closing changes nothing.
    QMetaObject::invokeMethod(info, "timeout");
    QCOMPARE(infoClosed.size(), 1);

    post("info_notify", "Info 2", "x", single, recorder.action({VeskArg("info")}));
    VeskNotifyWidget *second = m_method->openHints().last();
    QSignalSpy secondClosed(second, &VeskNotifyWidget::remove);
    click(second, second->textBox().center());
    QCOMPARE(recorder.calls.size(), 2);
    // A single pop-up's left click runs its bound action once and emits remove once.
    QCOMPARE(recorder.calls.last().first().toString(), QString("info"));
    QCOMPARE(secondClosed.size(), 1);

    // The close icon closes a group without running anything.
    click(group, group->closeRect().center());
    QCOMPARE(groupClosed.size(), 1);
    QCOMPARE(recorder.calls.size(), 2);
    // QTRY allows the list to empty after the click returns.
    QTRY_VERIFY(m_method->openHints().isEmpty());
}

void TestHintMethod::closingSlidesTheOthers()
{
    // A fake audio backend and a fake tray are in place before the module's init.
    VeskAudio::setBackend(new VeskFakeAudioBackend);
    VeskFakeTray tray;
    const QRect screen = available();
    // Tray area 100 px from the right and 20 from the bottom of the available screen.
    tray.area = QRect(screen.width() - 100, screen.height() - 20, 16, 16);
    // The test owns the module singleton and deletes it at scope end, after the widgets deleted
    // below.
    std::unique_ptr<VeskNotificationModule> module(VeskNotificationModule::getInstance());
    module->init();
    VeskHintNotificationMethod *hints = nullptr;
    for (VeskNotificationMethod *method : vesk_constRange(module->getRegisteredNotificationMethods())) {
        // Takes the first registered method that is a hint method.
        if (!hints)
            hints = dynamic_cast<VeskHintNotificationMethod *>(method);
    }
    QVERIFY(hints);

    for (const char *title : {"one", "two", "three"})
        module->postNotification("info_notify", title, "text", QString(), QString(), VeskPluginAction(), {});
    const QList<VeskNotifyWidget *> open = hints->openHints();
    QCOMPARE(open.size(), 3);
    const QRect icon = module->getTrayIcon()->geometry();
    QVERIFY(!icon.isNull());
    const int h = open.first()->height();
    const int y0 = icon.top() - h - 4;
    QCOMPARE(open.at(0)->y(), y0);
    QCOMPARE(open.at(1)->y(), y0 - h - 4);
    // Pop-ups stack upward, each h + 4 above the last; with icon top 580 and h 60, y is 516, 452
    // and 388.
    QCOMPARE(open.at(2)->y(), y0 - 2 * (h + 4));
    // Right edges line up with the tray icon's, then the theme's offset moves them right.
    QCOMPARE(open.at(0)->x(), icon.right() - open.at(0)->width() + 1 + 20);

    click(open.at(0), open.at(0)->closeRect().center());
    QCOMPARE(hints->openHints().size(), 2);
    // Closing the lowest makes the others slide down one slot; QTRY waits for the move to finish.
    QTRY_COMPARE(open.at(1)->y(), y0);
    QTRY_COMPARE(open.at(2)->y(), y0 - h - 4);
    QCOMPARE(open.at(2)->x(), open.at(1)->x());
    // Widgets go before the module is deleted at scope end.
    for (QWidget *widget : vesk_constRange(QApplication::topLevelWidgets()))
        delete widget;
}

void TestHintMethod::placement_data()
{
    QTest::addColumn<QString>("where");
    QTest::newRow("tray in the upper half") << "top";
    QTest::newRow("configured position") << "position";
    QTest::newRow("no tray") << "none";
}

void TestHintMethod::placement()
{
    QFETCH(QString, where);
    // A desktop with a notification area.
    VeskFakeTray desktop;

    const QRect screen = available();
    // A tray in the upper half of the screen makes pop-ups hang below it.
    const QRect tray(100, 0, 16, 16);
    if (where == "top")
        m_method->setTrayGeometry(tray);
    else if (where == "position") {
        m_method->setTrayGeometry(tray);
        // The configured position setting wins over a known tray geometry, so this row expects the
        // same place as no tray.
        writeSetting(VeskField::checkBox(QString(), "tooltip_position", true));
    }
    const QList<VeskField> rule = config(*m_method, true, false, false);
    post("info_notify", "one", "text", rule);
    post("info_notify", "two", "text", rule);
    const QList<VeskNotifyWidget *> open = m_method->openHints();
    const int h = open.first()->height();
    if (where == "top") {
        // QRect bottom is top + height - 1, so the tray (100, 0, 16, 16) puts the first pop-up at
        // (120, 16) and the next h + 4 lower.
        QCOMPARE(open.at(0)->pos(), QPoint(tray.left() + 20, tray.bottom() + 1));
        QCOMPARE(open.at(1)->y(), tray.bottom() + 1 + h + 4);
    } else {
        // (-10, 10): ten pixels from the right edge, ten from the top; more stack downwards.
        QCOMPARE(open.at(0)->pos(), QPoint(screen.width() - open.at(0)->width() - 10, 10));
        QCOMPARE(open.at(1)->y(), 10 + h + 4);
    }
}

void TestHintMethod::disabled()
{
    // Another program runs full screen: asked only while the setting is on.
    FullScreenProbe probe;
    VeskGuiUtils::setDesktopProbe(&probe);
    post("info_notify", "Title", "Text", config(*m_method, true, false, false));
    // The probe is not consulted while fullscreen_tooltips_off is off.
    QCOMPARE(probe.asked, 0);
    QCOMPARE(m_method->openHints().size(), 1);
    writeSetting(VeskField::checkBox(QString(), "fullscreen_tooltips_off", true));
    post("info_notify", "Other", "Text", config(*m_method, true, false, false));
    QCOMPARE(probe.asked, 1);
    // With the setting on, one query, and the full-screen answer suppresses the pop-up.
    QCOMPARE(m_method->openHints().size(), 1);
    // Cleared before the probe goes out of scope.
    VeskGuiUtils::setDesktopProbe(nullptr);

    writeSetting(VeskField::checkBox(QString(), "tooltip_enable", false));
    post("info_notify", "Third", "Text", config(*m_method, true, false, false));
    QCOMPARE(m_method->openHints().size(), 1);
    // Neither suppressed post added a key; only the first post's key remains.
    QCOMPARE(m_method->hintKeys(), QSet<QString> {"TitleText"});
}

VESK_TEST_MAIN(TestHintMethod)
void TestHintMethod::lifetimes()
{
    // A pop-up deleted by someone else leaves the list; those still open go with the method.
    const QList<VeskField> rule = config(*m_method, false, true, false);
    post("info_notify", "One", "Text", rule);
    post("info_notify", "Two", "Text", rule);
    QCOMPARE(m_method->openHints().size(), 2);
    delete m_method->openHints().first();
    // Deleting a pop-up directly drops it from openHints().
    QCOMPARE(m_method->openHints().size(), 1);
    QPointer<VeskNotifyWidget> second = m_method->openHints().first();
    m_method.reset();
    // Resetting the method deletes the pop-up still open, which the QPointer sees as null.
    QVERIFY(second.isNull());
}

#include "tst_hintmethod.moc"
