#pragma once

#include "vesk_gui_chat_window_export.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QWebView>

#include <functional>

class QMenu;
#include <QTextEdit>
class VeskChatPage;

// The conversation view: a web view bound to its window's text input. Nothing runs in its
// page (no script, plug-ins or storage) and nothing is fetched from the network: only
// resources, data and local files load. Links open outside, and only the safe kinds;
// copying drops the date-time stamps; typing while the view has the focus goes to the
// input; the view follows the end of the conversation as it grows.
class VESK_GUI_CHAT_WINDOW_EXPORT VeskChatBrowser : public QWebView
{
    Q_OBJECT

public:
    VeskChatBrowser(QWidget *parent, QTextEdit *input);
    ~VeskChatBrowser() override;

    // When on, the next repaint scrolls to the end; off cancels a pending request.
    void setAutoScroll(bool on);
    // Scrolls to the end at the next repaint, which it asks for, even while text is selected
    // (a word found, say): the line the user just wrote is to be seen.
    void showEnd();

    // Requests that the page asked for and did not get (remote addresses and the like).
    int refusedRequests() const;
    // The base address the renderer loads its pages under.
    static QUrl pageBase();

    // The menu for a right click at `pos` (view coordinates): the page's own entries, then
    // "Select all". The caller owns it.
    QMenu *createContextMenu(const QPoint &pos);

    // Keeps the whole text of a message the page shows shortened, shown with the time given;
    // a click on a link to the address returned copies it to the clipboard. Only the newest
    // few are kept: the text of an older one is read back from the archive, from the
    // conversations the source names, or the user is told why it cannot be.
    QUrl keepWholeText(const QString &text, const QDateTime &shownAt);
    // Lets go of every kept text: the page no longer shows their messages.
    void forgetWholeTexts();
    // The archived conversations that may hold a message shown at a time (null when not
    // known), most likely first.
    using WholeTextSource = std::function<QList<int>(const QDateTime &shownAt)>;
    void setWholeTextSource(const WholeTextSource &source);

protected:
    bool event(QEvent *e) override;
    void mouseDoubleClickEvent(QMouseEvent *e) override;
    void paintEvent(QPaintEvent *e) override;
    void contextMenuEvent(QContextMenuEvent *e) override;

protected slots:
    void pageLoaded(bool ok);
    void openClickedLink(const QUrl &url);
    void downloadImageToDisk();
    void openImage();
    void copyLink();
    void openLink();
    void geometryChangeRequested(const QRect &geometry);
    void copy();

private:
    QUrl imageUrlAt(const QPoint &pos) const;
    void openLocalImage(const QUrl &url);
    void copyWholeText(const QUrl &url);
    // The whole text a link names, from the archive; null when it is not found there.
    QString readBackWholeText(const QUrl &url) const;

    QPointer<QTextEdit> m_input;
    VeskChatPage *m_page;
    QPoint m_contextPoint;
    bool m_autoScroll = false;
    bool m_showEnd = false;
    int m_previousMaximum = 0;
    // Whole texts of shortened messages by the number in their link's address.
    QMap<int, QString> m_wholeTexts;
    int m_nextWholeText = 0;
    WholeTextSource m_wholeTextSource;
};
