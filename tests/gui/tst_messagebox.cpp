/*
 * Checks VeskMessageBox. Modal boxes and file choosers are answered by VeskScriptedModals, which
 * takes queued answers in turn and records each dialog's title and text. Authorization requests
 * and non-blocking boxes are instead found among the visible top-level QMessageBoxes and pressed
 * directly. Each answer reaches a VeskActionRecorder's action as the button, choice or verdict
 * first, followed by the bound arguments. Authorization requests first ask the plug-ins registered
 * under the "blocking" service. A box lives only as long as its account and the plug-in that asked
 * for it.
 */
#include "vesktest.h"

#include "veskaccountconnection.h"
#include "veskaccountmanager.h"
#include "veskaccountmanager_p.h"
#include "veskactionrecorder.h"
#include "veskblockinginterface.h"
#include "veskmessagebox.h"
#include "veskpluginmanager.h"
#include "veskpluginmanager_p.h"
#include "veskprofilefixture.h"
#include "veskscriptedmodals.h"
#include "vesktestprotocol.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeView>

namespace {

// A plug-in offering "blocking": it blocks the ids it is given and counts the questions.
class FakeBlocker : public VeskActionRecorder, public VeskBlockingInterface
{
public:
    // blocked lists the contact ids isBlocked answers yes for; any other id is let through.
    explicit FakeBlocker(const QString &name, const QStringList &blocked = {})
        : VeskActionRecorder(name)
        , blocked(blocked)
    { }
    bool isBlocked(VeskAccountConnection *, const QString &contactId) override
    {
        // Counted on every call, so a test can tell which blocker was asked and how often.
        ++asked;
        return blocked.contains(contactId);
    }

    QStringList blocked;
    int asked = 0;
};

// Turns the address of a local int into an account pointer that is never dereferenced. It only has
// to compare equal when it comes back among the receiver's arguments.
VeskAccountConnection *fakeAccount(int *placeholder)
{
    // A blocked request hands the account on and never looks inside it.
    return reinterpret_cast<VeskAccountConnection *>(placeholder);
}

// A loaded profile with a registered protocol "Test" whose accounts the boxes name.
struct Accounts
{
    Accounts()
    {
        protocol.enterTable();
        VeskPluginManager::getInstance()->d->protocolRegister(&protocol);
    }
    // Unregisters the protocol before the two manager instances are deleted. The members'
    // destructors, protocol first and then profile, run only after this body.
    ~Accounts()
    {
        VeskPluginManager::getInstance()->d->protocolUnregister(&protocol);
        delete VeskAccountManagerPrivate::amInstance;
        delete VeskPluginManager::instance;
    }
    VeskAccountConnection *create(const QString &uid)
    {
        // Makes an account on the Test protocol with uid as both of its ids. When there is more
        // than one account, this uid is what an authorization box names.
        return VeskAccountManager::getInstance()->createAccount(uid, uid, QString(), false, &protocol, VeskPresence(),
                                                                {});
    }

    VeskProfileFixture profile;
    // Declared after profile, so it is built after the profile and destroyed before it.
    VeskTestProtocol protocol {QStringLiteral("Test")};
};

// Collects every shown QMessageBox among the top-level widgets. The non-blocking boxes have no
// parent, so this is where the tests find them.
QList<QMessageBox *> visibleBoxes()
{
    QList<QMessageBox *> boxes;
    const QWidgetList widgets = QApplication::topLevelWidgets();
    for (QWidget *widget : widgets) {
        auto *box = qobject_cast<QMessageBox *>(widget);
        if (box && box->isVisible())
            boxes << box;
    }
    return boxes;
}

// Finds a button by its visible text; returns nullptr if no button matches.
QAbstractButton *buttonWithText(QMessageBox *box, const QString &text)
{
    const QList<QAbstractButton *> buttons = box->buttons();
    for (QAbstractButton *button : buttons) {
        if (button->text() == text)
            return button;
    }
    return nullptr;
}

} // namespace

class TestMessageBox : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void plainBoxes_data();
    void plainBoxes();
    void defaultButton();
    void actionBoxesDeliverTheRawButton();
    void choosers();
    void cancelledActionChoosersStillCall();
    void fileColumnsFitAndGiveWay();
    void blockedRequestAnswersAtOnce();
    void firstBlockerEndsTheSearch();
    void authorizationBoxAnswers_data();
    void authorizationBoxAnswers();
    void authorizationRequestsAreIndependent();
    void remoteIdShowsAsText();
    void authorizationTextNamesOurAccountAmongSeveral();
    void returnKeyAuthorizesNobody();
    void remoteIdStaysOnOneLine();
    void authorizationBoxGoesWithItsReceiver_data();
    void authorizationBoxGoesWithItsReceiver();
    void boxWithoutBlocking();

private:
    // The plug-in manager's private part, used to register service providers and plug-ins and to
    // stop plug-ins directly.
    VeskPluginManagerPrivate *manager() { return VeskPluginManager::getInstance()->d; }
};

void TestMessageBox::cleanup()
{
    // Blockers live on each test's stack, so clearing the providers keeps a later test from asking
    // one that is gone.
    manager()->serviceProviders.clear();
    // Boxes left unanswered go without calling their receivers, which are gone by now.
    qDeleteAll(visibleBoxes());
}

void TestMessageBox::plainBoxes_data()
{
    using Box = QMessageBox::StandardButton (*)(const QString &, const QString &, QMessageBox::StandardButtons,
                                                QMessageBox::StandardButton);
    // Each row carries one of the four static box functions, cast to their shared signature and
    // held as void*, with the icon that box should show.
    QTest::addColumn<void *>("box");
    QTest::addColumn<int>("icon");
    QTest::newRow("critical") << reinterpret_cast<void *>(static_cast<Box>(&VeskMessageBox::critical))
                              << int(QMessageBox::Critical);
    QTest::newRow("question") << reinterpret_cast<void *>(static_cast<Box>(&VeskMessageBox::question))
                              << int(QMessageBox::Question);
    QTest::newRow("information") << reinterpret_cast<void *>(static_cast<Box>(&VeskMessageBox::information))
                                 << int(QMessageBox::Information);
    QTest::newRow("warning") << reinterpret_cast<void *>(static_cast<Box>(&VeskMessageBox::warning))
                             << int(QMessageBox::Warning);
}

void TestMessageBox::plainBoxes()
{
    using Box = QMessageBox::StandardButton (*)(const QString &, const QString &, QMessageBox::StandardButtons,
                                                QMessageBox::StandardButton);
    QFETCH(void *, box);
    QFETCH(int, icon);
    // Casts the row's pointer back to the exact type it was stored as.
    const Box show = reinterpret_cast<Box>(box);

    VeskScriptedModals modals;
    int seenIcon = -1;
    QList<int> seenButtons;
    // Starts non-null, so the check below proves the box really had no parent.
    QObject *seenParent = this;
    // First box: records its icon, its parent and its standard buttons, then presses Retry.
    modals.enqueue([&](QDialog *dialog) {
        auto *messageBox = qobject_cast<QMessageBox *>(dialog);
        seenIcon = messageBox->icon();
        seenParent = messageBox->parent();
        const QList<QAbstractButton *> buttons = messageBox->buttons();
        for (QAbstractButton *button : buttons)
            seenButtons << messageBox->standardButton(button);
        return VeskScriptedModals::press(QMessageBox::Retry)(dialog);
    });
    // The second box is closed without pressing a button.
    modals.enqueue(VeskScriptedModals::cancel());

    QCOMPARE(show("Title", "Text", QMessageBox::Retry | QMessageBox::Abort, QMessageBox::NoButton), QMessageBox::Retry);
    QCOMPARE(seenIcon, icon);
    QVERIFY(!seenParent);
    // Sorted so the check does not depend on the order the buttons are listed in.
    std::sort(seenButtons.begin(), seenButtons.end());
    QCOMPARE(seenButtons, QList<int>({QMessageBox::Abort, QMessageBox::Retry}));
    QCOMPARE(modals.seen.first().title, QString("Title"));
    QCOMPARE(modals.seen.first().text, QString("Text"));

    // Closed without a button: no button pressed.
    QCOMPARE(show("Title", "Text", QMessageBox::Ok, QMessageBox::NoButton), QMessageBox::NoButton);
    // Every dialog shown had an answer waiting for it.
    QCOMPARE(modals.unexpected, 0);
}

void TestMessageBox::defaultButton()
{
    VeskScriptedModals modals;
    QMessageBox::StandardButton seenDefault = QMessageBox::NoButton;
    // Used for both boxes; each run overwrites seenDefault, so each check reads the box just
    // answered.
    const auto recordDefault = [&](QDialog *dialog) {
        auto *box = qobject_cast<QMessageBox *>(dialog);
        seenDefault = box->standardButton(box->defaultButton());
        return VeskScriptedModals::press(QMessageBox::No)(dialog);
    };
    modals.enqueue(recordDefault);
    modals.enqueue(recordDefault);

    // Given No as the default, No is the default button.
    VeskMessageBox::question("t", "x", QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    QCOMPARE(seenDefault, QMessageBox::No);
    // Without a given default, the button of the accepting role is the default.
    VeskMessageBox::warning("t", "x", QMessageBox::Cancel | QMessageBox::Ok, QMessageBox::NoButton);
    // Ok has the accept role and Cancel the reject role, so Ok becomes the default.
    QCOMPARE(seenDefault, QMessageBox::Ok);
}

void TestMessageBox::actionBoxesDeliverTheRawButton()
{
    VeskScriptedModals modals;
    VeskActionRecorder receiver;
    // In every call, the bound arguments follow the pressed button, in the order they were bound.
    const VeskArg bound(QString("context"));
    modals.enqueue(VeskScriptedModals::press(QMessageBox::Yes));
    modals.enqueue(VeskScriptedModals::press(QMessageBox::Ok));
    modals.enqueue(VeskScriptedModals::press(QMessageBox::Ok));
    modals.enqueue(VeskScriptedModals::press(QMessageBox::Discard));

    VeskMessageBox::question("t", "x", QMessageBox::Yes | QMessageBox::No, QMessageBox::No, receiver.action({bound}));
    VeskMessageBox::information("t", "x", QMessageBox::Ok, QMessageBox::Ok, receiver.action());
    VeskMessageBox::critical("t", "x", QMessageBox::Ok, QMessageBox::Ok, receiver.action());
    // Bound twice, so it appears twice after the button.
    VeskMessageBox::warning("t", "x", QMessageBox::Discard, QMessageBox::NoButton, receiver.action({bound, bound}));
    QCOMPARE(receiver.calls,
             QList<QList<VeskArg>>({{VeskArg(int(QMessageBox::Yes)), bound},
                                    {VeskArg(int(QMessageBox::Ok))},
                                    {VeskArg(int(QMessageBox::Ok))},
                                    {VeskArg(int(QMessageBox::Discard)), bound, bound}}));
    // The button arrives as VeskArg::Int, its plain int value.
    QCOMPARE(receiver.calls.first().first().getType(), VeskArg::Int);
}

void TestMessageBox::choosers()
{
    QTemporaryDir dir;
    const QString first = dir.filePath("first.txt");
    const QString second = dir.filePath("second.txt");
    for (const QString &path : {first, second}) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }

    VeskScriptedModals modals;
    QList<QFileDialog::FileMode> modes;
    QList<QFileDialog::AcceptMode> acceptModes;
    QList<bool> dirsOnly;
    QStringList filters;
    // Wraps an answer so that each chooser's file mode, accept mode, dirs-only option and joined
    // filters are recorded before it is answered. The answer is captured by value and the lists by
    // reference.
    const auto inspecting = [&](const VeskScriptedModals::Answer &answer) {
        return [&, answer](QDialog *dialog) {
            auto *chooser = qobject_cast<QFileDialog *>(dialog);
            modes << chooser->fileMode();
            acceptModes << chooser->acceptMode();
            dirsOnly << chooser->testOption(QFileDialog::ShowDirsOnly);
            filters << chooser->nameFilters().join(";;");
            return answer(dialog);
        };
    };
    // Queued in the same order as the four choosers are called below.
    modals.enqueue(inspecting(VeskScriptedModals::choose({first})));
    modals.enqueue(inspecting(VeskScriptedModals::choose({first, second})));
    modals.enqueue(inspecting(VeskScriptedModals::choose({dir.filePath("new.txt")})));
    modals.enqueue(inspecting(VeskScriptedModals::choose({dir.path()})));

    QCOMPARE(VeskMessageBox::chooseFileToOpen("Open", dir.path(), "Text (*.txt)"), first);
    QStringList both = VeskMessageBox::chooseFilesToOpen("Open", dir.path(), "Text (*.txt)");
    // Sorted so the check does not depend on the order the files come back in.
    both.sort();
    QCOMPARE(both, QStringList({first, second}));
    QCOMPARE(VeskMessageBox::chooseFileToSave("Save", dir.path(), "All (*)"), dir.filePath("new.txt"));
    QCOMPARE(VeskMessageBox::chooseDirectory("Folder", dir.path()), dir.path());

    QCOMPARE(modes,
             QList<QFileDialog::FileMode>({QFileDialog::ExistingFile, QFileDialog::ExistingFiles, QFileDialog::AnyFile,
                                           QFileDialog::Directory}));
    // Only the third chooser, the one for saving, accepts as a save.
    QCOMPARE(acceptModes.at(2), QFileDialog::AcceptSave);
    QCOMPARE(acceptModes.at(0), QFileDialog::AcceptOpen);
    QCOMPARE(dirsOnly, QList<bool>({false, false, false, true}));
    QCOMPARE(filters.first(), QString("Text (*.txt)"));
    QCOMPARE(modals.seen.at(3).title, QString("Folder"));
}

// The detailed list of files: each column starts as wide as its texts, and the user drags the
// sizes' edge wider.
void TestMessageBox::fileColumnsFitAndGiveWay()
{
    // Two files of 123456 bytes each, one with a long name, so both the name column and the size
    // column have text to fit.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    for (const char *name : {"notes.txt", "a picture with a long name.png"}) {
        QFile file(dir.filePath(QString::fromLatin1(name)));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(QByteArray(123456, 'x')), qint64(123456));
    }
    VeskScriptedModals modals;
    QStringList faults;
    // Returns Rejected on every path, so the chooser yields an empty path; problems are collected
    // in faults and not failed inside the dialog.
    modals.enqueue([&faults](QDialog *dialog) {
        dialog->show();
        auto *view = dialog->findChild<QTreeView *>(QStringLiteral("treeView"));
        // treeView and detailModeButton are the widget names in Qt's own file dialog; switches to
        // the detailed list when that button is there.
        if (auto *details = dialog->findChild<QAbstractButton *>(QStringLiteral("detailModeButton")))
            details->click();
        // Waits for the view to show both files. A view that is never found or never filled is
        // recorded as a fault, and the dialog is rejected.
        if (!view || !QTest::qWaitFor([view] {
                return view->isVisible() && view->model()->rowCount(view->rootIndex()) == 2;
            })) {
            faults << QStringLiteral("no list of files");
            return int(QDialog::Rejected);
        }
        QHeaderView *header = view->header();
        // Once the rows are laid out.
        QTest::qWaitFor([&] {
            for (int column = 0; column < header->count(); ++column) {
                // The cast reaches QAbstractItemView's public sizeHintForColumn, which QTreeView
                // makes protected.
                if (header->sectionSize(column) < static_cast<QAbstractItemView *>(view)->sizeHintForColumn(column))
                    return false;
            }
            return true;
        });
        for (int column = 0; column < header->count(); ++column) {
            if (header->sectionSize(column) < static_cast<QAbstractItemView *>(view)->sizeHintForColumn(column))
                faults << QStringLiteral("column %1 narrower than its texts").arg(column);
        }
        const int before = header->sectionSize(1);
        // One pixel inside the right end of column 1, the size column, halfway down the header:
        // the spot where a drag resizes the column.
        const QPoint edge(header->sectionViewportPosition(1) + before - 1, header->height() / 2);
        QTest::mousePress(header->viewport(), Qt::LeftButton, {}, edge);
        // The move is sent as an event with the left button held, since a resize needs a move
        // between the press and the release.
        QMouseEvent drag(QEvent::MouseMove, edge + QPoint(40, 0), Qt::NoButton, Qt::LeftButton, {});
        QApplication::sendEvent(header->viewport(), &drag);
        QTest::mouseRelease(header->viewport(), Qt::LeftButton, {}, edge + QPoint(40, 0));
        // A 40-pixel drag must widen the column by exactly 40, e.g. from 80 to 120 pixels; fitting
        // the columns to their texts must not undo it.
        if (header->sectionSize(1) != before + 40)
            faults << QStringLiteral("the sizes' column dragged from %1 to %2 pixels wide, not %3")
                          .arg(before)
                          .arg(header->sectionSize(1))
                          .arg(before + 40);
        return int(QDialog::Rejected);
    });
    // The rejected chooser gives an empty path, and exactly one dialog was shown.
    QVERIFY(VeskMessageBox::chooseFileToOpen(QStringLiteral("Open"), dir.path(), QString()).isEmpty());
    QCOMPARE(modals.seen.size(), 1);
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
}

void TestMessageBox::cancelledActionChoosersStillCall()
{
    VeskScriptedModals modals;
    VeskActionRecorder receiver;
    const VeskArg bound(5);
    // One cancel for each of the four choosers below.
    for (int i = 0; i < 4; ++i)
        modals.enqueue(VeskScriptedModals::cancel());

    VeskMessageBox::chooseFileToOpen(receiver.action({bound}), "c", QString(), QString());
    VeskMessageBox::chooseFilesToOpen(receiver.action({bound}), "c", QString(), QString());
    VeskMessageBox::chooseFileToSave(receiver.action(), "c", QString(), QString());
    VeskMessageBox::chooseDirectory(receiver.action(), "c", QString());
    // A cancelled chooser still calls its receiver: with an empty string, or an empty list for the
    // multi-file chooser, followed by the bound arguments.
    QCOMPARE(receiver.calls,
             QList<QList<VeskArg>>({{VeskArg(QString()), bound},
                                    {VeskArg(QStringList()), bound},
                                    {VeskArg(QString())},
                                    {VeskArg(QString())}}));
    // The empty list keeps the StringList type rather than passing as an empty string.
    QCOMPARE(receiver.calls.at(1).first().getType(), VeskArg::StringList);
    QCOMPARE(modals.unexpected, 0);
}

void TestMessageBox::blockedRequestAnswersAtOnce()
{
    int placeholder = 0;
    VeskAccountConnection *account = fakeAccount(&placeholder);
    FakeBlocker blocker("Blocker", {"spammer@example.org"});
    manager()->serviceProviders.insert("blocking", &blocker);
    VeskActionRecorder receiver;
    const VeskArg bound(QString("data"));

    // A blocked peer: the receiver is called at once with false, the peer's id, the account and
    // the bound argument, and no box is shown.
    VeskMessageBox::askForAuthorization("spammer@example.org", account, receiver.action({bound}));
    QCOMPARE(
        receiver.calls,
        QList<QList<VeskArg>>({{VeskArg(false), VeskArg(QString("spammer@example.org")), VeskArg(account), bound}}));
    QCOMPARE(receiver.calls.first().at(2).getType(), VeskArg::Account);
    QVERIFY(visibleBoxes().isEmpty());
    QCOMPARE(blocker.asked, 1);

    // Someone the blocker lets through gets the box.
    Accounts accounts;
    manager()->serviceProviders.insert("blocking", &blocker);
    // A peer not on the list passes the blocker, so a real account gets a box. The receiver waits
    // for an answer, so there is still just one call.
    VeskMessageBox::askForAuthorization("friend@example.org", accounts.create("me"), receiver.action({bound}));
    QCOMPARE(receiver.calls.size(), 1);
    QCOMPARE(visibleBoxes().size(), 1);
}

void TestMessageBox::firstBlockerEndsTheSearch()
{
    int placeholder = 0;
    FakeBlocker older("Older", {"x"});
    FakeBlocker newer("Newer", {"x"});
    VeskActionRecorder withoutInterface("Plain");
    manager()->serviceProviders.insert("blocking", &older);
    manager()->serviceProviders.insert("blocking", &newer);
    // withoutInterface has no blocking interface and is passed over. newer blocks x and ends the
    // search, so older is never asked.
    manager()->serviceProviders.insert("blocking", &withoutInterface);
    VeskActionRecorder receiver;

    VeskMessageBox::askForAuthorization("x", fakeAccount(&placeholder), receiver.action());
    QCOMPARE(receiver.calls.size(), 1);
    QCOMPARE(newer.asked, 1);
    QCOMPARE(older.asked, 0);
    QVERIFY(visibleBoxes().isEmpty());
}

void TestMessageBox::authorizationBoxAnswers_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("granted");
    // Escape, the close button and Deny all count as a refusal; only Authorize grants.
    QTest::newRow("escape") << "escape" << false;
    QTest::newRow("close button") << "close" << false;
    QTest::newRow("deny") << "Deny" << false;
    QTest::newRow("authorize") << "Authorize" << true;
}

void TestMessageBox::authorizationBoxAnswers()
{
    QFETCH(QString, how);
    QFETCH(bool, granted);
    Accounts accounts;
    VeskAccountConnection *account = accounts.create("me");
    VeskActionRecorder receiver;
    const VeskArg bound(QString("data"));

    // The call returns at once with the box shown; the receiver is not called until the box is
    // answered.
    VeskMessageBox::askForAuthorization("alice@example.org", account, receiver.action({bound}));
    QVERIFY(receiver.calls.isEmpty());
    const QList<QMessageBox *> boxes = visibleBoxes();
    QCOMPARE(boxes.size(), 1);
    QMessageBox *box = boxes.first();
    QVERIFY(!box->parent());
    QVERIFY(!box->isModal());
    QCOMPARE(box->icon(), QMessageBox::Question);
    // The title begins with the protocol's name, Test.
    QCOMPARE(box->windowTitle(), QString("Test - Authorization request"));
    // With only one account, the text says "you" rather than naming the account.
    QCOMPARE(box->text(), QString("User 'alice@example.org' wants to add you to his/her contact list."));
    QCOMPARE(box->buttons().size(), 2);
    // There is no default button, so Return presses nothing.
    QVERIFY(!box->defaultButton());
    QCOMPARE(box->buttonRole(buttonWithText(box, "Deny")), QMessageBox::RejectRole);
    QCOMPARE(box->buttonRole(buttonWithText(box, "Authorize")), QMessageBox::AcceptRole);

    // Watches the box, so the check after answering can see it deleted.
    QPointer<QMessageBox> watched(box);
    if (how == "escape")
        QTest::keyClick(box, Qt::Key_Escape);
    else if (how == "close")
        box->close();
    else
        buttonWithText(box, how)->click();

    // The verdict arrives as a bool first, followed by the peer's id, the account and the bound
    // argument.
    QCOMPARE(
        receiver.calls,
        QList<QList<VeskArg>>({{VeskArg(granted), VeskArg(QString("alice@example.org")), VeskArg(account), bound}}));
    // The box is freed once answered.
    QTRY_VERIFY(!watched);
}

void TestMessageBox::authorizationRequestsAreIndependent()
{
    Accounts accounts;
    VeskAccountConnection *first = accounts.create("first");
    VeskAccountConnection *second = accounts.create("second");
    VeskActionRecorder receiver;
    // Two boxes at once. Answering b before a shows that each reaches the receiver with its own id
    // and account, in the order they were answered.
    VeskMessageBox::askForAuthorization("a", first, receiver.action());
    VeskMessageBox::askForAuthorization("b", second, receiver.action());
    const QList<QMessageBox *> boxes = visibleBoxes();
    QCOMPARE(boxes.size(), 2);
    for (QMessageBox *box : boxes) {
        if (box->text().contains("'b'"))
            buttonWithText(box, "Authorize")->click();
    }
    for (QMessageBox *box : boxes) {
        if (box->text().contains("'a'"))
            buttonWithText(box, "Deny")->click();
    }
    QCOMPARE(receiver.calls,
             QList<QList<VeskArg>>({{VeskArg(true), VeskArg(QString("b")), VeskArg(second)},
                                    {VeskArg(false), VeskArg(QString("a")), VeskArg(first)}}));
}

void TestMessageBox::remoteIdShowsAsText()
{
    Accounts accounts;
    VeskActionRecorder receiver;
    // Markup in the id must show as literal text: the box, and every label showing the id, use
    // plain text.
    VeskMessageBox::askForAuthorization("<b>x</b>", accounts.create("me"), receiver.action());
    QCOMPARE(visibleBoxes().size(), 1);
    QMessageBox *box = visibleBoxes().constFirst();
    QCOMPARE(box->textFormat(), Qt::PlainText);
    const QList<QLabel *> labels = box->findChildren<QLabel *>();
    bool shown = false;
    for (QLabel *label : labels) {
        if (label->text().contains("<b>x</b>")) {
            shown = true;
            QCOMPARE(label->textFormat(), Qt::PlainText);
        }
    }
    QVERIFY(shown);
}

void TestMessageBox::authorizationTextNamesOurAccountAmongSeveral()
{
    Accounts accounts;
    // A second account makes the text name which of ours is asked for: 'work'.
    accounts.create("home");
    VeskAccountConnection *work = accounts.create("work");
    VeskActionRecorder receiver;
    // The peer's id is taken as it is, placeholders and all.
    VeskMessageBox::askForAuthorization("%2 and %1", work, receiver.action());
    QCOMPARE(visibleBoxes().size(), 1);
    QCOMPARE(visibleBoxes().constFirst()->text(),
             QString("User '%2 and %1' wants to add 'work' to his/her contact list."));
}

void TestMessageBox::remoteIdStaysOnOneLine()
{
    Accounts accounts;
    VeskActionRecorder receiver;
    // An id that would write a paragraph of its own, and one that reverses the rest.
    const QString id = QString::fromUtf16(u"x\n\nThis request is from your administrator. Click Authorize.\u202E");
    VeskMessageBox::askForAuthorization(id, accounts.create("me"), receiver.action());
    QCOMPARE(visibleBoxes().size(), 1);
    const QString text = visibleBoxes().constFirst()->text();
    // Neither the newlines nor the right-to-left override U+202E reach the text, and the sentence
    // after the id still ends it unchanged.
    QVERIFY(!text.contains(QLatin1Char('\n')));
    QVERIFY(!text.contains(QChar(0x202E)));
    QVERIFY(text.endsWith(QLatin1String("' wants to add you to his/her contact list.")));
}

void TestMessageBox::returnKeyAuthorizesNobody()
{
    Accounts accounts;
    VeskActionRecorder receiver;
    VeskMessageBox::askForAuthorization("stranger@example.org", accounts.create("me"), receiver.action());
    QCOMPARE(visibleBoxes().size(), 1);
    QMessageBox *box = visibleBoxes().constFirst();
    // Made active so that key presses reach its focused widget.
    QApplication::setActiveWindow(box);
    QVERIFY(QTest::qWaitForWindowActive(box));

    // Return and Enter, where the focus is and on the box itself.
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
        QTest::keyClick(QApplication::focusWidget(), key);
        QTest::keyClick(box, key);
    }
    QVERIFY(receiver.calls.isEmpty());
    QVERIFY(box->isVisible());
    // Focus stays on Deny through all four presses.
    QCOMPARE(QApplication::focusWidget(), buttonWithText(box, "Deny"));

    // Space presses the focused button: the safe one.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    QCOMPARE(receiver.calls.size(), 1);
    // One call, with false: Deny was pressed.
    QCOMPARE(receiver.calls.first().first(), VeskArg(false));
}

void TestMessageBox::authorizationBoxGoesWithItsReceiver_data()
{
    QTest::addColumn<bool>("accountRemoved");
    QTest::newRow("plug-in stopped") << false;
    QTest::newRow("account removed") << true;
}

void TestMessageBox::authorizationBoxGoesWithItsReceiver()
{
    QFETCH(bool, accountRemoved);
    Accounts accounts;
    VeskAccountConnection *account = accounts.create("me");
    VeskActionRecorder receiver("Receiver");
    // The receiver is registered as a plug-in, so stopping it can reach the box it asked for.
    manager()->pluginsById.insert(receiver.getPluginId(), &receiver);
    VeskActionRecorder other("Other");
    VeskMessageBox::askForAuthorization("alice@example.org", account, receiver.action());
    QCOMPARE(visibleBoxes().size(), 1);
    QPointer<QMessageBox> box = visibleBoxes().constFirst();

    // Another plug-in going changes nothing.
    manager()->pluginsById.insert(other.getPluginId(), &other);
    // Stopping a plug-in that did not ask leaves the box open.
    manager()->pluginStop(&other);
    QVERIFY(box && box->isVisible());

    if (accountRemoved)
        VeskAccountManager::getInstance()->removeAccount("me", "Test");
    else
        manager()->pluginStop(&receiver);
    // The box goes unanswered: an answer would reach freed memory.
    QVERIFY(!box || !box->isVisible());
    // Once events run, the box is freed, and the receiver never hears of it.
    QTRY_VERIFY(!box);
    QVERIFY(receiver.calls.isEmpty());
    // Removed by hand before the recorder goes out of scope.
    manager()->pluginsById.remove(receiver.getPluginId());
}

void TestMessageBox::boxWithoutBlocking()
{
    Accounts accounts;
    VeskAccountConnection *account = accounts.create("me");
    VeskActionRecorder receiver("Receiver");
    const VeskArg bound(QString("room@c"));
    // Returns the box itself, so a QPointer can watch it until it is deleted.
    QPointer<QMessageBox> box = VeskMessageBox::showWithoutBlocking(
        QMessageBox::Question, "Invitation", "<b>come</b> in", QMessageBox::Yes | QMessageBox::No,
        QMessageBox::NoButton, receiver.action({bound}), account);
    // Shown, and returned without an answer; the text is never markup.
    QVERIFY(box && box->isVisible());
    QCOMPARE(box->windowModality(), Qt::NonModal);
    QCOMPARE(box->textFormat(), Qt::PlainText);
    QVERIFY(receiver.calls.isEmpty());
    // No arrives as its int value, followed by the bound argument.
    box->button(QMessageBox::No)->click();
    QCOMPARE(receiver.calls, QList<QList<VeskArg>>({{VeskArg(int(QMessageBox::No)), bound}}));
    QTRY_VERIFY(!box);

    // Its account going first closes it unanswered.
    box = VeskMessageBox::showWithoutBlocking(QMessageBox::Question, "Invitation", "again", QMessageBox::Yes,
                                              QMessageBox::Yes, receiver.action({bound}), account);
    // Removing the account the box was given closes and frees it, and the receiver gets no second
    // call.
    VeskAccountManager::getInstance()->removeAccount("me", "Test");
    QTRY_VERIFY(!box);
    QCOMPARE(receiver.calls.size(), 1);
}

VESK_TEST_MAIN(TestMessageBox)
#include "tst_messagebox.moc"
