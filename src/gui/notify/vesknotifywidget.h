#pragma once

#include "vesk_gui_notification_export.h"

#include "veskarg.h"
#include "veskpluginaction.h"

#include <QImage>
#include <QList>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QWidget>

class QTextDocument;
class QTimeLine;
class QTimer;

// One pop-up hint: a frameless tool-tip window drawn from the current notification theme,
// with the notification's title, text and icon. It closes by itself one show time after
// its last page arrived (unless sticky), on its close icon or the middle button, or after
// a click ran its action; it emits remove() first, whichever way it closes. In group mode
// it takes later notifications of its event as further pages.
//
// Title and text are shown as text: markup and entities are escaped; an image marker becomes
// a picture only for a built-in picture or a file inside the data root. The pop-up stays
// within the screen's width: long runs break where they must, and long texts are cut.
class VESK_GUI_NOTIFICATION_EXPORT VeskNotifyWidget : public QWidget
{
    Q_OBJECT

public:
    // Made hidden: the caller shows it.
    VeskNotifyWidget(const QString &eventId, const QString &hintKey, const QString &title, const QString &text,
                     const QString &icon, const QString &extra, const VeskPluginAction &action,
                     const QList<VeskArg> &args, bool sticky, bool group, VeskNotifyWidget *previous,
                     const QRect &tray);
    ~VeskNotifyWidget() override;

    // Stacks the pop-up after `previous` (or first, when null), sliding it when shown.
    void placeWidget(VeskNotifyWidget *previous);
    // Pages a grouped pop-up keeps; beyond, the oldest go.
    static constexpr int MaxPages = 20;

    // Takes over the first page of a pop-up never shown, and deletes it. Answers the hint
    // keys of the pages that went to make room.
    QStringList mergeFrom(VeskNotifyWidget *other);

    QString eventId() const { return m_eventId; }
    // The keys of all pages; the first is the key remove() carries.
    QStringList hintKeys() const { return m_hintKeys; }
    int pageCount() const { return m_pages.size(); }
    int currentPage() const { return m_currentPage; }
    QImage page(int index) const { return m_pages.value(index); }
    // The formatted title and text, and the boxes they were drawn in.
    QString titleHtml() const { return m_title; }
    QString textHtml() const { return m_text; }
    QRect titleBox() const { return m_titleBox; }
    QRect textBox() const { return m_textBox; }
    QRect closeRect() const { return m_closeRect; }
    QRect nextRect() const { return m_nextRect; }
    QRect prevRect() const { return m_prevRect; }
    QRect iconRect() const { return m_iconRect; }

    // The HTML text laid out at the width as the pop-up draws its title and text: lines break
    // between words, and inside a word only where it is wider than the width alone.
    static void layOut(QTextDocument &document, const QString &html, int width);

signals:
    void remove(QString hintKey);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private slots:
    void timeout();
    void animateWindow(int y);

private:
    void render(const QString &icon, const QString &extra);
    void startShowTimer();
    // Emits remove() once and stops the timers and the slide.
    bool finish();

    int m_showTime = 5000;
    QString m_eventId;
    int m_currentPage = 0;
    QString m_title;
    QString m_text;
    QList<VeskPluginAction> m_actions;
    QList<QList<VeskArg>> m_args;
    bool m_sticky = false;
    bool m_group = false;
    QRect m_closeRect;
    QRect m_nextRect;
    QRect m_prevRect;
    QRect m_iconRect;
    QImage m_nextImage;
    QImage m_prevImage;
    QImage m_iconImage;
    QImage m_groupImage;
    QList<QImage> m_pages;
    QStringList m_hintKeys;
    int m_expiries = 1;
    QRect m_tray;
    int m_width = 0;
    int m_height = 0;
    int m_trayOffset = 0;
    QPoint m_counterPosition;
    QString m_counterStyle;
    QRect m_titleBox;
    QRect m_textBox;
    QList<QTimer *> m_timers;
    QPointer<QTimeLine> m_slide;
    bool m_finished = false;
};
