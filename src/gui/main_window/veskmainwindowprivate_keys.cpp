// The window's keyboard: its shortcuts, the keys typed into the roster that open the quick
// search, and the "/" commands of the search line.

#include "veskmainwindowprivate.h"

#include "veskaccountconnection.h"
#include "veskbuddyfunctions.h"
#include "veskconstrange.h"
#include "veskguiplugin.h"
#include "veskguipluginhelper.h"
#include "veskmainsearchwidget.h"
#include "veskprotocol.h"
#include "veskroster.h"
#include "veskrosterview.h"
#include "vesksettingsmanager.h"
#include "veskshortcutsmanager.h"
#include "vesktimescale.h"
#include "vesktooltip.h"
#include "veskuiloader.h"

#include <QApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QPointer>
#include <QRandomGenerator>
#include <QRegExp>
#include <QShortcut>
#include <QTimer>
#include <QWebView>

namespace {

// Base life of the tip shown by the "/tooltip" command. It goes through VeskTimeScale::interval
// before the single-shot timer that deletes the tip gets it.
const int toolTipLife = 5000;

} // namespace

// Makes a window-wide shortcut owned by the window and wires it to the given slot. With
// ambiguousToo, the slot also fires when the sequence is claimed by another shortcut as well. A
// null actionName leaves the shortcut out of VeskShortcutsManager. Otherwise it is registered
// there under that name.
QShortcut *VeskMainWindowPrivate::addShortcut(const QKeySequence &key, const char *slot, const char *actionName,
                                              bool ambiguousToo)
{
    auto *shortcut = new QShortcut(key, this, nullptr, nullptr, Qt::WindowShortcut);
    connect(shortcut, SIGNAL(activated()), this, slot);
    if (ambiguousToo)
        connect(shortcut, SIGNAL(activatedAmbiguously()), this, slot);
    if (actionName)
        VeskShortcutsManager::getInstance()->setShortcut(QString::fromLatin1(actionName), shortcut);
    return shortcut;
}

void VeskMainWindowPrivate::createShortcuts()
{
    // Ctrl+W is the only one here that also answers ambiguous activation, so closing still works
    // if another shortcut shares the sequence.
    addShortcut(QKeySequence(QStringLiteral("Ctrl+W")), SLOT(close()), "close", true);
    addShortcut(QKeySequence(QStringLiteral("Ctrl+L")), SLOT(composeContactMail()), "Compose mail");
    // Escape gets no action name, so it stays out of the shortcuts manager.
    addShortcut(QKeySequence(Qt::Key_Escape), SLOT(closeOrClear()));
    // Nine shortcuts, Ctrl+1 to Ctrl+9, all reach the same slot and none is registered under a
    // name.
    for (int digit = 1; digit <= 9; ++digit)
        addShortcut(QKeySequence(QStringLiteral("Ctrl+%1").arg(digit)), SLOT(switchFilter()));
    addShortcut(QKeySequence(QStringLiteral("Ctrl+Tab")), SLOT(switchToNextFilter()), "next filter");
    addShortcut(QKeySequence(QStringLiteral("Ctrl+Shift+Tab")), SLOT(switchToPreviousFilter()), "previous filter");
    // Ctrl+Right and Ctrl+Left repeat the Ctrl+Tab pair without names, so only the Tab forms are
    // registered.
    addShortcut(QKeySequence(Qt::CTRL | Qt::Key_Right), SLOT(switchToNextFilter()));
    addShortcut(QKeySequence(Qt::CTRL | Qt::Key_Left), SLOT(switchToPreviousFilter()));
    addShortcut(QKeySequence(QStringLiteral("Ctrl+Alt+m")), SLOT(showMenu()), "show menu");
    addShortcut(QKeySequence(QStringLiteral("Ctrl+e")), SLOT(editBuddy()), "edit contact");
    addShortcut(QKeySequence(QStringLiteral("Ctrl+m")), SLOT(muteUnmute()), "mute");
    addShortcut(QKeySequence(QStringLiteral("Ctrl+o")), SLOT(showHideDescriptions()),
                "show/hide descriptions in roster");
}

void VeskMainWindowPrivate::createMenuShortcuts()
{
    addShortcut(QKeySequence(QStringLiteral("Ctrl+Q")), SLOT(quitApp()), "quit");
    addShortcut(QKeySequence(QStringLiteral("Ctrl+N")), SLOT(newChat()), "new chat");
    addShortcut(QKeySequence(QStringLiteral("Ctrl+U")), SLOT(showSettingsManager()), "open settings");
    addShortcut(QKeySequence(QStringLiteral("Ctrl+P")), SLOT(openEmailDialog()), "open email");
    addShortcut(QKeySequence(QStringLiteral("Ctrl+D")), SLOT(addBuddyDialog()), "add contact");
    addShortcut(QKeySequence(QStringLiteral("Del")), SLOT(removeContacts()), "remove contacts");
    addShortcut(QKeySequence(QStringLiteral("Ctrl+R")), SLOT(openLastClosedChat()), "open last closed chat");
    addShortcut(QKeySequence(QStringLiteral("Ctrl+T")), SLOT(openTransfers()), "open transfers");
    addShortcut(QKeySequence(QStringLiteral("Ctrl+H")), SLOT(openArchive()), "open archive");
}

// Order matters. Shortcut events on any watched object are swallowed first. Window activation
// passes focus to the roster and still reaches the base filter. Key presses on the window or
// roster go wholly to routeKey, whose answer is final. Escape in a visible search line clears it.
// Status field events are handled without being consumed. A mail view event is consumed only if
// mailViewEvent says so.
bool VeskMainWindowPrivate::eventFilter(QObject *watched, QEvent *event)
{
    const bool mailView = m_mailView && watched == m_mailView;
    const bool watchedByUs = watched == this || watched == m_rosterView || watched == m_searchWidget
        || (m_status && watched == m_status) || mailView;
    if (watchedByUs && event->type() == QEvent::Shortcut)
        return true;
    if (watched == this && event->type() == QEvent::WindowActivate && m_rosterView)
        m_rosterView->setFocus(Qt::OtherFocusReason);

    if ((watched == this || (m_rosterView && watched == m_rosterView)) && event->type() == QEvent::KeyPress)
        return routeKey(static_cast<QKeyEvent *>(event));

    if (m_searchWidget && watched == m_searchWidget && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape && m_searchWidget->isVisible()) {
        m_searchWidget->clear();
        return true;
    }
    if (m_status && watched == m_status)
        statusFieldEvent(event);
    if (mailView && mailViewEvent(event))
        return true;
    return QMainWindow::eventFilter(watched, event);
}

// Returns true to consume the key. Every typing path returns false, so the key still reaches its
// target after the search text is set. Escape is always consumed, clearing the search only when it
// is visible. "Typing" means non-empty text other than Return, or Backspace. While a mail view
// exists, typing into the window or roster is swallowed.
bool VeskMainWindowPrivate::routeKey(QKeyEvent *event)
{
    if (!m_searchWidget || !m_rosterView)
        return false;
    const int key = event->key();
    const QString typed = event->text();
    if (key == Qt::Key_Escape) {
        if (m_searchWidget->isVisible())
            m_searchWidget->clear();
        return true;
    }

    const bool backspace = key == Qt::Key_Backspace;
    const bool typing = (!typed.isEmpty() && key != Qt::Key_Return) || backspace;
    // Typing in web mail is not a roster search.
    if (typing && m_mailView)
        return true;
    if (!typing) {
        // Shift extends the selection only when Shift is the sole modifier. With Ctrl+Shift, the
        // modifiers are not equal to ShiftModifier.
        const bool shift = event->modifiers() == Qt::ShiftModifier;
        if (key == Qt::Key_Down) {
            m_rosterView->selectNextIndex(shift);
            return true;
        }
        if (key == Qt::Key_Up) {
            m_rosterView->selectPreviousIndex(shift);
            return true;
        }
        // Other non-text keys, such as Page Down, are left to the roster.
        return false;
    }

    // Backspace with nothing to delete goes on to the roster untouched.
    if (backspace && m_searchWidget->text().isEmpty())
        return false;
    // Text that is a control character, like the tab character, does not open the search.
    if (!backspace && !typed.at(0).isPrint())
        return false;
    if (m_searchWidget->isHidden())
        m_searchWidget->show();
    // When the search line already has focus, nothing is added here and the key takes its normal
    // path.
    if (m_searchWidget->hasFocus())
        return false;
    m_searchWidget->setFocus(Qt::OtherFocusReason);

    // The key is replayed by editing the text. With "ab" in the search and "c" typed in the
    // roster, the line shows "abc". Backspace on "a" leaves it empty, so it is cleared instead.
    QString text = m_searchWidget->text();
    // A second space after a trailing space is dropped. Focus has still moved to the search line.
    if (text.endsWith(QLatin1Char(' ')) && key == Qt::Key_Space)
        return false;
    if (backspace) {
        text.chop(1);
        if (text.isEmpty()) {
            m_searchWidget->clear();
            return false;
        }
    } else {
        text += typed;
    }
    m_searchWidget->setText(text);
    return false;
}

void VeskMainWindowPrivate::updateFilterAndFocus(const QString &text)
{
    // A command being typed leaves the roster's filter as it was.
    if (text.size() > 1 && text.startsWith(QLatin1Char('/'))) {
        m_searchWidget->setFocus(Qt::OtherFocusReason);
        return;
    }
    m_rosterView->updateFilterAndFocus(text);
}

void VeskMainWindowPrivate::activatedSearchWgt(const QString &text)
{
    // Runs only on text starting with "/" and longer than one character. The rest is split on
    // every single whitespace character. "/load a b" gives "load", "a" and "b". "/load  a", with
    // two spaces, gives "load", "" and "a", so load finds no name and stops. Missing parts arrive
    // as empty strings from value().
    if (text.size() <= 1 || !text.startsWith(QLatin1Char('/')))
        return;
    const QStringList parts = text.mid(1).split(QRegExp(QStringLiteral("\\s")));
    runCommand(parts.value(0), parts.value(1), parts.value(2));
}

// Unknown commands do nothing. "exit", "close" and "quit" all start the same application quit.
void VeskMainWindowPrivate::runCommand(const QString &command, const QString &first, const QString &second)
{
    if (command == QLatin1String("exit") || command == QLatin1String("close") || command == QLatin1String("quit")) {
        m_guiPlugin->helper->prepareApplicationQuit(true, false);
    } else if (command == QLatin1String("load")) {
        if (first.isEmpty())
            return;
        // The loaded form deletes itself when closed, so nothing here keeps it.
        if (QWidget *form = VeskUILoader::getInstance()->loadUI(first, second)) {
            form->setAttribute(Qt::WA_DeleteOnClose);
            form->show();
        }
    } else if (command == QLatin1String("css")) {
        // Hidden while the sheet changes, so each window is polished once with the new one.
        QList<QPointer<QWidget>> shown;
        // The visible top-level windows are collected first, as QPointers, so a window destroyed
        // while hidden is skipped when shown again. Only windows that were visible come back.
        for (QWidget *top : vesk_constRange(QApplication::topLevelWidgets())) {
            if (top->isVisible())
                shown.append(top);
        }
        for (const QPointer<QWidget> &top : qAsConst(shown)) {
            if (top)
                top->QWidget::hide();
        }
        loadStyleSheets(VeskSettingsManager::getInstance()->getCurrentThemeDir() + QStringLiteral("/css/"));
        for (const QPointer<QWidget> &top : qAsConst(shown)) {
            if (top)
                top->QWidget::show();
        }
    } else if (command == QLatin1String("tooltip")) {
        // Picks one buddy at random, from a null-account query. The tip shows the pubdir columns
        // of that buddy's protocol when the buddy's account and its protocol exist, and none
        // otherwise. It appears at a fixed spot and is deleted by the timer.
        const QList<VeskBuddy> buddies = VeskRoster::getInstance()->getBuddiesForAccount(nullptr);
        if (buddies.isEmpty())
            return;
        const VeskBuddy buddy = buddies.at(int(QRandomGenerator::global()->bounded(quint32(buddies.size()))));
        QList<VeskField> columns;
        VeskAccountConnection *account = buddyAccount(buddy);
        if (account && account->getProtocol())
            columns = account->getProtocol()->getPubdirResultColumns();
        auto *tip = new VeskToolTip(this);
        tip->setBuddy(buddy, columns, false);
        tip->move(100, 100);
        tip->show();
        QTimer::singleShot(VeskTimeScale::interval(toolTipLife), tip, &QObject::deleteLater);
    }
}

void VeskMainWindowPrivate::hideFilter()
{
    // The search is cleared only when m_clearFilterAfterActivating is set. Otherwise the filter
    // stays after activation.
    if (m_clearFilterAfterActivating)
        m_searchWidget->clear();
}

void VeskMainWindowPrivate::filterTimeout()
{
    // Clears the search whatever its focus or content.
    m_searchWidget->clear();
}

void VeskMainWindowPrivate::focusOnSearch()
{
    // The window is shown, raised and activated before focusing, since focus in a hidden or
    // inactive window does not reach the user.
    show();
    raise();
    activateWindow();
    m_searchWidget->setFocus(Qt::OtherFocusReason);
}

// Handles the Escape shortcut. With the status field focused, focus just returns to the roster. An
// empty, unfocused search closes the window. Anything else, such as typed text or the search
// holding focus, clears the search.
void VeskMainWindowPrivate::closeOrClear()
{
    if (m_status && m_status->hasFocus()) {
        m_rosterView->setFocus(Qt::OtherFocusReason);
        return;
    }
    if (m_searchWidget->text().isEmpty() && !m_searchWidget->hasFocus())
        close();
    else
        m_searchWidget->clear();
}
