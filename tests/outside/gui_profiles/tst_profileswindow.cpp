/*
 * Tests the profile selection window, which runs its dialog inside its constructor. So each test
 * queues answers in VeskScriptedModals before building VeskProfilesWindow, and they are used in
 * the order dialogs open: the window first, then any question it raises. The helper factories
 * return answers that pick a list row, click a named button, type into a QInputDialog or read the
 * preselected row, and they chain so one run of the window does several things. A button's own
 * questions take the next queued answers before the chain goes on. init gives each test a fixture
 * with profiles "Alice" and "bob", and the tests check result(), getProfile(), the manager's list
 * and seen dialog texts.
 */
#include "vesktest.h"

#include "veskcataloguewatch.h"
#include "veskprofilefixture.h"
#include "veskprofilemanager.h"
#include "veskprofileswindow.h"
#include "veskscriptedmodals.h"
#include "veskuiloader.h"

#include <QAbstractButton>
#include <QInputDialog>
#include <QListWidget>

namespace {
// The profile manager singleton that both the window and the test read and change.
VeskProfileManager *profiles()
{
    return VeskProfileManager::getInstance();
}

// Answers the profiles window: picks the row of that profile and presses OK.
VeskScriptedModals::Answer choose(const QString &profile)
{
    // Matches the name exactly and with case, and answers Rejected when the list is missing or has
    // no such row.
    return [profile](QDialog *dialog) {
        auto *list = dialog->findChild<QListWidget *>(QStringLiteral("Profiles_List"));
        const QList<QListWidgetItem *> items =
            list ? list->findItems(profile, Qt::MatchExactly) : QList<QListWidgetItem *>();
        if (items.isEmpty())
            return int(QDialog::Rejected);
        list->setCurrentItem(items.first());
        return int(QDialog::Accepted);
    };
}

// Answers the profiles window: clicks one of its buttons, then goes on with next.
VeskScriptedModals::Answer click(const char *button, const VeskScriptedModals::Answer &next)
{
    // Only the pointer is captured, so the button name must outlive the answer, as a literal does.
    // Any dialog the click opens runs before next, and it takes the next queued answer.
    return [button, next](QDialog *dialog) {
        auto *target = dialog->findChild<QAbstractButton *>(QLatin1String(button));
        if (!target)
            return int(QDialog::Rejected);
        target->click();
        return next(dialog);
    };
}

// Answers a text question with that text.
VeskScriptedModals::Answer type(const QString &text)
{
    return [text](QDialog *dialog) {
        // Any other kind of dialog is rejected.
        auto *input = qobject_cast<QInputDialog *>(dialog);
        if (!input)
            return int(QDialog::Rejected);
        input->setTextValue(text);
        return int(QDialog::Accepted);
    };
}

// The profile the window preselected, read while it runs.
VeskScriptedModals::Answer peek(QString *selected, const VeskScriptedModals::Answer &next)
{
    return [selected, next](QDialog *dialog) {
        auto *list = dialog->findChild<QListWidget *>(QStringLiteral("Profiles_List"));
        *selected = list && list->currentItem() ? list->currentItem()->text() : QString();
        return next(dialog);
    };
}
} // namespace

// The profile choice at start, the only guard of a protected profile.
class TestProfilesWindow : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void preselectedAndAccepted();
    void cancelled();
    void okWithoutProfileTellsWhy();
    void protectedProfileNeedsItsPassword();
    void newRenameRemoveAndDefault();
    void typedNamesAreTrimmed();
    void samePassword_data();
    void samePassword();

private:
    std::unique_ptr<VeskProfileFixture> m_fixture;
};

void TestProfilesWindow::init()
{
    m_fixture = std::make_unique<VeskProfileFixture>(QString());
    profiles()->addProfile(QStringLiteral("Alice"));
    profiles()->addProfile(QStringLiteral("bob"));
}

void TestProfilesWindow::cleanup()
{
    delete VeskUILoader::instance;
    m_fixture.reset();
}

void TestProfilesWindow::preselectedAndAccepted()
{
    VeskScriptedModals modals;
    QString selected;
    // The default name is matched ignoring case; the window takes the listed spelling.
    modals.enqueue(peek(&selected, [](QDialog *) { return int(QDialog::Accepted); }));
    // "BOB" matches the listed "bob", and the window preselects it in the listed spelling.
    VeskProfilesWindow window(QStringLiteral("BOB"));
    QCOMPARE(selected, QStringLiteral("bob"));
    // A nonzero result means the window was accepted.
    QVERIFY(window.result() != 0);
    QCOMPARE(window.getProfile(), QStringLiteral("bob"));
    QCOMPARE(modals.unexpected, 0);
}

void TestProfilesWindow::cancelled()
{
    VeskScriptedModals modals;
    modals.enqueue(VeskScriptedModals::cancel());
    VeskProfilesWindow window(QStringLiteral("Alice"));
    QCOMPARE(window.result(), 0);
    // Cancelling leaves no profile chosen.
    QCOMPARE(window.getProfile(), QString());
}

void TestProfilesWindow::okWithoutProfileTellsWhy()
{
    const VeskPolishCatalogue polish;
    // The message checked below is compared in Polish, so that catalogue must be in use.
    QVERIFY(polish.isLoaded());
    // Every profile removed in the window, then OK: the user hears why it stays open, and
    // can still cancel.
    VeskScriptedModals modals;
    modals.enqueue([](QDialog *dialog) {
        auto *list = dialog->findChild<QListWidget *>(QStringLiteral("Profiles_List"));
        auto *remove = dialog->findChild<QAbstractButton *>(QStringLiteral("Profiles_Remove"));
        // Stops on an empty list, on no current row, or when a click removed nothing, so a refused
        // removal cannot loop forever.
        while (list->count() > 0 && list->currentItem()) {
            const int before = list->count();
            remove->click();
            if (list->count() == before)
                break;
        }
        return int(QDialog::Accepted);
    });
    // One Yes for each removal's confirmation, Ok for the message about no chosen profile, then
    // cancel for the window shown again. The seen list is therefore the window, two confirmations,
    // the message and the window.
    modals.enqueue(VeskScriptedModals::press(QMessageBox::Yes));
    modals.enqueue(VeskScriptedModals::press(QMessageBox::Yes));
    modals.enqueue(VeskScriptedModals::press(QMessageBox::Ok));
    modals.enqueue(VeskScriptedModals::cancel());
    VeskProfilesWindow window(QStringLiteral("Alice"));
    QCOMPARE(window.result(), 0);
    // Removals made in the window persist even though it was cancelled in the end.
    QCOMPARE(profiles()->getProfilesList(), QStringList());
    QCOMPARE(modals.unexpected, 0);
    QCOMPARE(modals.seen.size(), 5);
    QCOMPARE(modals.seen.at(3).className, QStringLiteral("QMessageBox"));
    QCOMPARE(modals.seen.at(3).text, QStringLiteral("Najpierw wybierz profil albo utwórz nowy."));
    QCOMPARE(modals.seen.at(4).className, QStringLiteral("QDialog"));
}

void TestProfilesWindow::protectedProfileNeedsItsPassword()
{
    profiles()->setProfilePassword(QStringLiteral("bob"), QStringLiteral("s3cret"));
    VeskScriptedModals modals;
    // A wrong password keeps the window open; the right one lets the choice through.
    modals.enqueue(choose(QStringLiteral("bob")));
    modals.enqueue(type(QStringLiteral("s3cre")));
    modals.enqueue(VeskScriptedModals::press(QMessageBox::Ok));
    modals.enqueue(choose(QStringLiteral("bob")));
    modals.enqueue(VeskScriptedModals::cancel());
    modals.enqueue(choose(QStringLiteral("bob")));
    modals.enqueue(type(QStringLiteral("s3cret")));
    VeskProfilesWindow window {QString()};
    QVERIFY(window.result() != 0);
    QCOMPARE(window.getProfile(), QStringLiteral("bob"));
    QCOMPARE(modals.unexpected, 0);
    QCOMPARE(modals.seen.size(), 7);
    QVERIFY(modals.seen.at(2).text.contains(QStringLiteral("Wrong password")));

    // Removing or renaming it asks for it too; a wrong one changes nothing.
    modals.seen.clear();
    // In the window preselected on bob, Remove asks for bob's password, "guess" is refused with a
    // message, and only then is Alice chosen and accepted, with both profiles kept.
    modals.enqueue(click("Profiles_Remove", choose(QStringLiteral("Alice"))));
    modals.enqueue(type(QStringLiteral("guess")));
    modals.enqueue(VeskScriptedModals::press(QMessageBox::Ok));
    VeskProfilesWindow again(QStringLiteral("bob"));
    QCOMPARE(again.getProfile(), QStringLiteral("Alice"));
    QCOMPARE(profiles()->getProfilesList().size(), 2);
    QCOMPARE(modals.unexpected, 0);
}

void TestProfilesWindow::newRenameRemoveAndDefault()
{
    VeskScriptedModals modals;
    // New "carol", made default; "Alice" renamed to "ann"; "bob" removed; then "carol" chosen.
    QString selected;
    // New opens the name prompt, which takes "carol". peek then sees the new row selected, and the
    // window is cancelled, yet the profile stays.
    modals.enqueue(click("Profiles_New", peek(&selected, VeskScriptedModals::cancel())));
    modals.enqueue(type(QStringLiteral("carol")));
    VeskProfilesWindow first {QString()};
    QCOMPARE(first.result(), 0);
    // The new profile is listed and selected.
    QCOMPARE(selected, QStringLiteral("carol"));
    QVERIFY(profiles()->getProfilesList().contains(QStringLiteral("carol")));
    QCOMPARE(modals.unexpected, 0);

    // Default asks nothing. Rename takes "ann", Remove takes a Yes, and New takes "../x" and then
    // Ok on the refusal, all in the order queued below before carol is chosen.
    modals.enqueue([](QDialog *dialog) {
        auto *list = dialog->findChild<QListWidget *>(QStringLiteral("Profiles_List"));
        list->setCurrentItem(list->findItems(QStringLiteral("carol"), Qt::MatchExactly).value(0));
        dialog->findChild<QAbstractButton *>(QStringLiteral("Profiles_Default"))->click();
        list->setCurrentItem(list->findItems(QStringLiteral("Alice"), Qt::MatchExactly).value(0));
        dialog->findChild<QAbstractButton *>(QStringLiteral("Profiles_Rename"))->click();
        list->setCurrentItem(list->findItems(QStringLiteral("bob"), Qt::MatchExactly).value(0));
        dialog->findChild<QAbstractButton *>(QStringLiteral("Profiles_Remove"))->click();
        // A name the profile manager refuses is told, and nothing changes.
        dialog->findChild<QAbstractButton *>(QStringLiteral("Profiles_New"))->click();
        return choose(QStringLiteral("carol"))(dialog);
    });
    modals.enqueue(type(QStringLiteral("ann")));
    modals.enqueue(VeskScriptedModals::press(QMessageBox::Yes));
    modals.enqueue(type(QStringLiteral("../x")));
    modals.enqueue(VeskScriptedModals::press(QMessageBox::Ok));
    VeskProfilesWindow second {QString()};
    QCOMPARE(modals.unexpected, 0);
    QVERIFY(second.result() != 0);
    QCOMPARE(second.getProfile(), QStringLiteral("carol"));
    QCOMPARE(profiles()->getDefaultProfile(), QStringLiteral("carol"));
    QStringList listed = profiles()->getProfilesList();
    listed.sort();
    QCOMPARE(listed, QStringList({"ann", "carol"}));
    // The last dialog seen is the refusal of "../x".
    QVERIFY(modals.seen.last().text.contains(QStringLiteral("cannot start with a dot")));
}

void TestProfilesWindow::typedNamesAreTrimmed()
{
    VeskScriptedModals modals;
    // Spaces alone are refused with the reason; surrounding spaces are dropped, in a new
    // name as in a rename.
    modals.enqueue(click("Profiles_New", click("Profiles_New", [](QDialog *dialog) {
                             auto *list = dialog->findChild<QListWidget *>(QStringLiteral("Profiles_List"));
                             list->setCurrentItem(list->findItems(QStringLiteral("bob"), Qt::MatchExactly).value(0));
                             dialog->findChild<QAbstractButton *>(QStringLiteral("Profiles_Rename"))->click();
                             return int(QDialog::Rejected);
                         })));
    modals.enqueue(type(QStringLiteral("   ")));
    modals.enqueue(VeskScriptedModals::press(QMessageBox::Ok));
    modals.enqueue(type(QStringLiteral("  dave ")));
    modals.enqueue(type(QStringLiteral("\tbobby  ")));
    VeskProfilesWindow window {QString()};
    QCOMPARE(modals.unexpected, 0);
    QCOMPARE(modals.seen.size(), 5);
    QVERIFY2(modals.seen.at(2).text.contains(QStringLiteral("Enter a name")), qPrintable(modals.seen.at(2).text));
    QStringList listed = profiles()->getProfilesList();
    listed.sort();
    // Both names were stored trimmed, and bob now exists only as "bobby".
    QCOMPARE(listed, QStringList({"Alice", "bobby", "dave"}));
}

void TestProfilesWindow::samePassword_data()
{
    QTest::addColumn<QString>("given");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("same");
    // Rows cover equal text, a difference in the last character, a strict prefix, empty against
    // non-empty, and both empty.
    QTest::newRow("equal") << "hasło"
                           << "hasło" << true;
    QTest::newRow("last character") << "secret1"
                                    << "secret2" << false;
    QTest::newRow("prefix") << "secret"
                            << "secret1" << false;
    QTest::newRow("empty given") << QString() << "x" << false;
    QTest::newRow("both empty") << QString() << QString() << true;
}

void TestProfilesWindow::samePassword()
{
    QFETCH(QString, given);
    QFETCH(QString, stored);
    QFETCH(bool, same);
    QCOMPARE(VeskProfilesWindow::samePassword(given, stored), same);
}

VESK_TEST_MAIN(TestProfilesWindow)
#include "tst_profileswindow.moc"
