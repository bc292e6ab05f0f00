/*
 * Checks the shortcut manager singleton against a fresh profile fixture per test. User keys go
 * into the global settings store as one combo-box field named "shortcuts", with action names as
 * ids and keys as labels. Each test then gets the manager with getInstance, registers QShortcut
 * objects under action names and asserts the resulting keys, lookups by name and by key, restoring
 * defaults, release and destruction of shortcuts, and what reaches the store on writeSettings or
 * on deleting the manager. cleanup deletes the singleton before dropping the profile, so every
 * test starts with a manager that reads the store anew.
 */
#include "vesktest.h"

#include "veskcataloguewatch.h"
#include "veskprofilefixture.h"

#include "veskfield.h"
#include "veskprofilemanager.h"
#include "vesksettingsmanager.h"
#include "vesksettingsmanager_p.h"
#include "veskshortcutactions.h"
#include "veskshortcutsmanager.h"

#include <QSettings>
#include <QShortcut>

namespace {

// Reaches the settings manager's private singleton, so tests can write and inspect the raw global
// settings that the shortcut manager reads and writes.
VeskSettingsManagerPrivate *store()
{
    return VeskSettingsManagerPrivate::settingsMgrPrivInstance;
}

void storeUserKeys(const QStringList &actions, const QStringList &keys)
{
    // Actions and keys are paired by position, the same way storedUserKeys reads them back, so
    // both lists are expected to have the same length.
    store()->writeGlobalSetting(VeskField::comboBox(QString(), QStringLiteral("shortcuts"), actions, keys, QString()));
}

// The user's keys as they are stored, action by action.
QHash<QString, QString> storedUserKeys()
{
    // The read passes a combo-box field with the same name and empty lists, and the stored ids and
    // labels come back in the returned field.
    const VeskField stored =
        store()->readGlobalSetting(VeskField::comboBox(QString(), QStringLiteral("shortcuts"), {}, {}, QString()));
    QHash<QString, QString> keys;
    // Ids and labels are paired by index; if an id appears twice, QHash::insert keeps the later
    // label.
    for (int i = 0; i < stored.getComboBoxIds().size(); ++i)
        keys.insert(stored.getComboBoxIds().at(i), stored.getComboBoxLabels().at(i));
    return keys;
}

QString keyOf(const QShortcut *shortcut)
{
    // PortableText gives names such as "Ctrl+K" that do not depend on the platform's native
    // modifier names, so the string comparisons hold on any system.
    return shortcut->key().toString(QKeySequence::PortableText);
}

} // namespace

class TestShortcuts : public QObject
{
    Q_OBJECT

private slots:
    // Each test gets its own profile, so keys stored by one test never reach the next.
    void init() { m_profile.reset(new VeskProfileFixture); }
    void cleanup()
    {
        // Deleting the manager must clear the static instance pointer, checked next; otherwise the
        // next test's getInstance would hand back a deleted object.
        delete VeskShortcutsManager::instance;
        QVERIFY(!VeskShortcutsManager::instance);
        // The profile is dropped only after the manager, because deleting the manager can write to
        // the store (see keysOfUnregisteredActionsAreIgnored).
        m_profile.reset();
    }

    void userKeyAppliesAtRegistration()
    {
        // The built-in Close action is stored as "close", and its default key is Ctrl+W, as
        // getDefault confirms below.
        const VeskShortcutAction &action = VeskShortcutActions::Close;
        QCOMPARE(action.storedName(), QStringLiteral("close"));
        // The user key is in the store before the manager is first created.
        storeUserKeys({QStringLiteral("close")}, {QStringLiteral("Ctrl+K")});
        VeskShortcutsManager *manager = VeskShortcutsManager::getInstance();
        // Repeated getInstance calls return the same object.
        QCOMPARE(VeskShortcutsManager::getInstance(), manager);

        QWidget chat;
        QWidget history;
        // Both windows create their shortcut with the action's default key; registering the
        // shortcut replaces that key with the stored Ctrl+K.
        auto *chatClose = new QShortcut(QKeySequence(QLatin1String(action.defaultKey)), &chat);
        auto *historyClose = new QShortcut(QKeySequence(QLatin1String(action.defaultKey)), &history);
        manager->setShortcut(action.storedName(), chatClose);
        QCOMPARE(keyOf(chatClose), QStringLiteral("Ctrl+K"));
        manager->setShortcut(action.storedName(), historyClose);
        QCOMPARE(keyOf(historyClose), QStringLiteral("Ctrl+K"));
        // getDefault reports the key the shortcut was created with, while getShortcutForAction
        // reports the user key in force.
        QCOMPARE(manager->getDefault(QStringLiteral("close")), QStringLiteral("Ctrl+W"));
        QCOMPARE(manager->getShortcutForAction(QStringLiteral("close")), QStringLiteral("Ctrl+K"));

        // A key chosen now reaches every window that registered the name; the list shows
        // the name once, with the shortcut registered last.
        manager->setShortcut(QStringLiteral("close"), QStringLiteral("Ctrl+J"));
        QCOMPARE(keyOf(historyClose), QStringLiteral("Ctrl+J"));
        QCOMPARE(keyOf(chatClose), QStringLiteral("Ctrl+J"));
        QCOMPARE(manager->getShortcutForAction(QStringLiteral("close")), QStringLiteral("Ctrl+J"));
        // The list keeps one entry per name, pointing at the shortcut registered last
        // (historyClose here).
        QCOMPARE(manager->getShortcuts().size(), 1);
        QCOMPARE(manager->getShortcuts().value(QStringLiteral("close")), historyClose);
        // While one lives, the name stays listed.
        delete historyClose;
        // Once the last-registered shortcut is deleted, the entry falls back to chatClose, which
        // is still alive.
        QCOMPARE(manager->getShortcuts().value(QStringLiteral("close")), chatClose);
    }

    // One name, two windows that start with different keys: each gets its own back.
    void defaultsAreEachShortcutsOwn()
    {
        // Restoring defaults gives each shortcut the key it had when it was registered, not one
        // key per name: Ctrl+S for chat and Alt+S for tabs, although Ctrl+J had been applied to
        // both.
        VeskShortcutsManager *manager = VeskShortcutsManager::getInstance();
        QWidget chat;
        QWidget tabs;
        auto *chatSend = new QShortcut(QKeySequence(QStringLiteral("Ctrl+S")), &chat);
        auto *tabsSend = new QShortcut(QKeySequence(QStringLiteral("Alt+S")), &tabs);
        manager->setShortcut(QStringLiteral("send message"), chatSend);
        manager->setShortcut(QStringLiteral("send message"), tabsSend);
        manager->setShortcut(QStringLiteral("send message"), QStringLiteral("Ctrl+J"));
        QCOMPARE(keyOf(chatSend), QStringLiteral("Ctrl+J"));
        manager->restoreDefaults();
        QCOMPARE(keyOf(chatSend), QStringLiteral("Ctrl+S"));
        QCOMPARE(keyOf(tabsSend), QStringLiteral("Alt+S"));
    }

    void keysAreComparedInPortableForm()
    {
        // "Ctrl+m" is stored in lower case and "Ctrl+Shift+R" in one modifier order; the lookups
        // below still match, so keys are compared in their portable form rather than as typed.
        storeUserKeys({QStringLiteral("mute"), QStringLiteral("rename")},
                      {QStringLiteral("Ctrl+m"), QStringLiteral("Ctrl+Shift+R")});
        VeskShortcutsManager *manager = VeskShortcutsManager::getInstance();
        QWidget window;
        auto *mute = new QShortcut(QKeySequence(QStringLiteral("Ctrl+M")), &window);
        manager->setShortcut(QStringLiteral("mute"), mute);
        QCOMPARE(keyOf(mute), QStringLiteral("Ctrl+M"));

        // Both spellings of the mute key match. "Shift+Ctrl+R" finds rename although rename has no
        // registered shortcut, "Ctrl+R" does not match because Shift is part of the stored key,
        // and an empty key finds nothing.
        QCOMPARE(manager->getActionForShortcut(QStringLiteral("Ctrl+M")), QStringLiteral("mute"));
        QCOMPARE(manager->getActionForShortcut(QStringLiteral("Ctrl+m")), QStringLiteral("mute"));
        QCOMPARE(manager->getActionForShortcut(QStringLiteral("Shift+Ctrl+R")), QStringLiteral("rename"));
        QCOMPARE(manager->getActionForShortcut(QStringLiteral("Ctrl+R")), QString());
        QCOMPARE(manager->getActionForShortcut(QString()), QString());
    }

    void defaultsAreNotUserKeys()
    {
        VeskShortcutsManager *manager = VeskShortcutsManager::getInstance();
        QWidget window;
        // The shortcut is owned by window and goes away with it at the end of the test.
        manager->setShortcut(QStringLiteral("quit"), new QShortcut(QKeySequence(QStringLiteral("Ctrl+Q")), &window));
        QCOMPARE(manager->getShortcutForAction(QStringLiteral("quit")), QStringLiteral("Ctrl+Q"));
        // Lookup by key only covers user keys: Ctrl+Q is just quit's default, so it maps to no
        // action. Names never registered give empty strings from both getShortcutForAction and
        // getDefault.
        QCOMPARE(manager->getActionForShortcut(QStringLiteral("Ctrl+Q")), QString());
        QCOMPARE(manager->getShortcutForAction(QStringLiteral("never registered")), QString());
        QCOMPARE(manager->getDefault(QStringLiteral("never registered")), QString());
    }

    void restoreDefaultsStoresAnEmptySetting()
    {
        // Two user keys are stored but only "close" gets registered; restoreDefaults must drop
        // both.
        storeUserKeys({QStringLiteral("close"), QStringLiteral("quit")},
                      {QStringLiteral("Ctrl+K"), QStringLiteral("Alt+F4")});
        VeskShortcutsManager *manager = VeskShortcutsManager::getInstance();
        QWidget window;
        auto *close = new QShortcut(QKeySequence(QStringLiteral("Ctrl+W")), &window);
        manager->setShortcut(QStringLiteral("close"), close);
        QCOMPARE(keyOf(close), QStringLiteral("Ctrl+K"));

        // After restoring, the old user keys and the default Ctrl+W all map to no action, "close"
        // reports its default again, and the store holds a "shortcuts" entry whose list is empty
        // rather than no entry at all.
        manager->restoreDefaults();
        QCOMPARE(keyOf(close), QStringLiteral("Ctrl+W"));
        QCOMPARE(manager->getActionForShortcut(QStringLiteral("Ctrl+K")), QString());
        QCOMPARE(manager->getActionForShortcut(QStringLiteral("Alt+F4")), QString());
        QCOMPARE(manager->getActionForShortcut(QStringLiteral("Ctrl+W")), QString());
        QCOMPARE(manager->getShortcutForAction(QStringLiteral("close")), QStringLiteral("Ctrl+W"));
        QVERIFY(store()->globals->contains(QStringLiteral("shortcuts")));
        QCOMPARE(storedUserKeys(), (QHash<QString, QString>()));
    }

    void keysOfUnregisteredActionsAreIgnored()
    {
        VeskShortcutsManager *manager = VeskShortcutsManager::getInstance();
        // "open archive" has no registered shortcut, so the key is dropped and neither lookup sees
        // it.
        manager->setShortcut(QStringLiteral("open archive"), QStringLiteral("Ctrl+Y"));
        QCOMPARE(manager->getShortcutForAction(QStringLiteral("open archive")), QString());
        QCOMPARE(manager->getActionForShortcut(QStringLiteral("Ctrl+Y")), QString());

        // The attempt still counts as a change: the (empty) keys are written at shutdown.
        QVERIFY(!store()->globals->contains(QStringLiteral("shortcuts")));
        // The write happens when the manager is deleted, not in setShortcut.
        delete manager;
        QVERIFY(store()->globals->contains(QStringLiteral("shortcuts")));
        QCOMPARE(storedUserKeys(), (QHash<QString, QString>()));
    }

    void releasedAndDestroyedShortcutsAreNeverTouched()
    {
        VeskShortcutsManager *manager = VeskShortcutsManager::getInstance();
        // bar has no parent, so deleting it destroys the "Find next" shortcut with it, without
        // releaseShortcuts; the list shrinks from 3 to 2.
        auto *bar = new QWidget;
        QWidget chat;
        manager->setShortcut(QStringLiteral("Find next"), new QShortcut(QKeySequence(Qt::Key_F3), bar));
        auto *send = new QShortcut(QKeySequence(QStringLiteral("Ctrl+S")), &chat);
        manager->setShortcut(QStringLiteral("send message"), send);
        manager->setShortcut(QStringLiteral("minimize"), new QShortcut(QKeySequence(QStringLiteral("Ctrl+M")), &chat));
        QCOMPARE(manager->getShortcuts().size(), 3);

        delete bar; // gone with its widget, never released
        QCOMPARE(manager->getShortcuts().size(), 2);
        // With its shortcut gone, "Find next" ignores the new key F4 and still reports the F3 it
        // was registered with.
        manager->setShortcut(QStringLiteral("Find next"), QStringLiteral("F4"));
        QCOMPARE(manager->getShortcutForAction(QStringLiteral("Find next")), QStringLiteral("F3"));

        // Releasing chat takes both of its shortcuts off the list while they are still alive, so
        // later key changes and restoreDefaults leave send at Ctrl+S.
        manager->releaseShortcuts(&chat);
        QVERIFY(manager->getShortcuts().isEmpty());
        manager->setShortcut(QStringLiteral("send message"), QStringLiteral("Alt+S"));
        QCOMPARE(keyOf(send), QStringLiteral("Ctrl+S"));
        // The released name still reports the key its shortcut had when registered, not the Alt+S
        // set after release.
        QCOMPARE(manager->getShortcutForAction(QStringLiteral("send message")), QStringLiteral("Ctrl+S"));
        manager->restoreDefaults(); // defaults of names with no live shortcut are left alone
        QCOMPARE(keyOf(send), QStringLiteral("Ctrl+S"));
    }

    void userKeysSurviveARestart()
    {
        VeskShortcutsManager *manager = VeskShortcutsManager::getInstance();
        {
            QWidget window;
            // The shortcut is released before its window is destroyed at the end of this block;
            // the user key Ctrl+Shift+N stays with the manager.
            manager->setShortcut(QStringLiteral("new chat"),
                                 new QShortcut(QKeySequence(QStringLiteral("Ctrl+N")), &window));
            manager->setShortcut(QStringLiteral("new chat"), QStringLiteral("Ctrl+Shift+N"));
            manager->releaseShortcuts(&window);
        }
        // Deleting the manager writes the key, which the stored map below confirms.
        delete manager;
        QCOMPARE(storedUserKeys(),
                 (QHash<QString, QString> {{QStringLiteral("new chat"), QStringLiteral("Ctrl+Shift+N")}}));

        // After the restart the profile named "test" is loaded again, so the new manager reads the
        // key written above.
        m_profile->restart();
        VeskProfileManager::getInstance()->loadProfile(QStringLiteral("test"));
        manager = VeskShortcutsManager::getInstance();
        QWidget window;
        auto *newChat = new QShortcut(QKeySequence(QStringLiteral("Ctrl+N")), &window);
        manager->setShortcut(QStringLiteral("new chat"), newChat);
        QCOMPARE(keyOf(newChat), QStringLiteral("Ctrl+Shift+N"));
    }

    // Keys stay under the English names in Polish too; a key that an earlier version stored
    // under the translated name is found, and stored under the English one from then on.
    void keysAreStoredUnderTheEnglishName()
    {
        // With the Polish catalogue loaded, displayName translates a known name and returns an
        // unknown one such as "a tool ->entry" unchanged.
        const VeskPolishCatalogue polish;
        QVERIFY(polish.isLoaded());
        QCOMPARE(VeskShortcutsManager::displayName(QStringLiteral("close")), QStringLiteral("zamknij"));
        QCOMPARE(VeskShortcutsManager::displayName(QStringLiteral("a tool ->entry")), QStringLiteral("a tool ->entry"));

        // One key is stored under the English name and two under Polish translations, as the
        // comment above describes for keys from an earlier version.
        storeUserKeys({QStringLiteral("close"), QStringLiteral("minimalizuj"), QStringLiteral("zmień nazwę")},
                      {QStringLiteral("Ctrl+K"), QStringLiteral("Ctrl+Alt+M"), QStringLiteral("F2")});
        VeskShortcutsManager *manager = VeskShortcutsManager::getInstance();
        QWidget chat;
        auto *close = new QShortcut(QKeySequence(QStringLiteral("Ctrl+W")), &chat);
        auto *minimize = new QShortcut(QKeySequence(QStringLiteral("Ctrl+M")), &chat);
        // Registering under the English names picks up Ctrl+K from the English entry and
        // Ctrl+Alt+M from the translated one.
        manager->setShortcut(VeskShortcutActions::Close.storedName(), close);
        manager->setShortcut(VeskShortcutActions::Minimize.storedName(), minimize);
        QCOMPARE(keyOf(close), QStringLiteral("Ctrl+K"));
        QCOMPARE(keyOf(minimize), QStringLiteral("Ctrl+Alt+M"));
        // Found before its window registers it, as menus ask.
        QCOMPARE(manager->getShortcutForAction(VeskShortcutActions::Rename.storedName()), QStringLiteral("F2"));
        // Lookup by key returns the English name "minimize", not the translated name it was found
        // under.
        QCOMPARE(manager->getActionForShortcut(QStringLiteral("Ctrl+Alt+M")), QStringLiteral("minimize"));

        manager->setShortcut(QStringLiteral("close"), QStringLiteral("Ctrl+J"));
        // After an explicit write, "close" holds its new key and "minimize" is moved to its
        // English name. "zmień nazwę" stays under the translated name, because rename was looked
        // up but never registered.
        manager->writeSettings();
        QCOMPARE(storedUserKeys(),
                 (QHash<QString, QString> {{QStringLiteral("close"), QStringLiteral("Ctrl+J")},
                                           {QStringLiteral("minimize"), QStringLiteral("Ctrl+Alt+M")},
                                           {QStringLiteral("zmień nazwę"), QStringLiteral("F2")}}));
    }

    void nothingIsWrittenWithoutChanges()
    {
        // Neither an explicit write nor deleting the manager stores anything when no key was
        // changed: the "shortcuts" entry is still absent.
        VeskShortcutsManager::getInstance()->writeSettings();
        delete VeskShortcutsManager::instance;
        QVERIFY(!store()->globals->contains(QStringLiteral("shortcuts")));
    }

private:
    // Replaced in init and reset in cleanup, so it lives for exactly one test.
    QScopedPointer<VeskProfileFixture> m_profile;
};

VESK_TEST_MAIN(TestShortcuts)
#include "tst_shortcuts.moc"
