#include "veskguiutils.h"

#include "veskconstrange.h"
#include "veskdesktopprobe.h"
#include "veskfield.h"
#include "veskformat.h"
#include "veskframewatch.h"
#include "vesksettingsmanager.h"
#include "vesksettingsmanager_p.h"
#include "veskurlhandler.h"
#include "veskx11desktopprobe.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFile>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLayout>
#include <QMargins>
#include <QPalette>
#include <QScreen>
#include <QScrollArea>
#include <QSplitter>
#include <QStyle>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <climits>
#include <memory>

QList<VeskUrlHandler *> VeskGuiUtils::urlHandlers;

namespace {
VeskGuiUtils::AlertFunction alertFunction = nullptr;
}

void VeskGuiUtils::alert(QWidget *widget, int msec)
{
    if (alertFunction)
        alertFunction(widget, msec);
    else
        QApplication::alert(widget, msec);
}

VeskGuiUtils::AlertFunction VeskGuiUtils::setAlertFunction(AlertFunction function)
{
    const AlertFunction previous = alertFunction;
    alertFunction = function;
    return previous;
}

namespace {

// Splitter and header states are far shorter than this; it only bounds the line-edit field.
const int stateTextLength = 32767;

VeskDesktopProbe *installedProbe = nullptr;

QString geometryKey(const QString &name, const char *ending)
{
    return QStringLiteral("geometry/") + name + QLatin1Char('/') + QLatin1String(ending);
}

VeskField numberField(const QString &id, int value)
{
    return VeskField::spinBox(QString(), id, INT_MAX, INT_MIN, value);
}

QString readText(const QString &key)
{
    return VeskSettingsManagerPrivate::getInstance()
        ->readGlobalSetting(VeskField::lineEdit(QString(), key, QString(), stateTextLength))
        .getText();
}

void writeText(const QString &key, const QString &text)
{
    VeskSettingsManagerPrivate::getInstance()->writeGlobalSetting(
        VeskField::lineEdit(QString(), key, text, stateTextLength));
}

QRect availableGeometryOf(const QScreen *screen)
{
    return screen ? screen->availableGeometry() : QRect();
}

// Used only after main(); no static initialiser reads it.
std::unique_ptr<VeskDesktopProbe> platformProbe;  // clazy:exclude=non-pod-global-static

void dropPlatformProbe()
{
    platformProbe.reset();
}

// The platform's probe holds a connection of its own to the window system: it goes with the
// application object, while the window system is surely still there.
VeskDesktopProbe *desktopProbe()
{
    if (installedProbe)
        return installedProbe;
    if (!platformProbe) {
        platformProbe = std::make_unique<VeskX11DesktopProbe>();
        qAddPostRoutine(dropPlatformProbe);
    }
    return platformProbe.get();
}

// Whether text is surely no wider than maxWidth in that font. Measuring shapes the whole
// text, which costs several times more than adding up the characters' own advances; for
// text below the Greek block (Latin, shaped glyph by glyph) that sum, with a quarter more
// for kerning and letter spacing, bounds the shaped width.
bool surelyFits(const QString &text, const QFontMetrics &metrics, int maxWidth)
{
    const int limit = (maxWidth - 4) * 4 / 5;
    int sum = 0;
    for (const QChar c : text) {
        if (c.unicode() >= 0x0370)
            return false;
        sum += metrics.horizontalAdvance(c);
        if (sum > limit)
            return false;
    }
    return true;
}

// How far the window manager's frame reaches beyond the window on each side; nothing while
// it has not framed the window.
QMargins frameMargins(const QWidget *window)
{
    // The window manager's own word first: the toolkit works the frame out from sizes that
    // lag behind while the window manager resizes the frame.
    if (window->testAttribute(Qt::WA_WState_Created) && window->isVisible()) {
        // Told in device pixels.
        const QMargins told = desktopProbe()->frameExtents(window->internalWinId());
        if (!told.isNull())
            return told / window->devicePixelRatioF();
    }
    const QRect outer = window->frameGeometry();
    const QRect inner = window->geometry();
    return QMargins(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                    outer.bottom() - inner.bottom());
}

// The frame a window not framed yet will get: that of another framed window of the program,
// which the same window manager drew; nothing when none is framed.
QMargins expectedFrame(const QWidget *window)
{
    for (const QWidget *other : vesk_constRange(QApplication::topLevelWidgets())) {
        if (other == window || !other->isVisible() || other->windowType() == Qt::Popup
            || other->windowType() == Qt::ToolTip || other->windowType() == Qt::SplashScreen)
            continue;
        const QMargins frame = frameMargins(other);
        if (!frame.isNull())
            return frame;
    }
    return QMargins();
}

// Where a frame of the outer rectangle goes so that it lies on the available area: the right
// and bottom edges give way first, so a frame larger than the area keeps its top-left corner,
// and its title bar, on it.
QPoint cornerOnArea(const QRect &outer, const QRect &available)
{
    return QPoint(qMax(available.left(), qMin(outer.left(), available.right() + 1 - outer.width())),
                  qMax(available.top(), qMin(outer.top(), available.bottom() + 1 - outer.height())));
}

// Fits its window once, when the window is first shown, and goes. A window the program did
// not place is fitted once the window manager has placed and framed it: moving it before
// would take the placing from the window manager.
class FitOnShow : public QObject
{
public:
    explicit FitOnShow(QWidget *window)
        : QObject(window)
        , m_window(window)
    {
        setObjectName(name());
        window->installEventFilter(this);
    }

    static QString name() { return QStringLiteral("vesk_fitOnShow"); }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != m_window || m_done)
            return false;
        switch (event->type()) {
        case QEvent::Show:
            m_shown = true;
            if (m_window->testAttribute(Qt::WA_Moved))
                fit();
            break;
        // The window manager tells the frame before it places the window: the window is
        // placed once it is painted on the screen.
        case QEvent::Paint:
        case QEvent::WindowActivate:
            if (m_shown && !frameMargins(m_window).isNull())
                fit();
            break;
        case QEvent::Hide:
            m_done = true;
            deleteLater();
            break;
        default:
            break;
        }
        return false;
    }

private:
    // Out of the event that told: a paint or a resize is no place to resize in.
    void fit()
    {
        m_done = true;
        QTimer::singleShot(0, this, [this] {
            VeskGuiUtils::fitToContents(m_window);
            deleteLater();
        });
    }

    QWidget *m_window;
    bool m_shown = false;
    bool m_done = false;
};

} // namespace

QString VeskGuiUtils::themeStyleSheet(const QString &name)
{
    QString dir = VeskSettingsManager::getInstance()->getCurrentThemeDir();
    if (dir.isEmpty() || !QFile::exists(dir + name))
        dir = QStringLiteral(":/windows/");
    QFile file(dir + name);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    QString text = QString::fromUtf8(file.readAll());
    dir.chop(1);
    text.replace(QStringLiteral("$$THEME_PATH$$"), dir);
    fillColors(text);
    return text;
}

QString VeskGuiUtils::singleLineRemoteText(const QString &text, const QFontMetrics &metrics, int maxWidth)
{
    QString line = singleLineText(text);
    bool rightToLeft = false;
    for (const QChar c : qAsConst(line)) {
        const QChar::Direction direction = c.direction();
        rightToLeft = rightToLeft || direction == QChar::DirR || direction == QChar::DirAL;
    }
    if (maxWidth < 0) {
        const QScreen *screen = QGuiApplication::primaryScreen();
        maxWidth = screen ? screen->availableGeometry().width() / 2 : 400;
    }
    if (!surelyFits(line, metrics, maxWidth))
        line = metrics.elidedText(line, Qt::ElideMiddle, maxWidth);
    if (rightToLeft) {
        // First strong isolate ... pop directional isolate.
        line.prepend(QChar(0x2068));
        line.append(QChar(0x2069));
    }
    return line;
}

void VeskGuiUtils::showCenter(QWidget *widget)
{
    if (!widget)
        return;
    const QRect available = availableGeometryOf(widget->screen());
    // Desktop coordinates: the area's own left and top are not added.
    widget->move(available.width() / 2 - widget->width() / 2, available.height() / 2 - widget->height() / 2);
    widget->show();
    widget->adjustSize();
    widget->activateWindow();
}

void VeskGuiUtils::keepOnScreen(QWidget *window, const QSize &size)
{
    if (!window || window->isMaximized() || window->isFullScreen())
        return;
    const QScreen *screen = window->screen();
    if (!screen)
        return;
    const QRect available = screen->availableGeometry();
    const QMargins own = frameMargins(window);
    const bool framePending = own.isNull() && !window->windowFlags().testFlag(Qt::FramelessWindowHint);
    // Until the window manager has framed the window, room is kept for a frame like the one
    // it gave the other windows; the window is checked again once its own frame is known.
    const QMargins frame = framePending ? expectedFrame(window) : own;
    if (framePending)
        VeskFrameWatch::watch(window, &frameMargins);
    const QSize frameSize(frame.left() + frame.right(), frame.top() + frame.bottom());
    const QSize fitted = (size.isValid() ? size : window->size()).boundedTo(available.size() - frameSize);
    // The window is placed by its inside, which the toolkit knows without the frame: an
    // unframed window gets its frame around it, a framed one keeps the frame it has.
    const QRect inner(window->geometry().topLeft(), fitted.expandedTo(window->minimumSize()));
    const QRect outer = inner.marginsAdded(frame);
    // The size may have stopped at the minimum.
    const QPoint corner = cornerOnArea(outer, available);
    const QRect placed(corner + QPoint(frame.left(), frame.top()), inner.size());
    if (placed != window->geometry())
        window->setGeometry(placed);
}

void VeskGuiUtils::keepOnScreenAsShown(QWidget *window)
{
    if (!window || window->isMaximized() || window->isFullScreen())
        return;
    window->ensurePolished();
    const QSize size = window->size().expandedTo(window->minimumSizeHint()).boundedTo(window->maximumSize());
    if (window->testAttribute(Qt::WA_WState_Created)) {
        keepOnScreen(window, size);
        return;
    }
    const QScreen *screen = window->screen();
    if (!screen)
        return;
    const QRect available = screen->availableGeometry();
    const bool frameless = window->windowFlags().testFlag(Qt::FramelessWindowHint);
    const QMargins frame = frameless ? QMargins() : expectedFrame(window);
    // The frame it will get may not be the one expected: checked again once it is known.
    if (!frameless)
        VeskFrameWatch::watch(window, &frameMargins);
    const QSize frameSize(frame.left() + frame.right(), frame.top() + frame.bottom());
    const QSize fitted = size.boundedTo(available.size() - frameSize).expandedTo(window->minimumSize());
    const QPoint corner = cornerOnArea(QRect(window->pos(), fitted + frameSize), available);
    if (fitted != window->size())
        window->resize(fitted);
    if (corner != window->pos())
        window->move(corner);
}

int VeskGuiUtils::titleWidth(const QWidget *window)
{
    if (!window || window->windowTitle().isEmpty())
        return 0;
    // Window managers commonly draw titles in bold, in a font no larger than the program's.
    QFont font = window->font();
    font.setBold(true);
    QMargins frame = frameMargins(window);
    if (frame.isNull())
        frame = expectedFrame(window);
    const int bar = frame.top() > 0 ? frame.top() : window->style()->pixelMetric(QStyle::PM_TitleBarHeight);
    // The icon, the three buttons and the padding around the title take about a bar's height each.
    return QFontMetrics(font).horizontalAdvance(window->windowTitle()) + 5 * bar;
}

void VeskGuiUtils::fitToContents(QWidget *window)
{
    if (!window || window->isMaximized() || window->isFullScreen())
        return;
    if (QLayout *layout = window->layout())
        layout->activate();
    QSize wanted = window->size().expandedTo(window->sizeHint());
    // What the forms in scroll areas lack grows the window, the largest lack of any. A picture
    // (contents not resized with the area) is looked at in parts.
    QSize extra(0, 0);
    for (const QScrollArea *scroll : vesk_constRange(window->findChildren<QScrollArea *>())) {
        const QWidget *contents = scroll->widget();
        if (!contents || !scroll->widgetResizable() || !scroll->isVisibleTo(window))
            continue;
        const QSize needed = contents->sizeHint().expandedTo(contents->minimumSizeHint());
        QSize lack = needed - scroll->viewport()->size();
        // A view taller than the screen scrolls down: its bar takes from the width.
        if (lack.height() > 0)
            lack.rwidth() += scroll->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, scroll);
        extra = extra.expandedTo(lack);
    }
    wanted += extra;
    wanted.setWidth(qMax(wanted.width(), titleWidth(window)));
    keepOnScreen(window, wanted.boundedTo(window->maximumSize()));
}

void VeskGuiUtils::fitWhenShown(QWidget *window)
{
    if (window && !window->findChild<QObject *>(FitOnShow::name(), Qt::FindDirectChildrenOnly))
        new FitOnShow(window);
}

void VeskGuiUtils::restoreGeometry(QPoint &position, QSize &size, QWidget *widget)
{
    if (!widget)
        return;
    const QList<QScreen *> screens = QGuiApplication::screens();
    if (!screens.isEmpty()) {
        QRect area = screens.first()->availableGeometry();
        for (int i = 1; i < screens.size(); ++i) {
            const QRect next = screens.at(i)->availableGeometry();
            if (!next.isValid())
                break;
            area = area.united(next);
        }
        // The far corner is one beyond the last pixel, so a window that exactly fills the
        // area counts as outside it.
        const QPoint farCorner = position + QPoint(size.width(), size.height());
        if (!area.contains(position) || !area.contains(farCorner)) {
            if (area.width() < size.width())
                size.setWidth(area.width() / 2);
            if (area.height() < size.height())
                size.setHeight(area.height() / 2);
            position = QPoint(area.width() / 2 - size.width() / 2, area.height() / 2 - size.height() / 2);
        }
    }
    widget->move(position);
    widget->resize(size);
    // A hidden window the window manager has let go of has no frame the toolkit knows of, so
    // the move above put its inside at the frame's corner (and the window system, with the
    // frame it remembers, higher still): the frame's corner is handed on as such, and the
    // window manager puts the frame there when the window is shown again.
    QWindow *handle = widget->isWindow() ? widget->windowHandle() : nullptr;
    if (handle && handle->handle() && !widget->isVisible())
        handle->setFramePosition(position);
}

void VeskGuiUtils::restoreGeometry(QRect &rect, QWidget *widget)
{
    if (!widget)
        return;
    QPoint position = rect.topLeft();
    QSize size = rect.size();
    restoreGeometry(position, size, widget);
    rect = QRect(position, size);
}

QRect VeskGuiUtils::place(const QWidget *window)
{
    return window ? QRect(window->pos(), window->size()) : QRect();
}

void VeskGuiUtils::readGeometry(const QString &name, QWidget *widget, const QSize &defaultSize)
{
    if (!widget)
        return;
    QSize size = defaultSize;
    if (size.width() < 0 || size.height() < 0)
        size = widget->size();
    const QRect available = availableGeometryOf(QGuiApplication::primaryScreen());
    size = size.boundedTo(available.size());

    const QString x = geometryKey(name, "x");
    const QString y = geometryKey(name, "y");
    const QString width = geometryKey(name, "width");
    const QString height = geometryKey(name, "height");
    const QString maximized = geometryKey(name, "maximized");
    const QHash<QString, VeskField> stored = VeskSettingsManagerPrivate::getInstance()->readGlobalSettings({
        numberField(x, available.width() / 2 - size.width() / 2),
        numberField(y, available.height() / 2 - size.height() / 2),
        numberField(width, size.width()),
        numberField(height, size.height()),
        VeskField::checkBox(QString(), maximized, false),
    });

    QPoint position(stored.value(x).getIntValue(), stored.value(y).getIntValue());
    QSize storedSize(stored.value(width).getIntValue(), stored.value(height).getIntValue());
    restoreGeometry(position, storedSize, widget);
    if (stored.value(maximized).isChecked())
        widget->showMaximized();
    else
        widget->show();
}

void VeskGuiUtils::writeGeometry(const QString &name, QWidget *widget)
{
    if (!widget)
        return;
    VeskSettingsManagerPrivate::getInstance()->writeGlobalSettings({
        numberField(geometryKey(name, "x"), widget->pos().x()),
        numberField(geometryKey(name, "y"), widget->pos().y()),
        numberField(geometryKey(name, "width"), widget->width()),
        numberField(geometryKey(name, "height"), widget->height()),
        numberField(geometryKey(name, "maximized"), widget->isMaximized() ? 1 : 0),
    });
}

void VeskGuiUtils::loadSplitterState(QSplitter *splitter, const QString &key)
{
    if (!splitter)
        return;
    const QString state = readText(key);
    if (state.isEmpty())
        splitter->setStretchFactor(1, 2);
    else
        splitter->restoreState(QByteArray::fromBase64(state.toLatin1())); // a state it refuses is ignored
}

void VeskGuiUtils::saveSplitterState(QSplitter *splitter, const QString &key)
{
    if (!splitter)
        return;
    writeText(key, QString::fromLatin1(splitter->saveState().toBase64()));
}

void VeskGuiUtils::loadHeaderViewState(QHeaderView *view, const QString &key)
{
    if (!view)
        return;
    const QStringList parts = readText(key).split(QLatin1Char(','), Qt::KeepEmptyParts);
    // The sort order and section come first and stay as they are.
    for (int i = 2; i < parts.size(); ++i)
        view->resizeSection(i - 2, parts.at(i).toInt());
}

void VeskGuiUtils::saveHeaderViewState(QHeaderView *view, const QString &key)
{
    if (!view)
        return;
    QStringList parts;
    parts << QString::number(view->sortIndicatorOrder() == Qt::DescendingOrder ? 1 : 0)
          << QString::number(view->sortIndicatorSection());
    for (int section = 0; section < view->count(); ++section)
        parts << QString::number(view->sectionSize(section));
    writeText(key, parts.join(QLatin1Char(',')));
}

void VeskGuiUtils::fillColors(QString &styleSheet)
{
    // A placeholder that contains a shorter one comes before it.
    static const struct
    {
        const char *placeholder;
        QPalette::ColorRole role;
    } placeholders[] = {
        {"HIGHLIGHT_TEXT_COLOR", QPalette::HighlightedText},
        {"ALTERNATE_BASE_COLOR", QPalette::AlternateBase},
        {"TEXT_COLOR", QPalette::Text},
        {"HIGHLIGHT_COLOR", QPalette::Highlight},
        {"WINDOW_COLOR", QPalette::Window},
        {"BASE_COLOR", QPalette::Base},
        {"BUTTON_COLOR", QPalette::Button},
        {"MIDLIGHT_COLOR", QPalette::Midlight},
        {"LIGHT_COLOR", QPalette::Light},
        {"DARK_COLOR", QPalette::Dark},
        {"MID_COLOR", QPalette::Mid},
        {"SHADOW_COLOR", QPalette::Shadow},
        {"LINK_COLOR", QPalette::Link},
        {"BRIGHT_COLOR", QPalette::BrightText},
    };
    const QPalette palette;
    for (const auto &entry : placeholders) {
        styleSheet.replace(QLatin1String(entry.placeholder), palette.color(QPalette::Active, entry.role).name(),
                           Qt::CaseSensitive);
    }
}

bool VeskGuiUtils::isFullScreenMode()
{
    VeskDesktopProbe *probe = desktopProbe();
    VeskDesktopProbe::ForegroundWindow window;
    if (!probe->foregroundWindow(&window) || !window.visible || window.minimized)
        return false;
    const QSize screen = probe->screenSize();
    return window.rect.width() >= screen.width() && window.rect.height() >= screen.height();
}

bool VeskGuiUtils::isWindowUncovered(QWidget *window)
{
    if (!window->isVisible() || window->isMinimized())
        return false;
    const QRect frame = window->frameGeometry();
    const int middleX = (frame.left() + frame.right()) / 2;
    const int middleY = (frame.top() + frame.bottom()) / 2;
    const QPoint points[] = {
        {frame.left(), frame.top()},  {frame.left(), middleY},  {frame.left(), frame.bottom()},
        {middleX, frame.top()},       {middleX, middleY},       {middleX, frame.bottom()},
        {frame.right(), frame.top()}, {frame.right(), middleY}, {frame.right(), frame.bottom()},
    };
    const qreal ratio = window->devicePixelRatioF();
    const WId own = window->winId();
    VeskDesktopProbe *probe = desktopProbe();
    for (const QPoint &point : points) {
        const WId shown = probe->topLevelAt(QPoint(qRound(point.x() * ratio), qRound(point.y() * ratio)));
        if (!shown)
            return window->isActiveWindow();
        if (shown != own)
            return false;
    }
    return true;
}

void VeskGuiUtils::setDesktopProbe(VeskDesktopProbe *probe)
{
    installedProbe = probe;
}

void VeskGuiUtils::setUrlHandlers()
{
    const QString webProgram = QStringLiteral("www_program");
    const QString customWeb = QStringLiteral("custom_web_browser");
    const QString mailProgram = QStringLiteral("mail_program");
    const QString customMail = QStringLiteral("custom_mail_program");
    const QHash<QString, VeskField> stored = VeskSettingsManagerPrivate::getInstance()->readGlobalSettings({
        VeskField::fileEdit(QString(), webProgram, VeskSettingsManagerPrivate::getDefaultWebBrowser()),
        VeskField::radioButton(QString(), customWeb, false),
        VeskField::fileEdit(QString(), mailProgram, VeskSettingsManagerPrivate::getDefaultMailClient()),
        VeskField::radioButton(QString(), customMail, false),
    });

    QList<VeskUrlHandler *> handlers;
    if (stored.value(customMail).isChecked()) {
        auto *handler = new VeskUrlHandler(QCoreApplication::instance(), stored.value(mailProgram).getText());
        handlers.append(handler);
        QDesktopServices::setUrlHandler(QStringLiteral("mailto"), handler, "openProgram");
    }
    if (stored.value(customWeb).isChecked()) {
        auto *handler = new VeskUrlHandler(QCoreApplication::instance(), stored.value(webProgram).getText());
        handlers.append(handler);
        QDesktopServices::setUrlHandler(QStringLiteral("http"), handler, "openProgram");
        QDesktopServices::setUrlHandler(QStringLiteral("https"), handler, "openProgram");
    }
    // Qt's registry forgets a handler as it is destroyed: a scheme left without a new one
    // goes back to the system's handling.
    qDeleteAll(urlHandlers);
    urlHandlers = handlers;
}
