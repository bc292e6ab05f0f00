/*
 * Builds and shows a notification pop-up. The constructor single-lines the title and render()
 * bounds the text. render() then loads the current theme, lays out title and text with
 * QTextDocument, and paints one page image (stretched background, icon, texts, close button); that
 * page sets the widget's size and mask. placeWidget() puts the pop-up by the tray or at a
 * configured position, stacked against a previous one, and slides it when it is already visible.
 * mergeFrom() adds pages, each with its own action, arguments and hint key, and paintEvent() shows
 * the current page with a counter and arrows. Single-shot timers feed timeout(), and finish()
 * emits remove once before the pop-up is closed or deleted.
 */
#include "vesknotifywidget.h"

#include "vesknotifytext_p.h"
#include "vesknotifytheme.h"

#include "veskboundedpicture.h"
#include "veskdisplaytext.h"
#include "veskfield.h"
#include "veskformat.h"
#include "vesksettingsmanager.h"
#include "vesktrayicon.h"

#include <QBitmap>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QScreen>
#include <QTextDocument>
#include <QTextOption>
#include <QTimeLine>
#include <QTimer>

#include <algorithm>

namespace {

// Bounds of what a theme can make a pop-up allocate.
constexpr int MaxSide = 4096;
// However long a theme lets texts be, a pop-up shows no more than this.
constexpr int MaxShownLength = 1000;

// Finds a marker in raw text, "image>path<image"; the capture cannot hold ">".
const QRegularExpression &markerPattern()
{
    static const QRegularExpression pattern(QStringLiteral("image>([^>]*)<image"));
    return pattern;
}

const QRegularExpression &escapedMarkerPattern()
{
    // Lazy: escaped text has no ">" to stop at, and two markers must stay two.
    static const QRegularExpression pattern(QStringLiteral("image&gt;([^>]*?)&lt;image"));
    return pattern;
}

// Texts come from peers: every character shows as itself, none is markup or an entity.
QString escapeText(const QString &text)
{
    return text.toHtmlEscaped();
}

// Reverses toHtmlEscaped() for these four entities; "&amp;" goes last so "&amp;lt;" becomes "&lt;"
// rather than "<".
QString unescapeText(QString html)
{
    html.replace(QLatin1String("&quot;"), QLatin1String("\""));
    html.replace(QLatin1String("&lt;"), QLatin1String("<"));
    html.replace(QLatin1String("&gt;"), QLatin1String(">"));
    html.replace(QLatin1String("&amp;"), QLatin1String("&"));
    return html;
}

QRect screenArea()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    // Without a primary screen an 800 by 600 area is used.
    return screen ? screen->availableGeometry() : QRect(0, 0, 800, 600);
}

// The picture a marker may show: a built-in one or a file inside the data root, by a path
// that cannot leave the attribute it goes into; null for any other.
QString markerSource(const QString &path)
{
    if (path.contains(QLatin1Char('\'')) || path.contains(QLatin1Char('"')))
        return QString();
    // Resource paths pass as they are; "qrc/x.png" becomes ":/x.png".
    if (path.startsWith(QLatin1String(":/")))
        return path;
    if (path.startsWith(QLatin1String("qrc/")))
        return QStringLiteral(":/") + path.mid(4);
    // canonicalFilePath() is empty for a file that does not exist, so such paths are refused; the
    // "/" after the root keeps "/data2/x" out when the root is "/data".
    const QString root = QFileInfo(VeskSettingsManager::getInstance()->getVeskDataDir()).canonicalFilePath();
    const QString file = QFileInfo(path).canonicalFilePath();
    // Quotes are checked again on the resolved path, since it may differ from the one given.
    if (root.isEmpty() || file.isEmpty() || !file.startsWith(root + QLatin1Char('/'))
        || file.contains(QLatin1Char('\'')) || file.contains(QLatin1Char('"'))
        || !VeskBoundedPicture::isWithinBound(file))
        return QString();
    return file;
}

// Replaces each marker in already escaped text with an img element when markerSource() allows its
// path. The capture is unescaped first because the path was escaped with the rest of the text. A
// refused marker stays as the escaped text it was, and an allowed source is escaped again before
// going into the single-quoted attribute.
QString showMarkers(const QString &html)
{
    QString result;
    int last = 0;
    QRegularExpressionMatchIterator it = escapedMarkerPattern().globalMatch(html);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        result += html.midRef(last, match.capturedStart() - last);
        const QString source = markerSource(unescapeText(match.captured(1)));
        result += source.isEmpty() ? match.captured(0) : QStringLiteral("<img src='%1'>").arg(escapeText(source));
        last = match.capturedEnd();
    }
    result += html.midRef(last);
    return result;
}

// The laid-out size, truncated to whole pixels.
QSize laidOut(const QString &html, int width)
{
    QTextDocument document;
    VeskNotifyWidget::layOut(document, html, width);
    const QSizeF size = document.size();
    return QSize(int(size.width()), int(size.height()));
}

// The box's height clips what is drawn; the document is laid out afresh at the box's width.
void drawDocument(QPainter &painter, const QString &html, const QRect &box)
{
    QTextDocument document;
    VeskNotifyWidget::layOut(document, html, box.width());
    painter.save();
    painter.translate(box.topLeft());
    document.drawContents(&painter, QRectF(0, 0, box.width(), box.height()));
    painter.restore();
}

VeskField spinSetting(const char *id, int maximum, int minimum, int value)
{
    return VeskSettingsManager::getInstance()->readGlobalSetting(
        VeskField::spinBox(QString(), QLatin1String(id), maximum, minimum, value));
}

bool checkSetting(const char *id, bool value)
{
    return VeskSettingsManager::getInstance()
        ->readGlobalSetting(VeskField::checkBox(QString(), QLatin1String(id), value))
        .isChecked();
}

} // namespace

// A line longer than 256 characters keeps what leftWhole() gives for 255 and gets an ellipsis
// appended.
QString vesk_notifySingleLine(const QString &text)
{
    constexpr int MaxLength = 256;
    const QString line = singleLineText(text);
    return line.size() > MaxLength ? leftWhole(line, MaxLength - 1) + QChar(0x2026) : line;
}

// render() must run before placeWidget(), which needs the width and height render() sets.
VeskNotifyWidget::VeskNotifyWidget(const QString &eventId, const QString &hintKey, const QString &title,
                                   const QString &text, const QString &icon, const QString &extra,
                                   const VeskPluginAction &action, const QList<VeskArg> &args, bool sticky, bool group,
                                   VeskNotifyWidget *previous, const QRect &tray)
    : QWidget(nullptr)
    , m_eventId(eventId)
    , m_title(vesk_notifySingleLine(title))
    , m_text(text)
    , m_sticky(sticky)
    , m_group(group)
    , m_hintKeys({hintKey})
    , m_tray(tray)
{
    // The close() in timeout() then also deletes the pop-up.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags(windowFlags() | Qt::ToolTip | Qt::FramelessWindowHint);
    // Entry 0 of the actions and arguments pairs with the page render() appends and with the hint
    // key.
    m_actions.append(action);
    m_args.append(args);
    render(icon, extra);
    placeWidget(previous);
}

VeskNotifyWidget::~VeskNotifyWidget() = default;

void VeskNotifyWidget::render(const QString &iconPath, const QString &extra)
{
    const QString themeDir = VeskSettingsManager::getInstance()->getCurrentNotifyThemeDir();
    // The theme is read again for each pop-up, so a theme change applies to the next one.
    const VeskNotifyTheme theme = VeskNotifyTheme::load(themeDir);

    if (!iconPath.isEmpty())
        m_iconImage = VeskBoundedPicture::read(iconPath);
    // A negative theme dimension takes the icon picture's own on that axis: a theme width of 48,
    // no height and a 32 by 32 icon give a 48 by 32 box.
    const QSize iconBox(theme.iconSize.width() >= 0 ? theme.iconSize.width() : m_iconImage.width(),
                        theme.iconSize.height() >= 0 ? theme.iconSize.height() : m_iconImage.height());
    m_trayOffset = theme.trayOffset;

    // Markers do not count; a text that is too long is cut before its first marker, or at
    // the maximum where that comes first: a message may be megabytes long, and laying out
    // what is kept costs with its length. No theme makes a pop-up show more than
    // MaxShownLength, nor markers make it hold more than a chat view would.
    const int maxLength = qBound(0, theme.maxLength, MaxShownLength);
    // Length without markers: "hi image>a.png<image" counts as 3.
    const int visible = QString(m_text).remove(markerPattern()).size();
    if (visible > maxLength || VeskDisplayText::isShortened(m_text)) {
        const QRegularExpressionMatch marker = markerPattern().match(m_text);
        // With a limit of 200, a 500-character text whose marker starts at 120 is cut to 120
        // characters and kept; with the marker at 300 it becomes the bounded 200 plus "..."
        // instead.
        if (marker.hasMatch() && marker.capturedStart() <= maxLength)
            m_text = m_text.left(marker.capturedStart());
        if (m_text.size() > maxLength)
            m_text = VeskDisplayText::bounded(m_text, maxLength) + QStringLiteral("...");
    }
    // Escaping comes first so peer text cannot be markup; only the marker replacement adds
    // elements.
    m_title = showMarkers(escapeText(m_title));
    m_text = showMarkers(escapeText(m_text));

    if (m_eventId == QLatin1String("email_notify") && !theme.plainEmail) {
        m_title = QStringLiteral("<span style='font-weight: normal'>%1</span>").arg(m_title);
        const int lineBreak = m_text.indexOf(QLatin1Char('\n'));
        // The first line becomes bold and the rest follows a break: "Subject\nBody" gives
        // "<strong>Subject</strong><br />Body"; with no line break the whole text is bold.
        m_text = QStringLiteral("<strong>%1</strong><br />%2")
                     .arg(m_text.left(lineBreak < 0 ? m_text.size() : lineBreak),
                          lineBreak < 0 ? QString() : m_text.mid(lineBreak + 1));
    }
    m_title = QStringLiteral("<span style='%1'>%2</span>").arg(theme.titleStyle, m_title);
    m_text = QStringLiteral("<span style='%1'>%2</span>").arg(theme.textStyle, m_text);

    // Seconds, 1 to 9999 with 5 by default, turned into milliseconds: 5 gives 5000.
    m_showTime = spinSetting("tooltip_show_time", 9999, 1, 5).getIntValue() * 1000;
    m_counterPosition = theme.counterPosition;
    m_counterStyle = theme.counterStyle;
    // A sticky pop-up gets no timer here, so it stays until a click.
    if (!m_sticky)
        startShowTimer();
    setWindowOpacity(theme.alpha);

    // Theme file names are relative to the theme folder; an empty name gives a null picture, so
    // the matching rect below has no size and catches no clicks.
    const auto themeImage = [&](const QString &file) { return file.isEmpty() ? QImage() : QImage(themeDir + file); };
    const QImage background = themeImage(theme.background);
    const QImage closeImage = themeImage(theme.closeIcon);
    m_nextImage = themeImage(theme.nextIcon);
    m_prevImage = themeImage(theme.prevIcon);

    m_iconRect = QRect(theme.iconPosition, iconBox);
    // The group picture is read within the icon box and scaled like the icon, keeping its aspect
    // ratio: 64 by 32 into 32 by 32 gives 32 by 16.
    if (!extra.isEmpty())
        m_groupImage =
            VeskBoundedPicture::read(extra, iconBox).scaled(iconBox, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    if (!m_iconImage.isNull())
        m_iconImage = m_iconImage.scaled(iconBox, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    m_closeRect = QRect(theme.closePosition, closeImage.size());
    m_nextRect = QRect(theme.nextPosition, m_nextImage.size());
    m_prevRect = QRect(theme.prevPosition, m_prevImage.size());

    // The nine parts of the background; the cut never reaches past the picture.
    const int bw = background.width();
    const int bh = background.height();
    const int left = qBound(0, theme.cutLeft, bw);
    // A background 100 wide with cuts of 70 left and 50 right keeps 70 left and 30 right, leaving
    // a middle 0 wide.
    const int right = qBound(0, theme.cutRight, bw - left);
    const int top = qBound(0, theme.cutTop, bh);
    const int bottom = qBound(0, theme.cutBottom, bh - top);

    // No box reaches past the screen, whatever the theme says.
    const QRect screen = screenArea();
    // Each width lies between 1 and the room from the box's x to the screen width: x 1900 with
    // width 250 on a screen 1920 wide gets 20.
    const auto boxWidth = [&](const QRect &box) { return qBound(1, box.width(), qMax(1, screen.width() - box.x())); };
    const int titleWidth = boxWidth(theme.titleRect);
    const int textWidth = boxWidth(theme.textRect);
    // Only each theme box's position and bounded width are used; the height comes from the
    // laid-out text.
    m_titleBox = QRect(theme.titleRect.topLeft(), laidOut(m_title, titleWidth));
    m_textBox = QRect(theme.textRect.topLeft(), laidOut(m_text, textWidth));
    // A block that reaches into the other moves down below it.
    QRect &upper = theme.titleRect.top() < theme.textRect.top() ? m_titleBox : m_textBox;
    QRect &lower = &upper == &m_titleBox ? m_textBox : m_titleBox;
    // A title box from 3 to 42 and a text box starting at 30 move the text to start at 43.
    if (upper.intersects(lower))
        lower.moveTop(upper.bottom() + 1);

    int height = qMax(m_titleBox.bottom(), m_textBox.bottom()) + 1;
    // The height covers both blocks, the background, the close button and the icon, plus 5; the
    // width takes the same extents without the margin.
    height = std::max({height, bh, m_closeRect.bottom(), m_iconRect.bottom()}) + 5;
    int width = qMax(m_titleBox.right(), m_textBox.right()) + 1;
    width = std::max({width, bw, m_closeRect.right(), m_iconRect.right()});
    // Bounded by the screen and by MaxSide, so no theme makes the page larger than 4096 on a side.
    m_width = qBound(1, width, qMin(MaxSide, qMax(1, screen.width())));
    m_height = qBound(1, height, qMin(MaxSide, qMax(1, screen.height())));

    QImage page(m_width, m_height, QImage::Format_ARGB32_Premultiplied);
    page.fill(Qt::transparent);
    QPainter painter(&page);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const int w = m_width;
    const int h = m_height;
    const int middleW = bw - left - right;
    const int middleH = bh - top - bottom;
    // Corners are copied at their own size, and edges and middle stretch to fill what the corners
    // leave. With no background every source rect is empty and nothing is drawn.
    painter.drawImage(QPoint(0, 0), background, QRect(0, 0, left, top));
    painter.drawImage(QPoint(0, h - bottom), background, QRect(0, bh - bottom, left, bottom));
    painter.drawImage(QPoint(w - right, 0), background, QRect(bw - right, 0, right, top));
    painter.drawImage(QPoint(w - right, h - bottom), background, QRect(bw - right, bh - bottom, right, bottom));
    painter.drawImage(QRect(0, top, left, h - top - bottom), background, QRect(0, top, left, middleH));
    painter.drawImage(QRect(w - right, top, right, h - top - bottom), background,
                      QRect(bw - right, top, right, middleH));
    painter.drawImage(QRect(left, top, w - left - right, h - top - bottom), background,
                      QRect(left, top, middleW, middleH));
    painter.drawImage(QRect(left, h - bottom, w - left - right, bottom), background,
                      QRect(left, bh - bottom, middleW, bottom));
    painter.drawImage(QRect(left, 0, w - left - right, top), background, QRect(left, 0, middleW, top));
    // A group pop-up with a group picture leaves the icon off the page; paintEvent() draws the
    // icon or the group picture depending on the page count.
    if (!(m_group && !m_groupImage.isNull()) && !m_iconImage.isNull())
        painter.drawImage(m_iconRect.topLeft(), m_iconImage);
    drawDocument(painter, m_title, m_titleBox);
    drawDocument(painter, m_text, m_textBox);
    painter.drawImage(m_closeRect, closeImage);
    painter.end();

    resize(m_width, m_height);
    // The mask, taken from this first page's alpha, limits where the window shows and takes
    // clicks; pages added by mergeFrom() are drawn inside it.
    setMask(QBitmap::fromImage(page.createAlphaMask(Qt::ThresholdAlphaDither | Qt::MonoOnly)));
    m_pages.append(page);
}

// A run too long for a line (a link, a row of non-breaking spaces) breaks where it must, so
// nothing reaches past the width.
void VeskNotifyWidget::layOut(QTextDocument &document, const QString &html, int width)
{
    QTextOption option = document.defaultTextOption();
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    document.setDefaultTextOption(option);
    document.setHtml(html);
    document.setTextWidth(width);
}

void VeskNotifyWidget::startShowTimer()
{
    // Each timer is one-shot and a child of the pop-up, so it is deleted along with it; every
    // firing calls timeout(), which counts it.
    auto *timer = new QTimer(this);
    timer->setSingleShot(true);
    connect(timer, &QTimer::timeout, this, &VeskNotifyWidget::timeout);
    timer->start(m_showTime);
    m_timers.append(timer);
}

// Places the pop-up beside the tray icon or at the configured position, stacked against a previous
// pop-up with the gap setting between them.
void VeskNotifyWidget::placeWidget(VeskNotifyWidget *previous)
{
    const int gap = spinSetting("tooltip_gap", 9999, 0, 4).getIntValue();
    const bool configured = checkSetting("tooltip_position", false);
    const QRect available = screenArea();
    int x;
    int y;
    // Tray mode applies when no position is configured, a tray exists and its rect is known. A
    // tray in the top half stacks pop-ups downward below it, otherwise upward above it: with a
    // screen 1080 high and the tray top at 1050, the first pop-up's y is 1050 minus its height and
    // the gap.
    if (!configured && VeskTrayIcon::isSystemTrayAvailable() && !m_tray.isNull()) {
        x = m_tray.left();
        if (m_tray.top() < available.height() / 2)
            y = previous ? previous->y() + previous->m_height + gap : m_tray.bottom() + 1;
        else
            y = previous ? previous->y() - previous->m_height - gap : m_tray.top() - m_height - gap;
        // A pop-up that would pass the right edge is aligned to the tray's right side instead.
        if (x + m_width > available.width())
            x = m_tray.right() - m_width + 1;
        x -= m_trayOffset;
    } else {
        x = spinSetting("tooltip_x_position", 9999, -9999, -10).getIntValue();
        y = spinSetting("tooltip_y_position", 9999, -9999, 10).getIntValue();
        // A negative x counts from the right edge: -10 with a screen 1920 wide and a pop-up 300
        // wide gives 1610.
        if (x < 0)
            x = available.width() - m_width + x;
        // A positive y is the first pop-up's top, and later ones stack downward; zero or negative
        // counts from the bottom, and later ones stack upward.
        if (y >= 1) {
            if (previous)
                y = previous->y() + previous->m_height + gap;
        } else {
            y = previous ? previous->y() - previous->m_height - gap : available.height() - m_height + y;
        }
    }
    // Sideways it never leaves the screen (a tray icon at its edge, a position beyond it).
    x = qMax(available.left(), qMin(x, available.left() + available.width() - m_width));

    // A hidden pop-up moves at once; a visible one slides vertically from its current y over 300
    // ms, after any earlier slide is stopped and deleted.
    if (!isVisible()) {
        move(x, y);
        return;
    }
    if (m_slide)
        m_slide->stop();
    delete m_slide;
    m_slide = new QTimeLine(300, this);
    m_slide->setFrameRange(this->y(), y);
    connect(m_slide, &QTimeLine::frameChanged, this, &VeskNotifyWidget::animateWindow);
    m_slide->start();
}

void VeskNotifyWidget::animateWindow(int y)
{
    move(x(), y);
}

// Takes the first page, action, arguments and hint key of another pop-up, then deletes it; its
// timers and slide are its children and go with it. Past MaxPages the oldest page goes and its
// hint key is returned. A new show timer starts and the newest page is shown.
QStringList VeskNotifyWidget::mergeFrom(VeskNotifyWidget *other)
{
    m_pages.append(other->m_pages.value(0));
    m_actions.append(other->m_actions.value(0));
    m_args.append(other->m_args.value(0));
    m_hintKeys.append(other->m_hintKeys.value(0));
    delete other;
    QStringList dropped;
    if (m_pages.size() > MaxPages) {
        m_pages.removeFirst();
        m_actions.removeFirst();
        m_args.removeFirst();
        dropped << m_hintKeys.takeFirst();
        // Only the newest page's show time counts: its timer alone stands for all of them,
        // so the pop-up still closes one show time after it (never, when sticky).
        qDeleteAll(m_timers);
        m_timers.clear();
        // With N pages left, the one new timer sees an expiry count of N and closes the pop-up;
        // sticky starts at N-1, so that timeout does not match and the pop-up stays.
        m_expiries = m_sticky ? m_pages.size() - 1 : m_pages.size();
    }
    startShowTimer();
    m_currentPage = m_pages.size() - 1;
    update();
    return dropped;
}

void VeskNotifyWidget::timeout()
{
    // Closes only on the timeout whose count, taken before it is raised, equals the page count at
    // that moment.
    const int expiry = m_expiries++;
    if (expiry == m_pages.size() && finish())
        close();
}

bool VeskNotifyWidget::finish()
{
    // Runs once: a later click or timeout does nothing, and remove is emitted only once, with the
    // first remaining hint key.
    if (m_finished)
        return false;
    m_finished = true;
    // Stopping the timers and the slide keeps them from acting on a pop-up that is going away.
    for (QTimer *timer : qAsConst(m_timers))
        timer->stop();
    if (m_slide)
        m_slide->stop();
    emit remove(m_hintKeys.first());
    return true;
}

void VeskNotifyWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // A page index out of range draws a null image.
    painter.drawImage(QPoint(0, 0), m_pages.value(m_currentPage));
    if (!m_group)
        return;
    // A group of one page shows the icon; with more pages, the counter, arrows and group picture
    // are drawn over the page.
    if (m_pages.size() == 1) {
        if (!m_iconImage.isNull())
            painter.drawImage(m_iconRect.topLeft(), m_iconImage);
        return;
    }
    QTextDocument counter;
    counter.setHtml(
        QStringLiteral("<span style='%1'>%2/%3</span>").arg(m_counterStyle).arg(m_currentPage + 1).arg(m_pages.size()));
    painter.save();
    painter.translate(m_counterPosition);
    counter.drawContents(&painter);
    painter.restore();
    painter.drawImage(m_nextRect, m_nextImage);
    painter.drawImage(m_prevRect, m_prevImage);
    if (!m_groupImage.isNull())
        painter.drawImage(m_iconRect.topLeft(), m_groupImage);
}

void VeskNotifyWidget::mousePressEvent(QMouseEvent *event)
{
    const QPoint at = event->pos();
    if (m_group && m_prevRect.contains(at)) {
        // The arrows wrap around: previous from the first page goes to the last, and next from the
        // last goes to the first.
        m_currentPage = m_currentPage == 0 ? m_pages.size() - 1 : m_currentPage - 1;
        update();
        return;
    }
    if (m_group && m_nextRect.contains(at)) {
        m_currentPage = m_currentPage + 1 >= m_pages.size() ? 0 : m_currentPage + 1;
        update();
        return;
    }
    // The close button or a middle click finishes without running the action.
    if (m_closeRect.contains(at) || event->button() == Qt::MiddleButton) {
        if (finish())
            deleteLater();
        return;
    }
    // The action may delete this pop-up.
    const QPointer<VeskNotifyWidget> alive(this);
    QList<VeskArg> args = m_args.value(m_currentPage);
    VeskPluginAction action = m_actions.value(m_currentPage);
    action(args);
    // A group with two or more pages stays open after its action; a single page, or a pop-up
    // without the group flag, finishes and is deleted later.
    if (!alive || (m_group && m_pages.size() >= 2))
        return;
    if (finish())
        deleteLater();
}
