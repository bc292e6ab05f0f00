/*
 * Tests the shortcuts settings page against a profile fixture, the shortcuts manager and two host
 * widgets. init stores a user key only for "send" and then registers close, send and find as
 * QShortcuts with their default keys. Tests find rows by the action name in column 0 and type into
 * the capture line edit in column 3. Column 1 shows the key in effect, column 2 the default key,
 * and column 4 holds a clear button. save() pushes the page's keys to the live QShortcuts, while
 * the manager's writeSettings writes the stored "shortcuts" setting that storedUserKeys reads
 * back.
 */
#include "vesktest.h"

#include "veskcataloguewatch.h"
#include "veskprofilefixture.h"

#include "veskfield.h"
#include "vesksettingsmanager.h"
#include "vesksettingsmanager_p.h"
#include "veskshortcutsmanager.h"
#include "veskshortcutstab.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTreeWidget>

namespace {

VeskSettingsManagerPrivate *store()
{
    // The static pointer is read directly, with nothing created; it is used only between init and
    // cleanup.
    return VeskSettingsManagerPrivate::settingsMgrPrivInstance;
}

VeskField shortcutsSetting()
{
    // The field acts only as the key for reading the "shortcuts" setting; its empty ids and labels
    // are replaced by what is stored.
    return VeskField::comboBox(QString(), QStringLiteral("shortcuts"), {}, {}, QString());
}

QHash<QString, QString> storedUserKeys()
{
    // The stored setting keeps action names as combo ids and key strings as labels at the same
    // index. After init it holds {"send": "Ctrl+J"}. A repeated id keeps its last label, because
    // QHash::insert replaces.
    const VeskField stored = store()->readGlobalSetting(shortcutsSetting());
    QHash<QString, QString> keys;
    for (int i = 0; i < stored.getComboBoxIds().size(); ++i)
        keys.insert(stored.getComboBoxIds().at(i), stored.getComboBoxLabels().at(i));
    return keys;
}

QTreeWidgetItem *rowOf(QTreeWidget *list, const QString &action)
{
    const QList<QTreeWidgetItem *> found = list->findItems(action, Qt::MatchExactly, 0);
    // The result is null both when no row matches and when several do, so a duplicated row fails
    // the lookup too.
    return found.size() == 1 ? found.first() : nullptr;
}

QLineEdit *captureOf(QTreeWidget *list, QTreeWidgetItem *row)
{
    // Null when the cell has no widget or the widget is not a line edit.
    return qobject_cast<QLineEdit *>(list->itemWidget(row, 3));
}

// One press of the whole combination: QTest::keyClick would press the modifier alone first,
// and a lone modifier is a key of its own here.
void press(QWidget *field, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QKeyEvent event(QEvent::KeyPress, key, modifiers);
    // sendEvent hands the event straight to the field, without focus, so the page need not be
    // shown.
    QApplication::sendEvent(field, &event);
}

} // namespace

class TestShortcutsTab : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_profile.reset(new VeskProfileFixture);
        // "send" has its user key stored; "close" keeps the key it came with.
        store()->writeGlobalSetting(VeskField::comboBox(
            QString(), QStringLiteral("shortcuts"), {QStringLiteral("send")}, {QStringLiteral("Ctrl+J")}, QString()));
        // close lives on m_chat, and send and find live on m_history; tests read a host's
        // QShortcut back through findChild.
        m_chat.reset(new QWidget);
        m_history.reset(new QWidget);
        VeskShortcutsManager *manager = VeskShortcutsManager::getInstance();
        manager->setShortcut(QStringLiteral("close"),
                             new QShortcut(QKeySequence(QStringLiteral("Ctrl+W")), m_chat.get()));
        manager->setShortcut(QStringLiteral("send"),
                             new QShortcut(QKeySequence(QStringLiteral("Ctrl+Return")), m_history.get()));
        manager->setShortcut(QStringLiteral("find"),
                             new QShortcut(QKeySequence(QStringLiteral("Ctrl+F")), m_history.get()));
        // The stored "Ctrl+J" already overrides send's default "Ctrl+Return" when the shortcut is
        // registered.
        QCOMPARE(manager->getShortcutForAction(QStringLiteral("send")), QStringLiteral("Ctrl+J"));
    }
    void cleanup()
    {
        // Deleting the hosts deletes their QShortcuts as Qt children before the manager and
        // profile are destroyed.
        m_chat.reset();
        m_history.reset();
        delete VeskShortcutsManager::instance;
        m_profile.reset();
    }

    void listsEveryLiveAction()
    {
        // A window gone before the page loads leaves nothing behind in the list.
        auto *gone = new QWidget;
        VeskShortcutsManager::getInstance()->setShortcut(QStringLiteral("gone"),
                                                         new QShortcut(QKeySequence(QStringLiteral("F9")), gone));
        delete gone;

        VeskShortcutsTab tab;
        auto *list = tab.findChild<QTreeWidget *>(QStringLiteral("Shortcuts_List"));
        QVERIFY(list);
        QCOMPARE(list->columnCount(), 5);
        // Three rows, for close, send and find; the shortcut of "gone" was deleted with its host.
        QCOMPARE(list->topLevelItemCount(), 3);
        QVERIFY(!rowOf(list, QStringLiteral("gone")));
        QTreeWidgetItem *send = rowOf(list, QStringLiteral("send"));
        QVERIFY(send);
        QCOMPARE(send->text(1), QStringLiteral("Ctrl+J"));
        QCOMPARE(send->text(2), QStringLiteral("Ctrl+Return"));
        QCOMPARE(captureOf(list, send)->width(), 40);
        // Loading the page alone does not count as a change.
        QVERIFY(!tab.isChanged());
    }

    void takenKeysAreRefused_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        // Each row presses a key already in use: Ctrl+W is close's default, Ctrl+J is send's
        // stored user key, and F5 is typed into close's row below but not saved.
        QTest::newRow("default key of another action") << int(Qt::Key_W) << int(Qt::ControlModifier);
        QTest::newRow("user key of another action") << int(Qt::Key_J) << int(Qt::ControlModifier);
        QTest::newRow("unsaved key of another row") << int(Qt::Key_F5) << int(Qt::NoModifier);
    }
    void takenKeysAreRefused()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        VeskShortcutsTab tab;
        auto *list = tab.findChild<QTreeWidget *>(QStringLiteral("Shortcuts_List"));
        QTreeWidgetItem *close = rowOf(list, QStringLiteral("close"));
        QTreeWidgetItem *find = rowOf(list, QStringLiteral("find"));
        // The key from this first press is what the third data row clashes with.
        press(captureOf(list, close), Qt::Key_F5);
        QCOMPARE(close->text(1), QStringLiteral("F5"));
        QVERIFY(tab.isChanged());

        QLineEdit *field = captureOf(list, find);
        // A refused key leaves find's key as it was, and the capture field is emptied after the
        // press either way.
        press(field, key, Qt::KeyboardModifiers(modifiers));
        QCOMPARE(find->text(1), QStringLiteral("Ctrl+F"));
        QVERIFY(field->text().isEmpty());
        // The row's own key is no news either.
        press(field, Qt::Key_F, Qt::ControlModifier);
        QCOMPARE(find->text(1), QStringLiteral("Ctrl+F"));
    }

    void freeKeyFillsTheRow()
    {
        VeskShortcutsTab tab;
        auto *list = tab.findChild<QTreeWidget *>(QStringLiteral("Shortcuts_List"));
        QTreeWidgetItem *close = rowOf(list, QStringLiteral("close"));
        QLineEdit *field = captureOf(list, close);
        press(field, Qt::Key_K, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(close->text(1), QStringLiteral("Ctrl+Shift+K"));
        QVERIFY(field->text().isEmpty());
        QVERIFY(tab.isChanged());
        // Without a modifier keyClick sends a single press, so it can be used here; the second key
        // replaces the first rather than extending a sequence.
        QTest::keyClick(field, Qt::Key_F2);
        QVERIFY(field->text().isEmpty());
        QCOMPARE(close->text(1), QStringLiteral("F2"));

        tab.save();
        // Saving sets F2 on close's QShortcut on m_chat.
        QCOMPARE(m_chat->findChild<QShortcut *>()->key().toString(QKeySequence::PortableText), QStringLiteral("F2"));
        // Every row goes to the registry, the untouched one too.
        QCOMPARE(VeskShortcutsManager::getInstance()->getShortcutForAction(QStringLiteral("send")),
                 QStringLiteral("Ctrl+J"));
    }

    // The keys read whole in their columns, one typed in later too.
    void keysShowWhole()
    {
        // A long default key on a fourth row shows whether column 2 widens to fit.
        VeskShortcutsManager::getInstance()->setShortcut(
            QStringLiteral("next page"), new QShortcut(QKeySequence(QStringLiteral("Ctrl+Shift+PgDown")), m_chat.get()));
        VeskShortcutsTab tab;
        tab.resize(420, 300);
        tab.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tab));
        auto *list = tab.findChild<QTreeWidget *>(QStringLiteral("Shortcuts_List"));
        // What the view needs to show a column's widest text without eliding it.
        const QAbstractItemView *view = list;
        // cut names each of columns 1 and 2 that is narrower than its size hint, for example "1:
        // 80 of 120 px", and is empty when both fit; the same text serves as the check and as the
        // failure message.
        const auto cut = [list, view] {
            QStringList columns;
            for (const int column : {1, 2}) {
                if (list->columnWidth(column) < view->sizeHintForColumn(column))
                    columns << QStringLiteral("%1: %2 of %3 px")
                                   .arg(column)
                                   .arg(list->columnWidth(column))
                                   .arg(view->sizeHintForColumn(column));
            }
            return columns.join(QLatin1String(", "));
        };
        QVERIFY2(cut().isEmpty(), qPrintable(cut()));
        press(captureOf(list, rowOf(list, QStringLiteral("close"))), Qt::Key_PageUp,
              Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier);
        // The label follows QKeySequence's own modifier order, Ctrl, Alt, Shift, not the order of
        // the pressed mask.
        QCOMPARE(rowOf(list, QStringLiteral("close"))->text(1), QStringLiteral("Ctrl+Alt+Shift+PgUp"));
        // QTRY polls with the event loop running, which gives the view time to widen a column
        // after the longer text arrives.
        QTRY_VERIFY2(cut().isEmpty(), qPrintable(cut()));
    }

    void clearThenSaveLeavesNoKey()
    {
        VeskShortcutsTab tab;
        auto *list = tab.findChild<QTreeWidget *>(QStringLiteral("Shortcuts_List"));
        QTreeWidgetItem *send = rowOf(list, QStringLiteral("send"));
        // Column 4's button empties the row's key.
        qobject_cast<QPushButton *>(list->itemWidget(send, 4))->click();
        QVERIFY(send->text(1).isEmpty());
        QVERIFY(tab.isChanged());
        tab.save();
        // The cleared key reaches the live shortcut as an empty sequence.
        QVERIFY(m_history->findChild<QShortcut *>()->key().isEmpty());
        VeskShortcutsManager::getInstance()->writeSettings();
        const QHash<QString, QString> stored = storedUserKeys();
        // contains() tells an empty stored key from a missing one, which value() alone cannot.
        QVERIFY(stored.contains(QStringLiteral("send")));
        QCOMPARE(stored.value(QStringLiteral("send")), QString());
        // close was never edited, yet it is stored with its key as well.
        QCOMPARE(stored.value(QStringLiteral("close")), QStringLiteral("Ctrl+W"));
    }

    // In Polish the list names the actions in Polish; keys stay stored under the English names.
    void namesShowTranslatedKeysStayUnderEnglish()
    {
        const VeskPolishCatalogue polish;
        QVERIFY(polish.isLoaded());

        VeskShortcutsTab tab;
        auto *list = tab.findChild<QTreeWidget *>(QStringLiteral("Shortcuts_List"));
        // Column 0 holds the translated name, so the English one matches no row.
        QVERIFY(!rowOf(list, QStringLiteral("close")));
        QTreeWidgetItem *close = rowOf(list, QStringLiteral("zamknij"));
        QVERIFY(close);
        QCOMPARE(list->headerItem()->text(0), QStringLiteral("nazwa"));
        press(captureOf(list, close), Qt::Key_F2);
        tab.save();
        QCOMPARE(m_chat->findChild<QShortcut *>()->key().toString(QKeySequence::PortableText), QStringLiteral("F2"));
        VeskShortcutsManager::getInstance()->writeSettings();
        // The key is stored under the English action name, not the translated one.
        QCOMPARE(storedUserKeys().value(QStringLiteral("close")), QStringLiteral("F2"));
        QVERIFY(!storedUserKeys().contains(QStringLiteral("zamknij")));
    }

    void restoreDefaultsActsAtOnce()
    {
        {
            VeskShortcutsTab tab;
            auto *list = tab.findChild<QTreeWidget *>(QStringLiteral("Shortcuts_List"));
            tab.findChild<QAbstractButton *>(QStringLiteral("Shortcuts_RestoreDefaults"))->click();
            QCOMPARE(rowOf(list, QStringLiteral("send"))->text(1), QStringLiteral("Ctrl+Return"));
            // Restoring applies at once, so the page has nothing pending.
            QVERIFY(!tab.isChanged());
            // The settings window is cancelled: the page goes without saving.
        }
        // Without any save, the live shortcut is back at its default after the page is destroyed.
        QCOMPARE(m_history->findChild<QShortcut *>()->key().toString(QKeySequence::PortableText),
                 QStringLiteral("Ctrl+Return"));
        // The stored user key is gone too, read straight from the store without writeSettings.
        QCOMPARE(storedUserKeys(), (QHash<QString, QString>()));
    }

private:
    std::unique_ptr<VeskProfileFixture> m_profile;
    std::unique_ptr<QWidget> m_chat;
    std::unique_ptr<QWidget> m_history;
};

VESK_TEST_MAIN(TestShortcutsTab)
#include "tst_shortcutstab.moc"
