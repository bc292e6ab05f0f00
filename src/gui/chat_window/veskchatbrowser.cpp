/*
 * Shows a conversation in a web page that loads nothing from outside and runs nothing.
 * VeskChatNetwork answers only reads of resources, data and host-less local files, and
 * VeskChatPage allows only the main frame's own loads; it opens no windows, plug-ins or file
 * choosers. VeskChatBrowser takes delegated link clicks through openClickedLink, strips stamps
 * from copied text, passes typing to the input, and scrolls to the end in paintEvent from flags
 * that setAutoScroll and showEnd set. For shortened messages it hands out links with a number,
 * time, length and digest; copyWholeText looks for the text in memory first and in the archive
 * after that.
 */
#include "veskchatbrowser.h"
#include "veskchatbrowser_p.h"

#include "veskarchivemanager.h"
#include "veskchattext.h"
#include "veskconstrange.h"
#include "veskdisplaytext.h"
#include "veskmessagebox.h"
#include "veskmodalrunner.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QKeyEvent>
#include <QMenu>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegExp>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTextEdit>
#include <QUrlQuery>
#include <QWebFrame>
#include <QWebHitTestResult>
#include <QWebSettings>

namespace {

// The scheme of the links that copy the whole text of a shortened message; never opened
// outside.
constexpr char WholeTextScheme[] = "wholemessage";
// Shortened messages whose whole text stays at hand: each may be megabytes long.
constexpr int MaxWholeTexts = 16;
// The archived conversations read, at most, to find one text the view let go of.
constexpr int MaxConversationsRead = 3;
// How far the time a message is shown with may lie from its archived time: a line the user
// sends is archived a moment before the server takes it and it is shown.
constexpr qint64 ShownAndArchivedApartMs = 60 * 1000;

// Names a text in a link: a contact chooses what is sent, so the digest must be one nobody can
// make two texts agree on.
QString textDigest(const QString &text)
{
    // Hex of SHA-256 over the UTF-8 bytes: 64 lowercase characters, which readBackWholeText
    // compares as plain text.
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex());
}

} // namespace

VeskChatNetwork::VeskChatNetwork(QObject *parent)
    : QNetworkAccessManager(parent)
{ }

QNetworkReply *VeskChatNetwork::createRequest(Operation op, const QNetworkRequest &request, QIODevice *outgoingData)
{
    const QUrl url = request.url();
    const QString scheme = url.scheme().toLower();
    const bool allowed = (op == GetOperation || op == HeadOperation)
        && (scheme == QLatin1String("qrc") || scheme == QLatin1String("data")
            || (scheme == QLatin1String("file") && url.host().isEmpty()));
    if (allowed)
        return QNetworkAccessManager::createRequest(op, request, outgoingData);
    // One per refused request; refusedRequests reads this count.
    ++refused;
    // A scheme nobody answers: the page gets an error reply and nothing leaves the process.
    return QNetworkAccessManager::createRequest(GetOperation, QNetworkRequest(QUrl(QStringLiteral("refused:"))));
}

VeskChatPage::VeskChatPage(QObject *parent)
    : QWebPage(parent)
    , network(new VeskChatNetwork(this))
{
    // Set before any load, so every resource the page asks for goes through the filter above.
    setNetworkAccessManager(network);
    QWebSettings *s = settings();
    s->setAttribute(QWebSettings::JavascriptEnabled, false);
    s->setAttribute(QWebSettings::JavascriptCanOpenWindows, false);
    s->setAttribute(QWebSettings::JavascriptCanAccessClipboard, false);
    s->setAttribute(QWebSettings::PluginsEnabled, false);
    s->setAttribute(QWebSettings::JavaEnabled, false);
    s->setAttribute(QWebSettings::LocalStorageEnabled, false);
    s->setAttribute(QWebSettings::OfflineStorageDatabaseEnabled, false);
    s->setAttribute(QWebSettings::OfflineWebApplicationCacheEnabled, false);
    s->setAttribute(QWebSettings::LocalContentCanAccessRemoteUrls, false);
    s->setAttribute(QWebSettings::DnsPrefetchEnabled, false);
    s->setAttribute(QWebSettings::WebGLEnabled, false);
    // Only honoured process-wide.
    QWebSettings::globalSettings()->setAttribute(QWebSettings::DnsPrefetchEnabled, false);
}

bool VeskChatPage::acceptNavigationRequest(QWebFrame *frame, const QNetworkRequest &request, NavigationType type)
{
    // The browser sets DelegateAllLinks, so the base class reports the click through linkClicked
    // and returns false: the page itself never goes there.
    if (type == NavigationTypeLinkClicked)
        return QWebPage::acceptNavigationRequest(frame, request, type); // delegated: reported, not followed
    // Subframes are refused, and so is every type but Other and Reload (form posts, back/forward
    // and the like).
    if (frame != mainFrame() || (type != NavigationTypeOther && type != NavigationTypeReload))
        return false;
    const QUrl url = request.url();
    // Only a blank page or the page base may be loaded; pageBase is empty, so it falls under the
    // first test.
    return url.isEmpty() || url == QUrl(QStringLiteral("about:blank")) || url == VeskChatBrowser::pageBase();
}

QWebPage *VeskChatPage::createWindow(WebWindowType)
{
    // A null page means a request to open a new window opens nothing.
    return nullptr;
}

QObject *VeskChatPage::createPlugin(const QString &, const QUrl &, const QStringList &, const QStringList &)
{
    // No object is made for any plug-in element.
    return nullptr;
}

QString VeskChatPage::chooseFile(QWebFrame *, const QString &)
{
    // An empty name leaves any file input of the page without a file.
    return QString();
}

VeskChatBrowser::VeskChatBrowser(QWidget *parent, QTextEdit *input)
    : QWebView(parent)
    , m_input(input)
    , m_page(new VeskChatPage(this))
{
    // Process-wide: no page is kept in the back/forward cache.
    QWebSettings::setMaximumPagesInCache(0);
    setPage(m_page);
    // Every click now goes to linkClicked and from there to openClickedLink.
    m_page->setLinkDelegationPolicy(QWebPage::DelegateAllLinks);
    connect(m_page, &QWebPage::geometryChangeRequested, this, &VeskChatBrowser::geometryChangeRequested);

    // OpenLink is hidden because clicks already go through openClickedLink. The visible actions
    // are also connected below to this view's own slots, which act on m_contextPoint.
    m_page->action(QWebPage::OpenLink)->setVisible(false);
    m_page->action(QWebPage::CopyLinkToClipboard)->setVisible(true);
    m_page->action(QWebPage::Reload)->setVisible(false);
    m_page->action(QWebPage::Reload)->setEnabled(false);
    m_page->action(QWebPage::DownloadLinkToDisk)->setVisible(false);
    m_page->action(QWebPage::OpenImageInNewWindow)->setVisible(true);
    m_page->action(QWebPage::DownloadImageToDisk)->setVisible(true);
    m_page->action(QWebPage::OpenLinkInNewWindow)->setVisible(true);

    // After each load, pageLoaded jumps to the end of the conversation.
    connect(this, &QWebView::loadFinished, this, &VeskChatBrowser::pageLoaded);
    connect(this, &QWebView::linkClicked, this, &VeskChatBrowser::openClickedLink);
    connect(m_page->action(QWebPage::DownloadImageToDisk), &QAction::triggered, this,
            &VeskChatBrowser::downloadImageToDisk);
    connect(m_page->action(QWebPage::OpenImageInNewWindow), &QAction::triggered, this, &VeskChatBrowser::openImage);
    connect(m_page->action(QWebPage::CopyLinkToClipboard), &QAction::triggered, this, &VeskChatBrowser::copyLink);
    connect(m_page->action(QWebPage::OpenLinkInNewWindow), &QAction::triggered, this, &VeskChatBrowser::openLink);
    connect(m_page->action(QWebPage::Copy), &QAction::triggered, this, &VeskChatBrowser::copy);

    // With drops refused, a file or link dragged onto the view is not loaded into the page.
    setAcceptDrops(false);
}

VeskChatBrowser::~VeskChatBrowser()
{
    // The page goes down with the web view's base and still signals then; this part of
    // the object is gone by that time.
    disconnect(this, nullptr, this, nullptr);
    m_page->disconnect(this);
    // findChildren searches recursively, so every action the page owns is cut off from this
    // object.
    for (QAction *action : vesk_constRange(m_page->findChildren<QAction *>()))
        action->disconnect(this);
}

void VeskChatBrowser::setAutoScroll(bool on)
{
    m_autoScroll = on;
}

void VeskChatBrowser::showEnd()
{
    m_showEnd = true;
    // The flag is acted on in paintEvent, so a repaint is asked for here.
    update();
}

int VeskChatBrowser::refusedRequests() const
{
    // The counter lives on the page's network manager, which counts each refused request.
    return m_page->network->refused;
}

QUrl VeskChatBrowser::pageBase()
{
    // An empty address: acceptNavigationRequest takes empty URLs, so loads under this base pass.
    return QUrl();
}

void VeskChatBrowser::copy()
{
    QString text = selectedText();
    if (text.isEmpty())
        return;
    // Drops every match of a stamp line: day and month of one or two digits, a year of up to four,
    // a time with seconds, then the line break, which goes together with the stamp.
    static const QRegExp stamp(QStringLiteral("[0-9]{1,2}.[0-9]{1,2}.[0-9]{1,4} [0-9]{1,2}:[0-9]{1,2}:[0-9]{1,2}\n"));
    text.remove(stamp);
    // Only the system clipboard is set, not the X11 selection.
    QApplication::clipboard()->setText(text, QClipboard::Clipboard);
}

bool VeskChatBrowser::event(QEvent *e)
{
    if (e->type() != QEvent::KeyPress)
        return QWebView::event(e);
    auto *key = static_cast<QKeyEvent *>(e);
    if (key->matches(QKeySequence::Copy)) {
        // Consumed, so the engine cannot put the unstripped selection over ours.
        copy();
        return true;
    }
    // Only while an input still exists (the QPointer goes null when it is deleted) and does not
    // hold the focus.
    const bool redirect = m_input && !m_input->hasFocus();
    if (redirect && key->matches(QKeySequence::Paste)) {
        m_input->setFocus();
        // As plain text: the clipboard may hold markup that must stay visible as typed.
        QTextCursor cursor = m_input->textCursor();
        cursor.movePosition(QTextCursor::End);
        // The clipboard text is appended at the input's end, wherever its cursor was before.
        cursor.insertText(QApplication::clipboard()->text(QClipboard::Clipboard));
        m_input->setTextCursor(cursor);
        return QWebView::event(e);
    }
    // Keys with no text (arrows, page keys) stay with the view, so it can still scroll.
    if (redirect && !key->text().isEmpty()) {
        m_input->setFocus();
        // The same key, modifiers, text, repeat and count are sent to the input at once; returning
        // true keeps the view from handling them as well.
        QKeyEvent copy(key->type(), key->key(), key->modifiers(), key->text(), key->isAutoRepeat(), key->count());
        QCoreApplication::sendEvent(m_input.data(), &copy);
        return true;
    }
    return QWebView::event(e);
}

void VeskChatBrowser::paintEvent(QPaintEvent *e)
{
    QWebView::paintEvent(e);
    // While the user has a selection and no showEnd is pending, the view does not scroll away from
    // it.
    if (!m_showEnd && !selectedText().isEmpty())
        return;
    QWebFrame *frame = m_page->mainFrame();
    const int position = frame->scrollBarValue(Qt::Vertical);
    const int maximum = frame->scrollBarMaximum(Qt::Vertical);
    // The view follows the end when it grew while the user sat at the old bottom, or when a
    // request is pending. With an old maximum of 400, position 400 and a new maximum of 460, it
    // jumps to 460; at position 200 it stays put.
    if ((m_previousMaximum < maximum && position == m_previousMaximum) || m_autoScroll || m_showEnd) {
        m_showEnd = false;
        frame->setScrollBarValue(Qt::Vertical, maximum);
        m_autoScroll = false;
        // The repaint asked for here finds the maximum equal to the stored one and no flags set,
        // so it does not scroll again.
        update();
    }
    m_previousMaximum = maximum;
}

void VeskChatBrowser::pageLoaded(bool)
{
    QWebFrame *frame = m_page->mainFrame();
    // Each finished load shows the end.
    frame->setScrollBarValue(Qt::Vertical, frame->scrollBarMaximum(Qt::Vertical));
}

void VeskChatBrowser::openClickedLink(const QUrl &url)
{
    // Whole-text links only copy; they are never handed to the desktop.
    if (url.scheme() == QLatin1String(WholeTextScheme)) {
        copyWholeText(url);
        return;
    }
    // Any other link must pass vesk_chatLinkAllowed before the desktop may open it.
    if (vesk_chatLinkAllowed(url))
        QDesktopServices::openUrl(url);
}

QUrl VeskChatBrowser::keepWholeText(const QString &text, const QDateTime &shownAt)
{
    // Numbers start at 1 and only grow, so one number never names two texts.
    const int number = ++m_nextWholeText;
    m_wholeTexts.insert(number, text);
    // QMap keeps numbers in order, so begin() is the oldest. With 16 texts kept, inserting number
    // 17 drops number 1.
    while (m_wholeTexts.size() > MaxWholeTexts)
        m_wholeTexts.erase(m_wholeTexts.begin());
    // What finds the text in the archive again rides in the link: it lasts as long as the
    // message is on the page, and nothing here grows with the page.
    QUrlQuery query;
    // Without a valid time the link has no "at", and readBackWholeText then checks every entry of
    // the candidate conversations.
    if (shownAt.isValid())
        query.addQueryItem(QStringLiteral("at"), QString::number(shownAt.toMSecsSinceEpoch()));
    // The length lets the reader skip hashing entries of any other size.
    query.addQueryItem(QStringLiteral("length"), QString::number(text.size()));
    query.addQueryItem(QStringLiteral("digest"), textDigest(text));
    QUrl address;
    address.setScheme(QLatin1String(WholeTextScheme));
    // The path carries the number; copyWholeText reads it back with toInt.
    address.setPath(QString::number(number));
    address.setQuery(query);
    return address;
}

void VeskChatBrowser::forgetWholeTexts()
{
    // The counter is not reset, so old links cannot name texts kept later.
    m_wholeTexts.clear();
}

void VeskChatBrowser::setWholeTextSource(const WholeTextSource &source)
{
    m_wholeTextSource = source;
}

void VeskChatBrowser::copyWholeText(const QUrl &url)
{
    // A number not kept gives a null string. A path that does not parse gives 0, which is never
    // handed out.
    QString text = m_wholeTexts.value(url.path().toInt());
    // The archive is tried only when a source of conversations is set.
    if (text.isNull() && m_wholeTextSource)
        text = readBackWholeText(url);
    if (!text.isNull()) {
        QApplication::clipboard()->setText(text, QClipboard::Clipboard);
        return;
    }
    // The message tells the user whether the archive was searched.
    const QString why = m_wholeTextSource
        ? QCoreApplication::translate("translation",
                                      "This window no longer holds the whole text of this message, and the archive "
                                      "does not hold it either: the chat is not archived, or the message was removed "
                                      "from the archive.",
                                      "copying a shortened message whole")
        : QCoreApplication::translate("translation",
                                      "This window no longer holds the whole text of this message, and cannot read "
                                      "it back from the archive.",
                                      "copying a shortened message whole");
    // Nothing follows the box: the view may be gone when it returns.
    VeskMessageBox::information(VeskDisplayText::copyWholeLabel(), why, QMessageBox::Ok);
}

QString VeskChatBrowser::readBackWholeText(const QUrl &url) const
{
    VeskArchiveManager *archive = VeskArchiveManager::getInstance();
    const QUrlQuery query(url);
    bool lengthRead = false;
    const int length = query.queryItemValue(QStringLiteral("length")).toInt(&lengthRead);
    const QString digest = query.queryItemValue(QStringLiteral("digest"));
    // Without a parsed length or a digest there is nothing to match against, so the archive is not
    // read.
    if (!archive || !lengthRead || digest.isEmpty())
        return QString();
    bool timeRead = false;
    const qint64 at = query.queryItemValue(QStringLiteral("at")).toLongLong(&timeRead);
    const QList<int> candidates =
        m_wholeTextSource(timeRead ? QDateTime::fromMSecsSinceEpoch(at, Qt::UTC) : QDateTime());
    // Only the first three candidates are read, most likely first.
    for (const int id : vesk_constRange(candidates.mid(0, MaxConversationsRead))) {
        const VeskArchiveBackendConversation conversation = archive->getConversationWithMessages(id);
        for (const VeskArchiveBackendConversationEntry *entry : vesk_constRange(conversation.getEntries())) {
            if (timeRead) {
                QDateTime archived = entry->getTimestamp();
                // Archived times are taken as UTC so they compare with "at", which counts
                // milliseconds since the epoch.
                archived.setTimeSpec(Qt::UTC);
                // Entries more than 60 s from the shown time are skipped. With at = 1,000,000, an
                // entry at 1,059,000 is checked and one at 1,061,000 is not.
                if (!archived.isValid() || qAbs(archived.toMSecsSinceEpoch() - at) > ShownAndArchivedApartMs)
                    continue;
            }
            const QString message = entry->getMessage();
            // The size is compared before the costlier digest; the first entry that matches both
            // is returned.
            if (message.size() == length && textDigest(message) == digest)
                return message;
        }
    }
    return QString();
}

QMenu *VeskChatBrowser::createContextMenu(const QPoint &pos)
{
    // The point is kept for openImage, copyLink, openLink and downloadImageToDisk, and
    // contextMenuEvent places the menu there.
    m_contextPoint = pos;
    // The engine builds its menu for a point only from a context-menu event there.
    QContextMenuEvent event(QContextMenuEvent::Mouse, pos, mapToGlobal(pos));
    m_page->swallowContextMenuEvent(&event);
    // The actions that depend on the point (link, image) are shown or hidden for what lies under
    // pos.
    m_page->updatePositionDependentActions(pos);
    QMenu *menu = m_page->createStandardContextMenu();
    // With no engine menu, an empty one still carries "Select all".
    if (!menu)
        menu = new QMenu;
    // The engine may leave separators at the end; ours is the only one before "Select all".
    while (!menu->actions().isEmpty() && menu->actions().constLast()->isSeparator())
        menu->removeAction(menu->actions().constLast());
    bool anyVisible = false;
    for (QAction *action : vesk_constRange(menu->actions()))
        anyVisible = anyVisible || (action->isVisible() && !action->isSeparator());
    if (anyVisible)
        menu->addSeparator();
    QAction *selectAll = menu->addAction(QCoreApplication::translate("translation", "Select all"));
    // The new entry forwards to the page's own SelectAll action.
    connect(selectAll, &QAction::triggered, m_page->action(QWebPage::SelectAll), &QAction::trigger);
    return menu;
}

void VeskChatBrowser::contextMenuEvent(QContextMenuEvent *e)
{
    QMenu *menu = createContextMenu(e->pos());
    // exec blocks until the menu closes; the menu is deleted after it because this caller owns it.
    menu->exec(mapToGlobal(m_contextPoint));
    delete menu;
}

QUrl VeskChatBrowser::imageUrlAt(const QPoint &pos) const
{
    // The hit test is run in the current frame; it gives an empty URL when no image is under pos.
    return m_page->currentFrame()->hitTestContent(pos).imageUrl();
}

void VeskChatBrowser::openLocalImage(const QUrl &url)
{
    // Only a picture already on this machine: nothing the page names is fetched or run.
    if (!url.isLocalFile())
        return;
    const QString path = url.toLocalFile();
    // The path must be a regular file that QImageReader can read as an image.
    if (!QFileInfo(path).isFile() || !QImageReader(path).canRead())
        return;
    QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

void VeskChatBrowser::openImage()
{
    openLocalImage(imageUrlAt(m_contextPoint));
}

void VeskChatBrowser::copyLink()
{
    QString link = m_page->currentFrame()->hitTestContent(m_contextPoint).linkUrl().toString();
    if (link.contains(QLatin1String("mailto:")))
        link.remove(QStringLiteral("mailto:"));
    QClipboard *clipboard = QApplication::clipboard();
    clipboard->clear(QClipboard::Clipboard);
    clipboard->setText(link, QClipboard::Clipboard);
}

void VeskChatBrowser::openLink()
{
    openClickedLink(m_page->currentFrame()->hitTestContent(m_contextPoint).linkUrl());
}

void VeskChatBrowser::downloadImageToDisk()
{
    const QUrl url = imageUrlAt(m_contextPoint);
    if (url.isEmpty())
        return;
    QString source;
    // A qrc image is read as a ":" resource path and a local file by its path. Any other image
    // leaves source empty.
    if (url.scheme() == QLatin1String("qrc"))
        source = QLatin1Char(':') + url.path();
    else if (url.isLocalFile())
        source = url.toLocalFile();
    const QString name = QFileInfo(source.isEmpty() ? url.path() : source).fileName();
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    // Proposes the pictures folder plus the name when that folder exists or the source is a
    // resource or unknown; otherwise the source path itself. For "qrc:/img/a.png" the proposal is
    // "<pictures>/a.png".
    const QString proposal = QDir(pictures).exists() || source.isEmpty() || source.startsWith(QLatin1Char(':'))
        ? pictures + QLatin1Char('/') + name
        : source;
    const QStringList chosen =
        VeskModalRunner::runFileDialog(nullptr, QFileDialog::AnyFile, QFileDialog::AcceptSave,
                                       QCoreApplication::translate("translation", "Save image"), proposal);
    // A cancelled dialog or an empty choice ends quietly.
    if (chosen.isEmpty() || chosen.first().isEmpty())
        return;
    // Written beside the target and put in place only when complete: a failed copy
    // leaves the old file as it was.
    bool saved = false;
    QFile in(source);
    // With an empty source nothing is read, so a remote image ends in the error box.
    if (!source.isEmpty() && in.open(QIODevice::ReadOnly)) {
        QSaveFile out(chosen.first());
        if (out.open(QIODevice::WriteOnly)) {
            const QByteArray data = in.readAll();
            // A read error, a short write or a failed commit all count as not saved.
            saved = in.error() == QFile::NoError && out.write(data) == data.size() && out.commit();
        }
    }
    if (!saved)
        VeskMessageBox::critical(QCoreApplication::translate("translation", "error", "nc"),
                                 QCoreApplication::translate("translation", "Can't save file", "nc"), QMessageBox::Ok);
}

void VeskChatBrowser::mouseDoubleClickEvent(QMouseEvent *e)
{
    const QUrl url = imageUrlAt(e->pos());
    // A double click on an image opens only a local picture; anywhere else the view's own handling
    // runs (word selection).
    if (!url.isEmpty()) {
        openLocalImage(url);
        return;
    }
    QWebView::mouseDoubleClickEvent(e);
}

// Requests from the page to move or resize its window are dropped.
void VeskChatBrowser::geometryChangeRequested(const QRect &) { }
