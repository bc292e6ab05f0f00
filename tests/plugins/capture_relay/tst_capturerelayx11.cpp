/*
 * Tests the capture relay plug-in on an X display: it selects a screen region by dragging in
 * either direction, closes the region window without a picture in three ways, picks a top-level
 * window, takes a delayed full-screen shot, cancels the delay, and unloads the library while
 * everything is open. init scales time down, loads the library, adds one contact and shows a
 * pattern window at a fixed place. cleanup deletes any editors, then the pattern, then the world,
 * and restores the time scale. Each test opens a capture window through the contact's Send menu
 * with start, drives it with mouse events sent directly to it, and compares the editor's image
 * with a grab of the real screen.
 */
#include "vesktest.h"

#include "capturerelayworld.h"
#include "veskconstrange.h"
#include "veskdataroot.h"
#include "veskeditorgui.h"
#include "vesktimescale.h"
#include "veskxserver.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QSpinBox>

#include <memory>

namespace {

const QString ann = QStringLiteral("ann@host");
// Object name of the region capture window; start polls for a window with this name.
const QString region = QStringLiteral("CaptureRelay_Region");

// Stripes and a gradient, so that any shift of a region shows.
QPixmap pattern(const QSize &size)
{
    QImage image(size, QImage::Format_RGB32);
    // Red rises by 7 per column and wraps at 256, green by 5 per row, and blue alternates between
    // 0 and 255 on 10-pixel squares; for example, pixel (15, 3) gets red 105, green 15 and blue
    // 255, because (1 + 0) % 2 is 1.
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y, qRgb((x * 7) % 256, (y * 5) % 256, ((x / 10 + y / 10) % 2) * 255));
    }
    return QPixmap::fromImage(image);
}

void mouse(QWidget *widget, QEvent::Type type, const QPoint &at, Qt::MouseButton button = Qt::LeftButton)
{
    // A release reports no buttons held, and every other event reports the given button as held; a
    // move reports no acting button, which is how Qt reports moves.
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    QMouseEvent event(type, at, widget->mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : button, held,
                      Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

// Screen grabs and editor images may differ in format, and QImage equality also compares format,
// so both sides are converted before they are compared.
QImage rgb(const QImage &image)
{
    return image.convertToFormat(QImage::Format_RGB32);
}

} // namespace

class TestCaptureRelayX11 : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void regionEitherWay();
    void regionWithoutPicture_data();
    void regionWithoutPicture();
    void windowUnderCrosshair();
    void delayedScreen();
    void delayCancelled();
    void unloadClosesEverything();

private:
    // Starts an entry of the contact's "Send" menu and answers the capture window it opened.
    QWidget *start(const QString &entry, const QString &windowName);
    // A window showing the pattern at a known place, with a native child control.
    void showPattern();

    std::unique_ptr<CaptureRelayWorld> m;
    std::unique_ptr<QLabel> m_pattern;
    // Owned by the pattern label, so it is destroyed when m_pattern is reset.
    QLabel *m_child = nullptr;
    VeskBuddyContact m_contact;
};

void TestCaptureRelayX11::init()
{
    // All plug-in delays run at 1/20 of their length; cleanup restores the factor to 1.
    VeskTimeScale::setFactor(0.05);
    m = std::make_unique<CaptureRelayWorld>();
    QVERIFY(m->library->load());
    m_contact = m->addContact(ann);
    showPattern();
}

void TestCaptureRelayX11::cleanup()
{
    // Editors left over from a test are removed here; later tests expect an empty list or exactly
    // one editor.
    for (VeskEditorGui *editor : vesk_constRange(CaptureRelayWorld::editors()))
        delete editor;
    m_pattern.reset();
    m.reset();
    VeskTimeScale::setFactor(1);
}

void TestCaptureRelayX11::showPattern()
{
    m_pattern = std::make_unique<QLabel>();
    m_pattern->setWindowFlags(Qt::FramelessWindowHint);
    m_pattern->setPixmap(pattern(QSize(300, 200)));
    m_pattern->setGeometry(100, 100, 300, 200);
    // A control that looks the same with the pointer over it.
    m_child = new QLabel(QStringLiteral("Child"), m_pattern.get());
    m_child->setAutoFillBackground(true);
    m_child->setStyleSheet(QStringLiteral("background: yellow"));
    m_child->setGeometry(40, 40, 120, 60);
    // Its own X window, so that the pointer is really over a child window of the program's.
    m_child->setAttribute(Qt::WA_NativeWindow);
    m_pattern->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_pattern.get()));
    // Waits until the window is placed, so that screen grabs of (100, 100) to (400, 300) show the
    // pattern.
    QTRY_COMPARE(m_pattern->geometry().topLeft(), QPoint(100, 100));
}

QWidget *TestCaptureRelayX11::start(const QString &entry, const QString &windowName)
{
    m->menu(m_contact, {QStringLiteral("Send"), entry});
    QWidget *window = nullptr;
    // Polls until the named window exists. If it never appears, the result stays null and the
    // caller's QVERIFY fails.
    QTest::qWaitFor([&] { return (window = CaptureRelayWorld::window(windowName)) != nullptr; });
    return window;
}

void TestCaptureRelayX11::regionEitherWay()
{
    // QRect counts both corner points, so the region is 181 by 121 pixels.
    const QRect wanted(QPoint(150, 140), QPoint(330, 260));
    // The reference is grabbed before any capture window covers the screen.
    const QImage expected = rgb(QGuiApplication::primaryScreen()->grabWindow(0).toImage().copy(wanted));
    QVERIFY(!expected.isNull());
    QList<QImage> pictures;
    for (const auto &ends :
         {qMakePair(wanted.topLeft(), wanted.bottomRight()), qMakePair(wanted.bottomRight(), wanted.topLeft())}) {
        QPointer<QWidget> widget = start(QStringLiteral("Screen region"), region);
        QVERIFY(widget);
        // The capture window covers the whole 1024x768 screen, so widget coordinates equal screen
        // coordinates.
        QCOMPARE(widget->geometry(), QRect(0, 0, 1024, 768));
        mouse(widget, QEvent::MouseButtonPress, ends.first);
        // The midpoint is (240, 200) in both directions.
        mouse(widget, QEvent::MouseMove, (ends.first + ends.second) / 2);
        mouse(widget, QEvent::MouseMove, ends.second);
        mouse(widget, QEvent::MouseButtonRelease, ends.second);
        QTRY_VERIFY(!widget);
        QCOMPARE(CaptureRelayWorld::editors().size(), 1);
        pictures << rgb(CaptureRelayWorld::editors().constFirst()->image());
        // The editor is deleted so that the second pass again finds exactly one editor.
        delete CaptureRelayWorld::editors().constFirst();
        // What the editor covered is drawn again before the next capture freezes the screen.
        m_pattern->repaint();
    }
    QCOMPARE(pictures.at(0).size(), wanted.size());
    QCOMPARE(pictures.at(0), expected);
    // Dragging backwards gives the same picture as dragging forwards.
    QCOMPARE(pictures.at(1), expected);
}

void TestCaptureRelayX11::regionWithoutPicture_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("click without dragging") << "click";
    QTest::newRow("escape") << "escape";
    QTest::newRow("right button") << "right";
}

void TestCaptureRelayX11::regionWithoutPicture()
{
    QFETCH(QString, how);
    QPointer<QWidget> widget = start(QStringLiteral("Screen region"), region);
    QVERIFY(widget);
    if (how == QLatin1String("click")) {
        mouse(widget, QEvent::MouseButtonPress, QPoint(200, 200));
        mouse(widget, QEvent::MouseButtonRelease, QPoint(200, 200));
    } else if (how == QLatin1String("escape")) {
        mouse(widget, QEvent::MouseMove, QPoint(200, 200));
        QTest::keyClick(widget, Qt::Key_Escape);
    } else {
        mouse(widget, QEvent::MouseButtonPress, QPoint(200, 200));
        mouse(widget, QEvent::MouseMove, QPoint(300, 300));
        // A right-button press during a left-button drag ends the selection with no picture.
        mouse(widget, QEvent::MouseButtonPress, QPoint(300, 300), Qt::RightButton);
    }
    QTRY_VERIFY(!widget);
    QVERIFY(CaptureRelayWorld::editors().isEmpty());
}

void TestCaptureRelayX11::windowUnderCrosshair()
{
    // The pattern window's area is grabbed before the picker opens over the screen.
    const QImage expected = rgb(QGuiApplication::primaryScreen()->grabWindow(0, 100, 100, 300, 200).toImage());
    QPointer<QWidget> picker = start(QStringLiteral("Window screen"), QStringLiteral("CaptureRelay_Window"));
    QVERIFY(picker);
    QCOMPARE(picker->size(), QSize(300, 90));
    // The picker is a 300 by 90 window, and (150, 60) lies inside it.
    mouse(picker, QEvent::MouseButtonPress, QPoint(150, 60));
    const QPoint over = m_child->mapToGlobal(m_child->rect().center());
    // The real pointer is moved as well, and the test waits for it, so that on the X server the
    // pointer is over the native child window.
    QCursor::setPos(over);
    QTRY_COMPARE(QCursor::pos(), over);
    mouse(picker, QEvent::MouseButtonRelease, picker->mapFromGlobal(over));
    QTRY_VERIFY(!picker);
    QCOMPARE(CaptureRelayWorld::editors().size(), 1);
    const QImage shot = rgb(CaptureRelayWorld::editors().constFirst()->image());
    // The whole top-level window, not the control under the pointer.
    QCOMPARE(shot.size(), QSize(300, 200));
    QCOMPARE(shot, expected);
}

void TestCaptureRelayX11::delayedScreen()
{
    QPointer<QWidget> form = start(QStringLiteral("Screenshot"), QStringLiteral("CaptureRelay_Delay"));
    QVERIFY(form);
    QCOMPARE(form->windowTitle(), QStringLiteral("Delay"));
    // 10 seconds at a factor of 0.05 is half a second.
    form->findChild<QSpinBox *>(QStringLiteral("CaptureRelay_Delay_SpinBox"))->setValue(10);
    form->findChild<QAbstractButton *>(QStringLiteral("CaptureRelay_Delay_OK"))->click();
    QVERIFY(form);
    // The form is hidden but still alive while the delayed capture is pending.
    QVERIFY(!form->isVisible());
    QVERIFY(CaptureRelayWorld::editors().isEmpty());
    // Ten seconds, scaled: half a second.
    QTRY_COMPARE(CaptureRelayWorld::editors().size(), 1);
    QTRY_VERIFY(!form);
    QCOMPARE(CaptureRelayWorld::editors().constFirst()->image().size(), QSize(1024, 768));
    // OK a second time is not possible: the form is gone, and with it the grabber.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(CaptureRelayWorld::editors().size(), 1);
}

void TestCaptureRelayX11::delayCancelled()
{
    QPointer<QWidget> form = start(QStringLiteral("Screenshot"), QStringLiteral("CaptureRelay_Delay"));
    QVERIFY(form);
    form->findChild<QAbstractButton *>(QStringLiteral("CaptureRelay_Delay_Cancel"))->click();
    // Cancel destroys the form without taking a capture.
    QTRY_VERIFY(!form);
    QVERIFY(CaptureRelayWorld::editors().isEmpty());
}

void TestCaptureRelayX11::unloadClosesEverything()
{
    QPointer<QWidget> widget = start(QStringLiteral("Screen region"), region);
    QPointer<QWidget> form = start(QStringLiteral("Screenshot"), QStringLiteral("CaptureRelay_Delay"));
    // Leaves a delayed capture pending, so the unload must also stop it.
    form->findChild<QAbstractButton *>(QStringLiteral("CaptureRelay_Delay_OK"))->click();
    QGuiApplication::clipboard()->setImage(pattern(QSize(40, 30)).toImage());
    m->menu(m_contact, {QStringLiteral("Send"), QStringLiteral("Image from clipboard")});
    // The clipboard entry opens its editor at once, without a capture window.
    QCOMPARE(CaptureRelayWorld::editors().size(), 1);
    QPointer<VeskEditorGui> editor = CaptureRelayWorld::editors().constFirst();
    QVERIFY(widget && form && editor);

    // Unloading destroys the region window, the pending form and the editor straight away, because
    // the checks that follow do not wait.
    m->library->unload();
    QVERIFY(!widget);
    QVERIFY(!form);
    QVERIFY(!editor);
    // Flushes deferred deletions so the editor list is checked after any queued deletions have
    // run.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(CaptureRelayWorld::editors().isEmpty());
}

VESK_XSERVER_TEST_MAIN(TestCaptureRelayX11)
#include "tst_capturerelayx11.moc"
