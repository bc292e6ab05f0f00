/*
 * Tests the image editor window against recorder-backed actions. Each test opens the editor over a
 * white 100x80 picture, with a context menu whose "Send" and "Plain" entries both feed the Send
 * recorder and a plugin action that feeds the Properties recorder. The test drives the canvas with
 * synthetic mouse events and triggers the editor's QActions, found by their text. Each recorded
 * call carries a heap picture as its first argument, which handedOver takes over and frees. init
 * makes fresh recorders before each test, and cleanup deletes the editor before it drains leftover
 * calls and drops the recorders whose actions the menu uses.
 */
#include "vesktest.h"

#include "veskactionrecorder.h"
#include "veskconstrange.h"
#include "veskcontextmenu.h"
#include "veskeditorgui.h"
#include "veskscriptedmodals.h"

#include <QAction>
#include <QInputDialog>
#include <QMouseEvent>
#include <QPointer>

#include <memory>

namespace {

QImage picture()
{
    // A fixed white background lets toolsAndUndo tell drawn pixels from untouched ones.
    QImage image(100, 80, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    return image;
}

// Searches every QAction child of the editor by its visible text and returns the first match, or
// nullptr when none has that text.
QAction *entry(QWidget *editor, const QString &text)
{
    for (QAction *action : vesk_constRange(editor->findChildren<QAction *>())) {
        if (action->text() == text)
            return action;
    }
    return nullptr;
}

// Press, one move, release: the move is built by hand with LeftButton in its buttons, so the
// canvas sees the button held while the pointer moves.
void drag(QWidget *canvas, const QPoint &from, const QPoint &to)
{
    QTest::mousePress(canvas, Qt::LeftButton, Qt::NoModifier, from);
    QMouseEvent move(QEvent::MouseMove, to, canvas->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(canvas, &move);
    QTest::mouseRelease(canvas, Qt::LeftButton, Qt::NoModifier, to);
}

// The picture handed over first in a call, taken over by the test.
QImage handedOver(const QList<VeskArg> &call)
{
    // An empty call, or one whose first argument is not a pointer, yields a null QImage and frees
    // nothing.
    if (call.isEmpty() || call.first().getType() != VeskArg::Pointer)
        return QImage();
    // The unique_ptr deletes the picture on return, after it has been copied out. So each call's
    // picture must pass through here exactly once, which is why tests take calls out with
    // takeFirst and cleanup drains only what is left.
    std::unique_ptr<QImage> image(static_cast<QImage *>(call.first().toPointer()));
    return *image;
}

} // namespace

class TestEditorGui : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void entriesRunWithTheEditedPicture();
    void toolsAndUndo();
    void closingDeletesEverything();
    void closedByItsEntry();

private:
    VeskEditorGui *open();
    // Found by object name on every call, so the tests depend on the canvas keeping that name.
    QWidget *canvas() const { return m_editor->findChild<QWidget *>(QStringLiteral("VeskEditorGui_Canvas")); }

    std::unique_ptr<VeskActionRecorder> m_send;
    std::unique_ptr<VeskActionRecorder> m_properties;
    // A QPointer, so it reads null once the editor is deleted, whether by closing or by one of its
    // own entries.
    QPointer<VeskEditorGui> m_editor;
};

void TestEditorGui::init()
{
    // Fresh recorders per test, so every test starts with empty call lists.
    m_send = std::make_unique<VeskActionRecorder>(QStringLiteral("Send"));
    m_properties = std::make_unique<VeskActionRecorder>(QStringLiteral("Properties"));
}

void TestEditorGui::cleanup()
{
    // If the editor is already gone, the QPointer gives null and the delete does nothing.
    delete m_editor.data();
    // Frees the pictures of calls a test left in the recorders.
    for (const auto &calls : {m_send->calls, m_properties->calls}) {
        for (const QList<VeskArg> &call : calls)
            handedOver(call);
    }
    m_send.reset();
    m_properties.reset();
}

VeskEditorGui *TestEditorGui::open()
{
    // The menu's own argument reaches only entries that have no arguments of their own, as the
    // "Plain" check shows.
    auto *menu = new VeskContextMenu(QString(), QString(), QString(), {VeskArg(QStringLiteral("menu argument"))});
    menu->addAction(QStringLiteral("Send"), QString(), m_send->action(),
                    {VeskArg(QStringLiteral("to ann")), VeskArg(7)});
    menu->addAction(QStringLiteral("Plain"), QString(), m_send->action(), {});
    m_editor = new VeskEditorGui(new QImage(picture()), menu, new VeskPluginAction(m_properties->action()));
    m_editor->show();
    return m_editor;
}

void TestEditorGui::entriesRunWithTheEditedPicture()
{
    open();
    // With no tool chosen yet, the drag crops, and both corners count. From (10,20) to (59,49)
    // that is 59-10+1 = 50 wide and 49-20+1 = 30 high.
    drag(canvas(), QPoint(10, 20), QPoint(59, 49));
    QCOMPARE(m_editor->image().size(), QSize(50, 30));

    entry(m_editor, QStringLiteral("Send"))->trigger();
    // Chosen entries run from the event loop, not inside the click.
    QVERIFY(m_send->calls.isEmpty());
    QTRY_COMPARE(m_send->calls.size(), 1);
    QList<VeskArg> call = m_send->calls.takeFirst();
    // The picture comes first, then the entry's two own arguments.
    QCOMPARE(call.size(), 3);
    QCOMPARE(call.at(1).toString(), QStringLiteral("to ann"));
    QCOMPARE(call.at(2).toInt(), 7);
    QCOMPARE(handedOver(call).size(), QSize(50, 30));

    // An entry without arguments of its own gets the menu's.
    entry(m_editor, QStringLiteral("Plain"))->trigger();
    QTRY_COMPARE(m_send->calls.size(), 1);
    call = m_send->calls.takeFirst();
    QCOMPARE(call.size(), 2);
    QCOMPARE(call.at(1).toString(), QStringLiteral("menu argument"));
    handedOver(call);

    entry(m_editor, QStringLiteral("Properties"))->trigger();
    QTRY_COMPARE(m_properties->calls.size(), 1);
    call = m_properties->calls.takeFirst();
    // The properties action gets only the picture.
    QCOMPARE(call.size(), 1);
    QCOMPARE(handedOver(call).size(), QSize(50, 30));
    // Each call got a picture of its own.
    QVERIFY(m_editor->isVisible());
}

void TestEditorGui::toolsAndUndo()
{
    open();
    const QImage before = m_editor->image();
    entry(m_editor, QStringLiteral("Pen"))->trigger();
    drag(canvas(), QPoint(10, 10), QPoint(90, 10));
    QImage drawn = m_editor->image();
    QCOMPARE(drawn.size(), before.size());
    // The pen drew in (220,0,0) along y=10, while row 40 stays white.
    QCOMPARE(QColor(drawn.pixel(50, 10)), QColor(220, 0, 0));
    QCOMPARE(QColor(drawn.pixel(50, 40)), QColor(Qt::white));

    entry(m_editor, QStringLiteral("Text"))->trigger();
    VeskScriptedModals modals;
    // The text tool's question is answered as a QInputDialog with "Hi".
    modals.enqueue([](QDialog *dialog) {
        static_cast<QInputDialog *>(dialog)->setTextValue(QStringLiteral("Hi"));
        return int(QDialog::Accepted);
    });
    QTest::mouseClick(canvas(), Qt::LeftButton, Qt::NoModifier, QPoint(20, 60));
    // Polled, because the text is written only after the queued dialog was answered.
    QTRY_VERIFY(m_editor->image() != drawn);
    QCOMPARE(modals.unexpected, 0);
    // Cancelled, nothing is written.
    const QImage written = m_editor->image();
    modals.enqueue(VeskScriptedModals::cancel());
    QTest::mouseClick(canvas(), Qt::LeftButton, Qt::NoModifier, QPoint(20, 30));
    // Both dialogs were seen, the second one cancelled.
    QTRY_COMPARE(modals.seen.size(), 2);
    QCOMPARE(m_editor->image(), written);

    QAction *undo = entry(m_editor, QStringLiteral("Undo"));
    // Only the text and the pen left undo steps, and the cancelled text added none, so two undos
    // reach the starting picture and disable Undo.
    QVERIFY(undo->isEnabled());
    undo->trigger();
    QCOMPARE(m_editor->image(), drawn);
    undo->trigger();
    QCOMPARE(m_editor->image(), before);
    QVERIFY(!undo->isEnabled());

    // A crop outside the picture keeps what lies inside it.
    entry(m_editor, QStringLiteral("Crop"))->trigger();
    drag(canvas(), QPoint(60, 50), QPoint(300, 300));
    // After the undos the picture is 100x80 again, and the crop is clipped at its edges: 100-60 =
    // 40 wide and 80-50 = 30 high.
    QCOMPARE(m_editor->image().size(), QSize(40, 30));
    // A click is no crop.
    drag(canvas(), QPoint(5, 5), QPoint(5, 5));
    QCOMPARE(m_editor->image().size(), QSize(40, 30));
}

void TestEditorGui::closingDeletesEverything()
{
    open();
    entry(m_editor, QStringLiteral("Send"))->trigger();
    // Closed before the entry got its turn: it never runs.
    m_editor->close();
    // close leads to the editor's deletion, which the QPointer shows by going null. processEvents
    // then runs anything still queued, and the queued entry must not be among it.
    QTRY_VERIFY(!m_editor);
    QCoreApplication::processEvents();
    QVERIFY(m_send->calls.isEmpty());
}

void TestEditorGui::closedByItsEntry()
{
    open();
    // The entry's reaction deletes the editor in the middle of its own call, and the call is still
    // recorded once.
    m_send->reaction = [this](QList<VeskArg> &) { delete m_editor.data(); };
    entry(m_editor, QStringLiteral("Send"))->trigger();
    QTRY_VERIFY(!m_editor);
    QCOMPARE(m_send->calls.size(), 1);
}

VESK_TEST_MAIN(TestEditorGui)
#include "tst_editorgui.moc"
