#pragma once

#include "vesk_gui_utils_export.h"

#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

class QFontMetrics;
class QHeaderView;
class QSplitter;
class QWidget;
class VeskDesktopProbe;
class VeskUrlHandler;

// Window services that many windows share: placing windows on the desktop, keeping their
// geometry, splitter and header states among the profile's global settings, filling the
// colour placeholders of style sheets, the full-screen test and the link handlers.
//
// Geometry of the window "Name" lives under "geometry/Name/{x,y,width,height,maximized}".
// Before a profile is loaded, reads give the defaults and writes are dropped.
class VESK_GUI_UTILS_EXPORT VeskGuiUtils
{
public:
    VeskGuiUtils() = delete;

    static void showCenter(QWidget *widget);
    // Resizes a window to `size` (an invalid size: its present one), no larger than the
    // available area of its screen holds with the frame, and moves it so that its whole frame
    // lies on that area. A window whose minimum size is larger keeps its top-left corner, and
    // so its title bar, on the area. Maximised and full-screen windows are left as they are.
    // A window the window manager has not framed yet gets room for the frame the program's
    // other windows have, and is checked again once the window manager tells its own.
    static void keepOnScreen(QWidget *window, const QSize &size = QSize());
    // Keeps a window about to be shown on its screen as keepOnScreen does, with the size it
    // will have once shown: no smaller than its contents need, which may be more than the size
    // it was given. A window not shown before is taken as placed by its frame's corner, as
    // restoreGeometry places it, and moved by that corner, which only the sides that would
    // leave the screen move: before the window manager has framed it, the toolkit cannot tell
    // that corner from the inside's. It is checked again once its own frame is known.
    static void keepOnScreenAsShown(QWidget *window);
    // Grows a window to what its title and contents need, then keeps it on its screen as
    // keepOnScreen does: no smaller than its layout's preferred size, wide enough for the
    // window manager to show its title whole, and large enough for each scroll area in it to
    // show its contents without scrolling, within the available area.
    static void fitToContents(QWidget *window);
    // Fits the window to its contents (fitToContents) when it is first shown.
    static void fitWhenShown(QWidget *window);
    // The width a window's title bar needs to show the title whole beside its buttons.
    static int titleWidth(const QWidget *window);

    // Pulls position and size back onto the desktop, writes the corrected values back and
    // applies them to the widget.
    static void restoreGeometry(QPoint &position, QSize &size, QWidget *widget);
    static void restoreGeometry(QRect &rect, QWidget *widget);
    // Where restoreGeometry puts a window back: the top-left corner of its frame, with the size
    // of its inside. A window stores this place so that it opens again where it was closed: the
    // inside's own corner lies lower by the title bar, and stored, it would bring the window
    // back lower by as much at every start.
    static QRect place(const QWidget *window);

    // Restores and shows the window stored under `name`. A negative default size means the
    // widget's present size.
    static void readGeometry(const QString &name, QWidget *widget, const QSize &defaultSize);
    static void writeGeometry(const QString &name, QWidget *widget);

    static void loadSplitterState(QSplitter *splitter, const QString &key);
    static void saveSplitterState(QSplitter *splitter, const QString &key);

    // The state text: sort order (1 descending), sort section, then every section's size,
    // joined with commas. Loading applies the sizes only.
    static void loadHeaderViewState(QHeaderView *view, const QString &key);
    static void saveHeaderViewState(QHeaderView *view, const QString &key);

    // Text from outside (a peer's id, a contact's name) shown on one line, as plain text:
    // control characters (line breaks, tabs, ...) become U+FFFD, bidirectional embeddings,
    // overrides and isolates are removed, text holding right-to-left letters is isolated
    // from what surrounds it, and text wider than maxWidth pixels in that font is elided in
    // the middle. A negative maxWidth stands for half the primary screen's width, room for
    // the rest of a window. Escape the result where it enters markup.
    static QString singleLineRemoteText(const QString &text, const QFontMetrics &metrics, int maxWidth = -1);

    // Replaces "TEXT_COLOR", "HIGHLIGHT_COLOR", ... by the application palette's colours.
    static void fillColors(QString &styleSheet);
    // A form's style sheet ("ui/History.css") from the current theme, else the built-in one,
    // with "$$THEME_PATH$$" pointing at the folder it came from and its colours filled in.
    static QString themeStyleSheet(const QString &name);

    // True when the focused window, of any program, covers the whole primary screen.
    static bool isFullScreenMode();
    // True when the desktop shows the window itself at nine points of its frame (corners,
    // middles of the edges, centre). Where the desktop cannot tell, a window that is
    // visible, not minimised and active counts as uncovered.
    static bool isWindowUncovered(QWidget *window);
    // Tests install their own probe; null brings the platform's back. Not owned.
    static void setDesktopProbe(VeskDesktopProbe *probe);

    // Asks the task bar to draw attention to the widget's window (QApplication::alert).
    // Windows call this one instead of QApplication::alert, so tests can count the calls.
    static void alert(QWidget *widget, int msec = 0);
    using AlertFunction = void (*)(QWidget *widget, int msec);
    // Installs the function alert calls and returns the one it replaces; null brings back
    // QApplication::alert.
    static AlertFunction setAlertFunction(AlertFunction function);

    // Sends mailto, http and https links to the programs chosen in the settings, or back
    // to the system's handling when none is chosen.
    static void setUrlHandlers();

    static QList<VeskUrlHandler *> urlHandlers;
};
