/*
 * Reads back what a spell-checking QTextEdit shows, for tests. misspeltRanges scans each block's
 * layout formats for red spell-check underlines, and menuTexts and actionWithText describe and
 * search a menu. openMenu sends a real context-menu event and drives the popup from a zero-time
 * timer, which fires while the menu runs its own event loop.
 */
#include "vesktexteditprobe.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTextBlock>
#include <QTextEdit>
#include <QTextLayout>
#include <QTimer>
#include <QtTest>

namespace VeskTextEditProbe {

char *toString(const Range &range)
{
    // Lets QTest print a Range as "(position, length)" when a comparison of ranges fails.
    return QTest::toString(QStringLiteral("(%1, %2)").arg(range.position).arg(range.length));
}

QList<Range> misspeltRanges(QTextEdit &edit)
{
    QList<Range> ranges;
    for (QTextBlock block = edit.document()->begin(); block.isValid(); block = block.next()) {
        // Format ranges start relative to their block, so block.position() is added: a range at 3
        // of length 5, in a block that starts at 10, gives (13, 5).
        const QVector<QTextLayout::FormatRange> formats = block.layout()->formats();
        for (const QTextLayout::FormatRange &range : formats) {
            // Zero-length ranges are skipped, so an empty format never counts as a misspelt word.
            if (range.format.underlineStyle() == QTextCharFormat::SpellCheckUnderline
                && range.format.underlineColor() == QColor(Qt::red) && range.length > 0)
                ranges.append({block.position() + range.start, range.length});
        }
    }
    return ranges;
}

QStringList menuTexts(QMenu *menu)
{
    QStringList texts;
    const QList<QAction *> actions = menu->actions();
    for (QAction *action : actions) {
        QString text = action->isSeparator() ? QStringLiteral("-") : action->text();
        // Brackets are added before the star, so a disabled suggestion reads "[word]*". Separators
        // stay "-" even when they are disabled.
        if (!action->isEnabled() && !action->isSeparator())
            text = "[" + text + "]";
        if (action->property("suggestion").toBool())
            text += "*";
        texts << text;
    }
    return texts;
}

QAction *actionWithText(QMenu *menu, const QString &prefix)
{
    const QList<QAction *> actions = menu->actions();
    for (QAction *action : actions) {
        if (action->text().startsWith(prefix))
            return action;
    }
    return nullptr;
}

void openMenu(QTextEdit &edit, int position, const std::function<QAction *(QMenu *)> &answer)
{
    QTextCursor cursor(edit.document());
    cursor.setPosition(position);
    // The point is one pixel right of the cursor line, so it falls on the character that starts at
    // position rather than on the boundary before it.
    const QPoint at = edit.cursorRect(cursor).center() + QPoint(1, 0);
    bool answered = false;
    // The timer is queued before the event is sent. The edit's context menu runs its own event
    // loop, and this zero-time timer fires inside it with the popup already active. A failed
    // QVERIFY here only leaves the lambda.
    QTimer::singleShot(0, &edit, [&] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        QVERIFY(menu);
        answered = true;
        QAction *chosen = answer(menu);
        if (!chosen) {
            menu->close();
            return;
        }
        menu->setActiveAction(chosen);
        QTest::keyClick(menu, Qt::Key_Return);
    });
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, edit.viewport()->mapToGlobal(at));
    QApplication::sendEvent(edit.viewport(), &event);
    // Without a popup the timer has not fired by now, so answered stays false and the test fails
    // here.
    QVERIFY(answered);
}

} // namespace VeskTextEditProbe
