/*
 * Widget tests for the chat browser view, each run against a fresh profile and a shown window that
 * holds the view above a text input. Each test loads a small page through loadPage and then drives
 * it with key presses, mouse clicks, context menus or slots invoked by name. It checks the result
 * in the clipboard, the input, files on disk, scroll positions or the URLs that reach the desktop.
 * Link opening is observed by registering LinkCatcher as the desktop handler for chosen schemes
 * and unregistering it at the end. File choosers and message boxes are answered from a
 * VeskScriptedModals queue, which also records what it saw.
 */
#include "vesktest.h"

#include "chatfixture.h"
#include "veskchatbrowser.h"
#include "veskconstrange.h"
#include "veskprofilefixture.h"
#include "veskscriptedmodals.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QFile>
#include <QImage>
#include <QMenu>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QWebElement>
#include <QWebFrame>

#include <memory>

namespace {

// Stands in for the desktop's handlers of link schemes.
class LinkCatcher : public QObject
{
    Q_OBJECT

public:
    // Every URL handed to open, in arrival order; tests compare its size to count how many links
    // reached the desktop.
    QList<QUrl> opened;

public slots:
    // Registered by its name through QDesktopServices::setUrlHandler, so it has to stay a slot
    // with this signature.
    void open(const QUrl &url) { opened << url; }
};

// Yields a null element when the selector matches nothing.
QWebElement element(VeskChatBrowser &view, const QString &selector)
{
    return view.page()->mainFrame()->findFirstElement(selector);
}

// Click target for QTest; frame geometry matches view coordinates only while the page is not
// scrolled.
QPoint centre(VeskChatBrowser &view, const QString &selector)
{
    return element(view, selector).geometry().center();
}

} // namespace

// Each test function gets a new profile and window from init; m_dir lives as long as the test
// object.
class tst_ChatBrowser : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void copyDropsStamps();
    void typingGoesToTheInput();
    void onlySafeLinksOpen();
    void nothingRemoteLoads();
    void localPicturesLoad();
    void savingAPicture();
    void menuEndsWithSelectAll();
    void followsTheEnd();
    void doubleClickOpensLocalPictures();

private:
    // Reset after the window in cleanup, so the widgets are gone before the profile.
    std::unique_ptr<VeskProfileFixture> m_profile;
    std::unique_ptr<QWidget> m_window;
    // Both widgets are owned by m_window through parenting; these members only point at them.
    QTextEdit *m_input = nullptr;
    VeskChatBrowser *m_view = nullptr;
    // A single temporary folder shared by all test functions for the picture files they write.
    QTemporaryDir m_dir;
};

void tst_ChatBrowser::init()
{
    m_profile = std::make_unique<VeskProfileFixture>();
    m_window = std::make_unique<QWidget>();
    // The input is handed to the view's constructor; typingGoesToTheInput shows that keys typed on
    // the view end up here.
    m_input = new QTextEdit(m_window.get());
    m_view = new VeskChatBrowser(m_window.get(), m_input);
    m_view->resize(400, 300);
    // Placed below the 300-pixel-high view so that the two widgets don't overlap.
    m_input->move(0, 310);
    m_window->resize(400, 400);
    m_window->show();
    // Key and mouse events need a mapped window, so the test function fails here if the window
    // never appears.
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

void tst_ChatBrowser::cleanup()
{
    // Window first, which destroys the view and the input, then the profile.
    m_window.reset();
    m_profile.reset();
}

void tst_ChatBrowser::copyDropsStamps()
{
    // Known clipboard text, to tell a copy apart from no copy.
    QApplication::clipboard()->setText(QStringLiteral("before"));
    QVERIFY(loadPage(m_view, QStringLiteral("<p id='p'></p>")));
    // Nothing selected: the clipboard stays.
    QTest::keySequence(m_view, QKeySequence::Copy);
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("before"));

    // A date-time stamp followed by a line break, then the message text.
    QVERIFY(loadPage(m_view, QStringLiteral("<pre>12.05.2010 14:03:09\nhi</pre>")));
    m_view->triggerPageAction(QWebPage::SelectAll);
    QVERIFY(m_view->selectedText().contains(QLatin1String("14:03:09")));
    // The copied text drops the stamp and the line break after it, leaving only the message.
    QTest::keySequence(m_view, QKeySequence::Copy);
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("hi"));

    // A stamp without its line break stays.
    QVERIFY(loadPage(m_view, QStringLiteral("<pre>at 12/05/2010 14:03:09 hi</pre>")));
    m_view->triggerPageAction(QWebPage::SelectAll);
    // The page action takes the same copy path as the key. Here the stamp sits inside the line, so
    // nothing is removed.
    m_view->triggerPageAction(QWebPage::Copy);
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("at 12/05/2010 14:03:09 hi"));
}

void tst_ChatBrowser::typingGoesToTheInput()
{
    QVERIFY(loadPage(m_view, QStringLiteral("<p>text</p>")));
    // The view must hold focus for the key to reach it before it is passed on.
    m_view->setFocus();
    QTest::keyClick(m_view, Qt::Key_A, Qt::NoModifier);
    QCOMPARE(m_input->toPlainText(), QStringLiteral("a"));
    // A modifier alone stays with the view.
    QTest::keyClick(m_view, Qt::Key_Shift, Qt::NoModifier);
    QCOMPARE(m_input->toPlainText(), QStringLiteral("a"));

    // Paste appends the clipboard as it is, markup included.
    m_view->setFocus();
    QApplication::clipboard()->setText(QStringLiteral("<b>x</b>"));
    // Pasting on the view writes into the input as plain text, so the tags arrive as characters
    // rather than formatting.
    QTest::keySequence(m_view, QKeySequence::Paste);
    QCOMPARE(m_input->toPlainText(), QStringLiteral("a<b>x</b>"));
}

void tst_ChatBrowser::onlySafeLinksOpen()
{
    // Registered for all three schemes, so any link that does get opened is caught here instead of
    // reaching the desktop.
    LinkCatcher catcher;
    const QStringList schemes = {QStringLiteral("http"), QStringLiteral("file"), QStringLiteral("javascript")};
    for (const QString &scheme : schemes)
        QDesktopServices::setUrlHandler(scheme, &catcher, "open");

    QVERIFY(loadPage(m_view,
                     QStringLiteral("<a id='h' href='http://example.invalid/x'>http</a><br>"
                                    "<a id='f' href='file:///etc/passwd'>file</a><br>"
                                    "<a id='j' href='javascript:alert(1)'>js</a>")));
    // The unsafe links are clicked first and the http link last, so a single caught URL shows that
    // only the http link got through.
    for (const char *id : {"#f", "#j", "#h"})
        QTest::mouseClick(m_view, Qt::LeftButton, Qt::NoModifier, centre(*m_view, QLatin1String(id)));
    // Polled, because the handler may be called after the click returns.
    QTRY_COMPARE(catcher.opened.size(), 1);
    QCOMPARE(catcher.opened.first(), QUrl(QStringLiteral("http://example.invalid/x")));
    // The page stayed.
    QVERIFY(!element(*m_view, QStringLiteral("#h")).isNull());

    // URL handlers are process-wide, so they are removed before other tests run.
    for (const QString &scheme : schemes)
        QDesktopServices::unsetUrlHandler(scheme);
}

void tst_ChatBrowser::nothingRemoteLoads()
{
    // A real local listener: any attempt to fetch the stylesheet or the picture would show up as a
    // pending connection.
    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost));
    // The system picks the port; %1 in the page stands for this prefix in both URLs.
    const QString host = QStringLiteral("http://127.0.0.1:%1/").arg(server.serverPort());
    QVERIFY(loadPage(m_view,
                     QStringLiteral("<html><head><link rel='stylesheet' href='%1s.css'></head>"
                                    "<body><img id='i' src='%1p.png'></body></html>")
                         .arg(host)));
    // The stylesheet and the image are each counted once as refused.
    QTRY_COMPARE(m_view->refusedRequests(), 2);
    // Checked after the refusals are seen: the server never got a connection.
    QVERIFY(!server.hasPendingConnections());
}

void tst_ChatBrowser::localPicturesLoad()
{
    // An odd size of 7 by 5, so the laid-out box proves the file was decoded and not shown at some
    // default size.
    QImage picture(7, 5, QImage::Format_ARGB32);
    picture.fill(Qt::red);
    const QString path = m_dir.filePath(QStringLiteral("pic.png"));
    QVERIFY(picture.save(path));
    // The same resource the page names as qrc:, read directly to learn its size.
    const QImage resource(QStringLiteral(":/windows/icons/avatar.png"));
    QVERIFY(!resource.isNull());

    QVERIFY(loadPage(m_view,
                     QStringLiteral("<img id='f' src='%1'><img id='q' src='qrc:/windows/icons/avatar.png'>")
                         .arg(QUrl::fromLocalFile(path).toString()),
                     VeskChatBrowser::pageBase()));
    QTRY_COMPARE(element(*m_view, QStringLiteral("#f")).geometry().size(), QSize(7, 5));
    QTRY_COMPARE(element(*m_view, QStringLiteral("#q")).geometry().size(), resource.size());
    // Neither local picture was counted as a refused request.
    QCOMPARE(m_view->refusedRequests(), 0);
}

void tst_ChatBrowser::savingAPicture()
{
    QImage picture(3, 3, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    const QString source = m_dir.filePath(QStringLiteral("source.png"));
    QVERIFY(picture.save(source));
    const QString target = m_dir.filePath(QStringLiteral("target.png"));
    QVERIFY(loadPage(m_view, QStringLiteral("<img id='i' src='%1'>").arg(QUrl::fromLocalFile(source).toString())));
    // Waits for the picture to be laid out before the menu is built over it.
    QTRY_COMPARE(element(*m_view, QStringLiteral("#i")).geometry().size(), QSize(3, 3));
    // Built over the picture only for what it does before the save slot is invoked; the menu
    // itself is deleted at once.
    delete m_view->createContextMenu(centre(*m_view, QStringLiteral("#i")));

    // Answers modal dialogs in queue order; the first answer gives the file chooser the target
    // path.
    VeskScriptedModals modals;
    modals.enqueue(VeskScriptedModals::choose({target}));
    // Invoked by name on the same thread, so the slot runs at once and its dialogs are answered
    // inside the call.
    QVERIFY(QMetaObject::invokeMethod(m_view, "downloadImageToDisk"));
    QFile saved(target);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QFile original(source);
    QVERIFY(original.open(QIODevice::ReadOnly));
    // The saved file is byte-for-byte the source file.
    QCOMPARE(saved.readAll(), original.readAll());
    saved.close();

    // The source is gone: the copy fails, the user is told and the old target stays.
    QVERIFY(QFile::remove(source));
    // The target gets known contents, so that any write to it would show.
    QFile old(target);
    QVERIFY(old.open(QIODevice::WriteOnly | QIODevice::Truncate));
    old.write("old");
    old.close();
    modals.enqueue(VeskScriptedModals::choose({target}));
    modals.enqueue(VeskScriptedModals::press(QMessageBox::Ok));
    QVERIFY(QMetaObject::invokeMethod(m_view, "downloadImageToDisk"));
    // Three dialogs over both saves: two file choosers and one message box.
    QCOMPARE(modals.seen.size(), 3);
    QCOMPARE(modals.seen.last().text, QStringLiteral("Can't save file"));
    QVERIFY(old.open(QIODevice::ReadOnly));
    QCOMPARE(old.readAll(), QByteArray("old"));
    // No dialog appeared beyond the queued answers.
    QCOMPARE(modals.unexpected, 0);
}

void tst_ChatBrowser::menuEndsWithSelectAll()
{
    // The 40-pixel spacer keeps the point (390, 290) off the link, so the first menu is the one
    // for empty space.
    QVERIFY(loadPage(m_view, QStringLiteral("<div style='height:40px'></div><a id='l' href='mailto:a@b.c'>mail</a>")));
    std::unique_ptr<QMenu> empty(m_view->createContextMenu(QPoint(390, 290)));
    // Lists the visible entries in order, with separators as "-"; hidden actions are skipped.
    const auto visible = [](QMenu *menu) {
        QStringList texts;
        for (QAction *action : vesk_constRange(menu->actions())) {
            if (action->isVisible())
                texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
        }
        return texts;
    };
    QCOMPARE(visible(empty.get()), QStringList {QStringLiteral("Select all")});

    std::unique_ptr<QMenu> onLink(m_view->createContextMenu(centre(*m_view, QStringLiteral("#l"))));
    const QStringList entries = visible(onLink.get());
    // Over a link the menu must hold more than the separator and Select all; on failure the
    // entries are printed.
    QVERIFY2(entries.size() > 2, qPrintable(entries.join(QLatin1Char(','))));
    QCOMPARE(entries.mid(entries.size() - 2), QStringList({QStringLiteral("-"), QStringLiteral("Select all")}));

    // The mail link is copied without its scheme.
    QVERIFY(QMetaObject::invokeMethod(m_view, "copyLink"));
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("a@b.c"));
}

void tst_ChatBrowser::followsTheEnd()
{
    QWebFrame *frame = m_view->page()->mainFrame();
    // Adds 500 pixels of content and then repaints, since the checks below expect the scroll
    // position to be updated on a paint.
    const auto grow = [&]() {
        frame->findFirstElement(QStringLiteral("body"))
            .appendInside(QStringLiteral("<div style='height:500px'>more</div>"));
        m_view->repaint();
    };
    QVERIFY(loadPage(m_view, QStringLiteral("<html><body><div style='height:1000px'>top</div></body></html>")));
    // Waits for the layout to give a scrollable range before the position is checked.
    QTRY_VERIFY(frame->scrollBarMaximum(Qt::Vertical) > 0);
    m_view->repaint();
    // A freshly loaded page ends up scrolled to its end.
    QTRY_COMPARE(frame->scrollBarValue(Qt::Vertical), frame->scrollBarMaximum(Qt::Vertical));

    // At the end, the view follows the page as it grows.
    grow();
    QTRY_COMPARE(frame->scrollBarValue(Qt::Vertical), frame->scrollBarMaximum(Qt::Vertical));

    // Scrolled up, it stays until asked to follow.
    frame->setScrollBarValue(Qt::Vertical, 0);
    m_view->repaint();
    grow();
    grow();
    // Not polled: after two growths the position is still at the top.
    QCOMPARE(frame->scrollBarValue(Qt::Vertical), 0);

    // While text is selected, a request waits.
    m_view->setAutoScroll(true);
    m_view->triggerPageAction(QWebPage::SelectAll);
    m_view->repaint();
    QCOMPARE(frame->scrollBarValue(Qt::Vertical), 0);
    m_view->findText(QString()); // clears the selection
    QVERIFY(m_view->selectedText().isEmpty());
    m_view->repaint();
    // With the selection cleared, the next paint carries out the waiting request.
    QTRY_COMPARE(frame->scrollBarValue(Qt::Vertical), frame->scrollBarMaximum(Qt::Vertical));
}

void tst_ChatBrowser::doubleClickOpensLocalPictures()
{
    LinkCatcher catcher;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");
    // A real 20 by 20 PNG, beside a shell script saved under a .png name and given the same size
    // in the page.
    QImage picture(20, 20, QImage::Format_RGB32);
    picture.fill(Qt::green);
    const QString path = m_dir.filePath(QStringLiteral("open.png"));
    QVERIFY(picture.save(path));
    const QString notPicture = m_dir.filePath(QStringLiteral("script.png"));
    QFile file(notPicture);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("#!/bin/sh\n");
    file.close();
    QVERIFY(loadPage(m_view,
                     QStringLiteral("<img id='i' src='%1'><br><img id='n' src='%2' width='20' height='20'>")
                         .arg(QUrl::fromLocalFile(path).toString(), QUrl::fromLocalFile(notPicture).toString())));
    QTRY_COMPARE(element(*m_view, QStringLiteral("#i")).geometry().size(), QSize(20, 20));

    // Both are double-clicked, the fake picture first; only the real picture's file URL reaches
    // the handler.
    QTest::mouseDClick(m_view, Qt::LeftButton, Qt::NoModifier, centre(*m_view, QStringLiteral("#n")));
    QTest::mouseDClick(m_view, Qt::LeftButton, Qt::NoModifier, centre(*m_view, QStringLiteral("#i")));
    QTRY_COMPARE(catcher.opened.size(), 1);
    QCOMPARE(catcher.opened.first(), QUrl::fromLocalFile(path));
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
}

VESK_TEST_MAIN(tst_ChatBrowser)
#include "tst_chatbrowser.moc"
