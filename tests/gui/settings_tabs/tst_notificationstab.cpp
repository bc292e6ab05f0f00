/*
 * Drives the notification settings tab through its tree of events and rules, and checks the
 * module's rules and each event's rules file after each action. init installs two test methods,
 * registers two events in reverse alphabetical order, gives "alpha_event" one rule, then shows a
 * fresh tab and finds its tree. The tests select items, press the tab's tool buttons or keys and
 * answer the action dialog. cleanup destroys the tab first, then removes every rule that uses one
 * of the two test methods before uninstalling them and tearing down the fixture.
 */
#include "vesktest.h"

#include "recordingmethod.h"
#include "veskbusrecorder.h"
#include "veskfakeaudiobackend.h"
#include "veskguifixture.h"
#include "veskprofilefixture.h"
#include "veskscriptedmodals.h"
#include "vesktestaccounts.h"

#include "veskaccountconnection.h"
#include "veskaudio.h"
#include "veskconstrange.h"
#include "veskguiplugin.h"
#include "vesknotificationactiondialog.h"
#include "vesknotificationmodule.h"
#include "vesknotificationrule.h"
#include "vesknotificationstab.h"
#include "veskroster.h"
#include "vesksettingsmanager.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeWidget>

namespace {

// A method with nothing to set.
class BareMethod : public VeskNotificationMethod
{
public:
    // Posting does nothing: this method exists so the dialog can offer a method whose settings
    // page has no edits.
    void postNotification(unsigned int, VeskNotification *, const QString &, const QString &, const QString &,
                          const QString &, const QList<VeskField> &, const VeskPluginAction &,
                          const QList<VeskArg> &) override
    { }
    // The id is what rules and the rules file store, while the action name "bare" is the label the
    // tree and the method combo box show.
    QString getId() const override { return QStringLiteral("bare_method"); }
    QString getActionName() const override { return QStringLiteral("bare"); }
    // An empty icon, so a rule switched to this method shows an item with a null icon.
    QString getActionIcon() const override { return QString(); }
};

// Reads the stored rules of one event from "notifications/<eventId>" under the settings directory.
// It returns the "<missing>" marker when the file cannot be opened, so a missing file never
// compares equal to an empty or expected content.
QByteArray rulesFile(const QString &eventId)
{
    QFile file(VeskSettingsManager::getInstance()->getSettingsDir() + QStringLiteral("notifications/") + eventId);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

} // namespace

class TestNotificationsTab : public QObject
{
    Q_OBJECT

private slots:
    // "zeta_event" is registered before "alpha_event" so a sorted tree shows that the tab sorts
    // and does not keep registration order. The methods are installed before the rule that names
    // "recording_method" by id is added.
    void init()
    {
        m_world = std::make_unique<VeskGuiFixture>();
        m_module = VeskNotificationModule::getInstance();
        m_module->installNotificationMethod(&m_recording);
        m_module->installNotificationMethod(&m_bare);
        m_module->registerNotification(QStringLiteral("zeta_event"), QStringLiteral("Zeta"), QString(),
                                       QStringLiteral("Last event"));
        m_module->registerNotification(QStringLiteral("alpha_event"), QStringLiteral("Alpha"), QString(),
                                       QStringLiteral("First event"));
        QList<VeskField> none;
        m_module->addNotificationRule(QStringLiteral("alpha_event"), QStringLiteral("recording_method"), none);
        m_tab = std::make_unique<VeskNotificationsTab>();
        m_tab->show();
        m_tree = m_tab->findChild<QTreeWidget *>(QStringLiteral("Notifications_List"));
        QVERIFY(m_tree);
    }
    // Rules are removed while their methods are still installed, and only rules of the two test
    // methods, so rules from elsewhere stay.
    void cleanup()
    {
        m_tab.reset();
        for (VeskNotificationRule *rule : vesk_constRange(m_module->getNotificationRules())) {
            if (rule->getMethod() == &m_recording || rule->getMethod() == &m_bare)
                m_module->removeNotificationRule(rule);
        }
        m_module->uninstallNotificationMethod(&m_recording);
        m_module->uninstallNotificationMethod(&m_bare);
        m_world.reset();
    }

    // Hiding and showing the tab must bring in new events and drop removed rules while keeping the
    // existing items: the same alpha pointer keeps its local rename, so the tree is updated in
    // place, not rebuilt.
    void showKeepsTheTreeInStep()
    {
        QTreeWidgetItem *alpha = eventItem("Alpha");
        QVERIFY(alpha);
        QVERIFY(isSorted());
        // An event that has rules is shown in bold.
        QVERIFY(alpha->font(0).bold());
        QCOMPARE(alpha->childCount(), 1);
        QCOMPARE(alpha->child(0)->text(0), QStringLiteral("record"));

        m_tab->hide();
        alpha->setText(0, QStringLiteral("Renamed here"));
        m_module->registerNotification(QStringLiteral("beta_event"), QStringLiteral("Beta"), QString(), QString());
        m_module->removeNotificationRule(
            m_module->getNotificationRule(QStringLiteral("alpha_event"), QStringLiteral("recording_method")));
        m_tab->show();
        // isSorted also needs more than two top-level items to pass.
        QVERIFY(eventItem("Beta"));
        QCOMPARE(alpha->text(0), QStringLiteral("Renamed here"));
        QCOMPARE(alpha->childCount(), 0);
        QVERIFY(isSorted());
    }

    // Each case lists the selected items and the expected enabled state of Add, Edit, Remove and
    // Test. An event with rules allows Add, Remove and Test, and one without rules loses Remove. A
    // rule allows Add, Edit and Remove but not Test, while nothing selected or two events disable
    // all four.
    void buttonsFollowTheSelection()
    {
        QTreeWidgetItem *alpha = eventItem("Alpha");
        QTreeWidgetItem *zeta = eventItem("Zeta");
        struct Case
        {
            QList<QTreeWidgetItem *> selected;
            bool add, edit, remove, test;
        };
        // Multi-selection lets the last case select two events at once.
        m_tree->setSelectionMode(QAbstractItemView::MultiSelection);
        const QList<Case> cases = {
            {{}, false, false, false, false},
            {{alpha}, true, false, true, true},
            {{zeta}, true, false, false, true},
            {{alpha->child(0)}, true, true, true, false},
            {{alpha, zeta}, false, false, false, false},
        };
        for (const Case &c : cases) {
            // Each case starts from an empty selection so no earlier case leaks into it.
            m_tree->clearSelection();
            for (QTreeWidgetItem *item : c.selected)
                item->setSelected(true);
            QCOMPARE(button("Add")->isEnabled(), c.add);
            QCOMPARE(button("Edit")->isEnabled(), c.edit);
            QCOMPARE(button("Remove")->isEnabled(), c.remove);
            QCOMPARE(button("Test")->isEnabled(), c.test);
        }
    }

    // With a rule selected, Add creates the new rule under that rule's event, through a
    // window-modal dialog. Afterwards alpha still holds both rules and stays collapsed, and the
    // written file holds the new field value.
    void addToTheSelectedRulesEvent()
    {
        QTreeWidgetItem *alpha = eventItem("Alpha");
        alpha->setExpanded(false);
        QTreeWidgetItem *rule = alpha->child(0);
        // Selected without scrolling to it, which would expand the event.
        rule->setSelected(true);
        button("Add")->click();
        VeskNotificationActionDialog *dialog = openDialog();
        QVERIFY(dialog);
        QCOMPARE(dialog->windowModality(), Qt::WindowModal);
        chooseMethod(dialog, QStringLiteral("record"));
        // The record method's field edit is found by its object name; "loud" is then looked for in
        // the rules file.
        dialog->findChild<QLineEdit *>(QStringLiteral("VeskFieldtone"))->setText(QStringLiteral("loud"));
        dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();

        QCOMPARE(alpha->childCount(), 2);
        QVERIFY(rule->isExpanded());
        QVERIFY(!alpha->isExpanded());
        const QList<VeskNotificationRule *> rules = m_module->getNotificationRules();
        int ofAlpha = 0;
        // The bool adds 1 for each rule of "alpha_event" across all the module's rules.
        for (VeskNotificationRule *each : rules)
            ofAlpha += each->getNotification()->getId() == QLatin1String("alpha_event");
        QCOMPARE(ofAlpha, 2);
        QVERIFY(rulesFile(QStringLiteral("alpha_event")).contains("loud"));
    }

    // Choosing another method while editing replaces the rule: the item takes the bare label and
    // null icon, and the module and file hold "bare_method" instead of "recording_method".
    void editIntoAnotherMethod()
    {
        QTreeWidgetItem *item = eventItem("Alpha")->child(0);
        m_tree->setCurrentItem(item);
        button("Edit")->click();
        VeskNotificationActionDialog *dialog = openDialog();
        QVERIFY(dialog);
        // The dialog opens on the rule's current method.
        QCOMPARE(dialog->findChild<QComboBox *>()->currentText(), QStringLiteral("record"));
        chooseMethod(dialog, QStringLiteral("bare"));
        // Nothing to set: an empty page.
        QWidget *page = dialog->findChild<QStackedWidget *>()->currentWidget();
        QVERIFY(page->findChildren<QLineEdit *>().isEmpty());
        dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();

        QCOMPARE(item->text(0), QStringLiteral("bare"));
        QVERIFY(item->icon(0).isNull());
        QVERIFY(m_module->getNotificationRule(QStringLiteral("alpha_event"), QStringLiteral("bare_method")));
        QVERIFY(!m_module->getNotificationRule(QStringLiteral("alpha_event"), QStringLiteral("recording_method")));
        QVERIFY(rulesFile(QStringLiteral("alpha_event")).contains("bare_method"));
    }

    // Cancel after changing the method leaves the item label, the module rule and the file bytes
    // exactly as before.
    void cancelChangesNothing()
    {
        QTreeWidgetItem *item = eventItem("Alpha")->child(0);
        m_tree->setCurrentItem(item);
        const QByteArray before = rulesFile(QStringLiteral("alpha_event"));
        button("Edit")->click();
        VeskNotificationActionDialog *dialog = openDialog();
        QVERIFY(dialog);
        chooseMethod(dialog, QStringLiteral("bare"));
        dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Cancel)->click();
        QCOMPARE(item->text(0), QStringLiteral("record"));
        QVERIFY(m_module->getNotificationRule(QStringLiteral("alpha_event"), QStringLiteral("recording_method")));
        QCOMPARE(rulesFile(QStringLiteral("alpha_event")), before);
    }

    // A second rule is added to the module directly, so the tab is hidden and shown to pick it up.
    // Delete on a selected event removes all of its rules but keeps the event, and the file then
    // holds exactly "<rules/>".
    void removeAnEventsRules()
    {
        QList<VeskField> none;
        m_module->addNotificationRule(QStringLiteral("alpha_event"), QStringLiteral("bare_method"), none);
        m_tab->hide();
        m_tab->show();
        QTreeWidgetItem *alpha = eventItem("Alpha");
        QCOMPARE(alpha->childCount(), 2);
        m_tree->setCurrentItem(alpha);

        // Delete only while the tree has the focus.
        m_tab->activateWindow();
        button("Add")->setFocus();
        QTest::keyClick(button("Add"), Qt::Key_Delete);
        QCOMPARE(alpha->childCount(), 2);
        m_tree->setFocus();
        // Focus changes may arrive later, so this waits until the tree has it.
        QTRY_VERIFY(m_tree->hasFocus());
        QTest::keyClick(m_tree, Qt::Key_Delete);
        QCOMPARE(alpha->childCount(), 0);
        QVERIFY(eventItem("Alpha"));
        QCOMPARE(rulesFile(QStringLiteral("alpha_event")), QByteArray("<rules/>"));
    }

    // With a rule selected, calling the test slot directly posts nothing, so the slot itself
    // checks the selection, not just the disabled button. With the event selected, Test posts
    // exactly one notification, whose first argument is the event id.
    void testPostsOneSample()
    {
        VeskTestAccounts &accounts = m_world->accounts();
        VeskAccountConnection *account = accounts.add(QStringLiteral("me@host"));
        VeskRoster::getInstance()->addContact(
            account, QStringLiteral("a@host"), QStringLiteral("a"),
            accounts.protocol().createPresenceWithFlag(VeskPresence::Unavailable, QString()), QStringLiteral("G"),
            QString(), VeskSubscriptionType());
        VeskBusRecorder listener(QStringLiteral("Listener"));
        listener.enterTable();
        // Leaves the table even when a check below returns early.
        auto leave = qScopeGuard([&] { listener.leaveTable(); });
        listener.connectTo(QStringLiteral("__VeskPluginCore"), QStringLiteral("post_notification"));

        m_tree->setCurrentItem(eventItem("Alpha")->child(0));
        QVERIFY(!button("Test")->isEnabled());
        QMetaObject::invokeMethod(m_tab.get(), "testNotificationAction");
        QVERIFY(listener.log->isEmpty());

        m_tree->setCurrentItem(eventItem("Alpha"));
        button("Test")->click();
        QCOMPARE(listener.log->size(), 1);
        QCOMPARE(listener.log->first().args.at(0).toString(), QStringLiteral("alpha_event"));
    }

    // A sample of an event that plays a sound says so when no sound device was found.
    void testSaysWhenNoSoundDevice()
    {
        VeskTestAccounts &accounts = m_world->accounts();
        VeskRoster::getInstance()->addContact(
            accounts.add(QStringLiteral("me@host")), QStringLiteral("a@host"), QStringLiteral("a"),
            accounts.protocol().createPresenceWithFlag(VeskPresence::Unavailable, QString()), QStringLiteral("G"),
            QString(), VeskSubscriptionType());
        // The fake backend reports no device until deviceAvailable is set and records each played
        // file.
        auto *backend = new VeskFakeAudioBackend;
        backend->deviceAvailable = false;
        VeskAudio::setBackend(backend);
        // Each sample comes long after the one before: none is dropped as a repeat.
        static qint64 now = 0;
        // "now" is static so the captureless lambda can reach it; each call moves the clock one
        // hour ahead, 3600000 ms, then 7200000 ms.
        VeskNotificationModule::setClock([] { return now += 3600 * 1000; });
        // Puts back the default backend and clock even when a check fails, so later tests do not
        // run against the fake.
        auto restore = qScopeGuard([] {
            VeskAudio::setBackend(nullptr);
            VeskNotificationModule::setClock(nullptr);
        });
        VeskScriptedModals modals;
        m_tree->setCurrentItem(eventItem("Alpha"));

        // No sound among its rules: nothing to say.
        button("Test")->click();
        QVERIFY(modals.seen.isEmpty());

        QTemporaryDir folder;
        QFile bell(folder.filePath(QStringLiteral("bell.wav")));
        // The sound rule needs an existing file; four bytes are written and flushed so it is on
        // disk before Test plays it.
        QVERIFY(bell.open(QIODevice::WriteOnly) && bell.write("RIFF") == 4 && bell.flush());
        QList<VeskField> sound {VeskField::soundEdit(QString(), QStringLiteral("sound_file"), bell.fileName())};
        m_module->addNotificationRule(QStringLiteral("alpha_event"), QStringLiteral("vesk_sound_notification_method"),
                                      sound);
        m_tab->hide();
        m_tab->show();
        m_tree->setCurrentItem(eventItem("Alpha"));
        // One OK press is queued for the expected "no sound device" box; boxes beyond the queue
        // are counted in modals.unexpected.
        modals.enqueue(VeskScriptedModals::press(QMessageBox::Ok));
        button("Test")->click();
        QCOMPARE(modals.seen.size(), 1);
        QCOMPARE(modals.seen.first().text, QStringLiteral("No sound device was found: the sound cannot be played."));
        // The sound is still handed to the backend even though the message is shown.
        QCOMPARE(backend->playedFiles.size(), 1);

        // With a device found the sample plays again and no second message appears.
        backend->deviceAvailable = true;
        button("Test")->click();
        QCOMPARE(modals.seen.size(), 1);
        QCOMPARE(backend->playedFiles.size(), 2);
        QCOMPARE(modals.unexpected, 0);
        // cleanup removes only rules of the two test methods, so the sound rule is removed here.
        m_module->removeNotificationRule(m_module->getNotificationRule(
            QStringLiteral("alpha_event"), QStringLiteral("vesk_sound_notification_method")));
    }

private:
    // True when the top-level labels are in ascending QString order and there are more than two,
    // so a near-empty tree never passes.
    bool isSorted() const
    {
        QStringList labels;
        for (int i = 0; i < m_tree->topLevelItemCount(); ++i)
            labels.append(m_tree->topLevelItem(i)->text(0));
        QStringList sorted = labels;
        std::sort(sorted.begin(), sorted.end());
        return labels.size() > 2 && labels == sorted;
    }
    // findItems without Qt::MatchRecursive searches top-level items only, so this matches events,
    // not rules. It returns nullptr unless exactly one event has that label.
    QTreeWidgetItem *eventItem(const char *label) const
    {
        const QList<QTreeWidgetItem *> found = m_tree->findItems(QLatin1String(label), Qt::MatchExactly, 0);
        return found.size() == 1 ? found.first() : nullptr;
    }
    // Tool buttons are named "Notifications_<name>Button", so button("Add") finds
    // "Notifications_AddButton".
    QToolButton *button(const char *name) const
    {
        return m_tab->findChild<QToolButton *>(QStringLiteral("Notifications_") + QLatin1String(name)
                                               + QStringLiteral("Button"));
    }
    // A dialog that exists but is hidden counts as not open.
    VeskNotificationActionDialog *openDialog() const
    {
        auto *dialog = m_tab->findChild<VeskNotificationActionDialog *>();
        return dialog && dialog->isVisible() ? dialog : nullptr;
    }
    // Selects by shown text; findText gives -1 for an unknown name, which clears the combo box.
    static void chooseMethod(VeskNotificationActionDialog *dialog, const QString &name)
    {
        auto *box = dialog->findChild<QComboBox *>();
        box->setCurrentIndex(box->findText(name));
    }

    std::unique_ptr<VeskGuiFixture> m_world;
    // Both methods are installed by address, so they must stay alive until cleanup uninstalls
    // them.
    RecordingMethod m_recording;
    BareMethod m_bare;
    VeskNotificationModule *m_module = nullptr;
    std::unique_ptr<VeskNotificationsTab> m_tab;
    // Owned by the tab: it becomes dangling once m_tab is reset.
    QTreeWidget *m_tree = nullptr;
};

VESK_TEST_MAIN(TestNotificationsTab)
#include "tst_notificationstab.moc"
