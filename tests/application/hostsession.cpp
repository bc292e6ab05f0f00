/*
 * Helpers for the test programs. They write output lines for the test to read, force painting of
 * the shown windows, and manage showing and quitting the main window.
 */
#include "hostsession.h"

#include "veskconstrange.h"
#include "veskscriptedmodals.h"

#include <QAction>
#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <cstdio>

void vesk_hostSay(const QString &line)
{
    printf("%s\n", line.toUtf8().constData());
    fflush(stdout);
}

void vesk_hostPaintShown()
{
    // Pending events run first, then grab() renders each visible window.
    QCoreApplication::processEvents();
    for (QWidget *window : vesk_constRange(QApplication::topLevelWidgets())) {
        if (window->isVisible())
            window->grab();
    }
}

void vesk_hostShowMainWindowAlone(QWidget *main)
{
    for (QWidget *window : vesk_constRange(QApplication::topLevelWidgets())) {
        if (window != main && window->isVisible())
            window->close();
    }
    main->show();
}

void vesk_hostQuitFromMainWindow(QWidget *main, VeskScriptedModals &modals)
{
    // The Yes answer is queued before the quit action is triggered, so the question that quitting
    // raises finds its answer waiting.
    QTimer::singleShot(0, main, [main, &modals] {
        modals.enqueue(VeskScriptedModals::press(QMessageBox::Yes));
        if (QAction *quit = main->findChild<QAction *>(QStringLiteral("MainWindow_ActionVeskQuit")))
            quit->trigger();
    });
}
