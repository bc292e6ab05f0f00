/*
 * Exercises the GUI plugin's roster and chat-window actions and its change-group and change-tags
 * dialogs inside a VeskGuiFixture with one account. Each action is called directly with a
 * QList<VeskArg>. The test then checks roster state, what the test protocol recorded (removed,
 * updated and exported contacts), the scripted message boxes and which dialogs became visible.
 * UrlCatcher takes over QDesktopServices for the link and avatar tests, while press and settle
 * drive dialogs and flush deferred deletions. cleanup closes leftover dialogs and flushes
 * deletions before and after tearing the fixture down.
 */
#include "vesktest.h"

#include "veskaccountconnection.h"
#include "veskbuddycontact.h"
#include "veskbuddycustom.h"
#include "veskbuddygroup.h"
#include "veskbuddymeta.h"
#include "veskbuddytemporary.h"
#include "veskchangegroupwindow.h"
#include "veskchangetagswindow.h"
#include "veskchatmanager.h"
#include "veskchatwindow.h"
#include "veskchatwindow_p.h"
#include "veskconstrange.h"
#include "veskguifixture.h"
#include "veskguiplugin.h"
#include "veskguipluginhelper.h"
#include "veskroster.h"
#include "veskscriptedmodals.h"
#include "veskstyledchat.h"
#include "vesktestaccounts.h"
#include "vesktestprotocol.h"
#include "vesktimescale.h"

#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QDesktopServices>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QUrl>

#include <memory>

// Reads the text of a chat window's tool-bar entry by id from its private data; returns an empty
// string when no entry has that id.
class VeskChatWindowTestAccess
{
public:
    static QString entryText(VeskChatWindow *window, const QString &id)
    {
        QAction *entry = window->d->m_entries.value(id);
        return entry ? entry->text() : QString();
    }
};

namespace {

// Plugin id given to the custom buddy in tagsEditStartsEmpty.
const QString guiId = QStringLiteral("__VeskPluginGui");

// Takes the links handed to the desktop.
class UrlCatcher : public QObject
{
    Q_OBJECT

public:
    // Registers for every scheme in the list, refused ones included, so any URL the plugin passes
    // to QDesktopServices::openUrl lands in opened instead of reaching the desktop.
    UrlCatcher()
    {
        for (const QString &scheme : vesk_constRange(schemes()))
            QDesktopServices::setUrlHandler(scheme, this, "open");
    }
    // Unregisters each scheme so later tests get the default handlers back.
    ~UrlCatcher() override
    {
        for (const QString &scheme : vesk_constRange(schemes()))
            QDesktopServices::unsetUrlHandler(scheme);
    }
    static QStringList schemes()
    {
        return {QStringLiteral("http"), QStringLiteral("https"),      QStringLiteral("ftp"), QStringLiteral("mailto"),
                QStringLiteral("file"), QStringLiteral("javascript"), QStringLiteral("vesk")};
    }

    QList<QUrl> opened;

public slots:
    // Invoked by name through setUrlHandler, which is why it is a slot.
    void open(const QUrl &url) { opened << url; }
};

// Visible top-level widgets of the given QObject type; tests count dialogs before and after an
// action with it.
template<typename Window> QList<Window *> openWindows()
{
    QList<Window *> found;
    for (QWidget *widget : vesk_constRange(QApplication::topLevelWidgets())) {
        if (auto *window = qobject_cast<Window *>(widget); window && window->isVisible())
            found << window;
    }
    return found;
}

// Clicks the first push button findChild returns; the tests expect this to apply the dialog's
// choice.
void press(QDialog *dialog)
{
    dialog->findChild<QPushButton *>()->click();
}

// Runs pending deleteLater calls so closed dialogs are destroyed and QPointer guards read null.
void settle()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

class TestGuiBuddyActions : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void removeFromTheChatWindow();
    void editOnlyContacts();
    void createMeta();
    void removeMeta();
    void groupsUpAndDown();
    void copyDescription();
    void openLink_data();
    void openLink();
    void openAvatar();

    void groupDialog();
    void groupDialogTypedGroupAndMeta();
    void tagsText_data();
    void tagsText();
    void tagsDialog();
    void tagsEditStartsEmpty();
    void closedByTheFrame();
    void actionsOpenTheDialogs();

private:
    VeskBuddyContact addContact(const QString &id, const QString &display, const QString &group = "G",
                                const QString &meta = QString());
    static VeskBuddy group(const QString &name);

    std::unique_ptr<VeskGuiFixture> m_world;
    // The single account added in init; every contact is put on it.
    VeskAccountConnection *m_account = nullptr;
};

void TestGuiBuddyActions::init()
{
    // cleanup sets the factor back to 1.
    VeskTimeScale::setFactor(0.01);
    m_world = std::make_unique<VeskGuiFixture>();
    m_account = m_world->accounts().add(QStringLiteral("me@host"));
}

void TestGuiBuddyActions::cleanup()
{
    // Visible dialogs are closed before the fixture goes. Deferred deletions are flushed before
    // and after the reset, so widgets scheduled for deletion are gone at both points.
    for (QWidget *widget : vesk_constRange(QApplication::topLevelWidgets())) {
        if (widget->isVisible() && qobject_cast<QDialog *>(widget))
            widget->close();
    }
    settle();
    m_world.reset();
    settle();
    // The emoticon choosers are kept per protocol across windows.
    VeskStyledChat::clear();
    // Flushes deletions queued while clearing the styled chats.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    VeskTimeScale::setFactor(1);
}

VeskBuddyContact TestGuiBuddyActions::addContact(const QString &id, const QString &display, const QString &group,
                                                 const QString &meta)
{
    // Contacts start Unavailable, in group G unless told otherwise, and outside any meta contact
    // unless one is named.
    return VeskRoster::getInstance()->addContact(
        m_account, id, display,
        m_world->accounts().protocol().createPresenceWithFlag(VeskPresence::Unavailable, QString()), group, meta,
        VeskSubscriptionType());
}

VeskBuddy TestGuiBuddyActions::group(const QString &name)
{
    // Tests also call this with names that already exist and use the result as that group.
    return VeskRoster::getInstance()->addGroup(name);
}

void TestGuiBuddyActions::removeFromTheChatWindow()
{
    const VeskBuddyContact ann = addContact(QStringLiteral("ann@host"), QStringLiteral("<b>Ann</b>"));
    VeskChatWindow *window = VeskChatManager::getInstance()->createChatWindow(ann);
    // The action receives the chat window as an untyped pointer in its only argument.
    QList<VeskArg> args {VeskArg(static_cast<void *>(window))};
    VeskScriptedModals modals;
    bool noIsDefault = false;
    // Builds an answer that notes whether No is the box's default button, then presses the given
    // button.
    const auto answer = [&noIsDefault](QMessageBox::StandardButton button) {
        return [&noIsDefault, button](QDialog *dialog) {
            auto *box = qobject_cast<QMessageBox *>(dialog);
            noIsDefault = box && box->defaultButton() == box->button(QMessageBox::No);
            return VeskScriptedModals::press(button)(dialog);
        };
    };

    modals.enqueue(answer(QMessageBox::No));
    m_world->plugin->addDelBuddyActionChatWindow(args);
    QCOMPARE(modals.seen.size(), 1);
    QCOMPARE(modals.seen.first().title, QStringLiteral("Removing contact"));
    // The display "<b>Ann</b>" must reach the question HTML-escaped.
    QVERIFY2(modals.seen.first().text.contains(QStringLiteral("&lt;b&gt;Ann&lt;/b&gt;")),
             qPrintable(modals.seen.first().text));
    QVERIFY(noIsDefault);
    QCOMPARE(VeskRoster::getInstance()->getContactById(QStringLiteral("ann@host"), m_account).getType(),
             VeskBuddy::Contact);
    // No keeps the contact and sends no removal to the protocol.
    QVERIFY(m_world->accounts().protocol().removedContacts.isEmpty());

    modals.enqueue(answer(QMessageBox::Yes));
    m_world->plugin->addDelBuddyActionChatWindow(args);
    // Yes removes the contact on the protocol and from the roster.
    QCOMPARE(m_world->accounts().protocol().removedContacts, QStringList {QStringLiteral("ann@host")});
    QVERIFY(VeskRoster::getInstance()->getContactById(QStringLiteral("ann@host"), m_account).getType()
            != VeskBuddy::Contact);
    QCOMPARE(modals.unexpected, 0);
    // The window goes on with a temporary contact, its tool-bar entry offering to add again.
    QCOMPARE(window->getBuddy().getType(), VeskBuddy::Temporary);
    QCOMPARE(VeskBuddyTemporary(window->getBuddy()).getId(), QStringLiteral("ann@host"));
    QCOMPARE(VeskChatWindowTestAccess::entryText(window, QStringLiteral("add_del_buddy")), QStringLiteral("add"));

    // A window the chat manager does not list asks nothing.
    int stranger = 0;
    // The address of a local int is no window the chat manager lists, so the action must ask
    // nothing.
    QList<VeskArg> notListed {VeskArg(static_cast<void *>(&stranger))};
    m_world->plugin->addDelBuddyActionChatWindow(notListed);
    QCOMPARE(modals.seen.size(), 2);

    // With a temporary contact the entry adds: the add dialog opens, nothing is asked.
    const VeskBuddy eve = VeskRoster::getInstance()->addTemporaryContact(
        m_account, QStringLiteral("eve@host"),
        m_world->accounts().protocol().createPresenceWithFlag(VeskPresence::Unavailable, QString()));
    QList<VeskArg> temporary {VeskArg(static_cast<void *>(VeskChatManager::getInstance()->createChatWindow(eve)))};
    // Counted before the action so the add dialog shows up as exactly one more.
    const int dialogs = openWindows<QDialog>().size();
    m_world->plugin->addDelBuddyActionChatWindow(temporary);
    QCOMPARE(openWindows<QDialog>().size(), dialogs + 1);
    QCOMPARE(modals.seen.size(), 2);
    QCOMPARE(VeskRoster::getInstance()->getContactById(QStringLiteral("eve@host"), m_account).getType(),
             VeskBuddy::Temporary);
}

void TestGuiBuddyActions::editOnlyContacts()
{
    const VeskBuddyContact ann = addContact(QStringLiteral("ann@host"), QStringLiteral("Ann"));
    const int before = openWindows<QDialog>().size();
    // A group argument opens no edit dialog; a contact opens one.
    QList<VeskArg> notContact {VeskArg(group(QStringLiteral("G")))};
    m_world->plugin->editBuddyAction(notContact);
    QCOMPARE(openWindows<QDialog>().size(), before);
    QList<VeskArg> contact {VeskArg(VeskBuddy(ann))};
    m_world->plugin->editBuddyAction(contact);
    QCOMPARE(openWindows<QDialog>().size(), before + 1);
}

void TestGuiBuddyActions::createMeta()
{
    // Ann has no display name, so the new meta contact takes her id. Her group Friends becomes the
    // meta's group, while Bob leaves Work.
    const VeskBuddyContact ann = addContact(QStringLiteral("ann@host"), QString(), QStringLiteral("Friends"));
    const VeskBuddyContact bob = addContact(QStringLiteral("bob@host"), QStringLiteral("Bob"), QStringLiteral("Work"));
    VeskTestProtocol &protocol = m_world->accounts().protocol();
    protocol.exports.clear();
    // The group in the selection is skipped. Both contacts become children of the single new meta,
    // and one export follows.
    QList<VeskArg> selection {VeskArg(group(QStringLiteral("Friends"))), VeskArg(VeskBuddy(ann)),
                              VeskArg(VeskBuddy(bob))};
    m_world->plugin->createMeta(selection);
    const QList<VeskBuddyMeta> metas = VeskRoster::getInstance()->getMetas();
    QCOMPARE(metas.size(), 1);
    QCOMPARE(metas.first().getDisplay(), QStringLiteral("ann@host"));
    QCOMPARE(metas.first().getGroup().getDisplay(), QStringLiteral("Friends"));
    QCOMPARE(metas.first().getBuddies().size(), 2);
    QVERIFY(VeskBuddyContact(ann).getParent() == VeskBuddy(metas.first()));
    QVERIFY(VeskBuddyContact(bob).getParent() == VeskBuddy(metas.first()));
    QCOMPARE(protocol.exports.size(), 1);

    // Nothing to group: no export.
    QList<VeskArg> none {VeskArg(group(QStringLiteral("Friends")))};
    m_world->plugin->createMeta(none);
    QCOMPARE(protocol.exports.size(), 1);
}

void TestGuiBuddyActions::removeMeta()
{
    // Two meta contacts: M1 holding a and b in G, and M2 holding c in H.
    addContact(QStringLiteral("a@host"), QStringLiteral("A"), QStringLiteral("G"), QStringLiteral("M1"));
    addContact(QStringLiteral("b@host"), QStringLiteral("B"), QStringLiteral("G"), QStringLiteral("M1"));
    addContact(QStringLiteral("c@host"), QStringLiteral("C"), QStringLiteral("H"), QStringLiteral("M2"));
    QList<VeskArg> selection;
    for (const VeskBuddyMeta &meta : vesk_constRange(VeskRoster::getInstance()->getMetas()))
        selection << VeskArg(VeskBuddy(meta));
    QCOMPARE(selection.size(), 2);
    VeskTestProtocol &protocol = m_world->accounts().protocol();
    protocol.exports.clear();
    // Removing both returns each contact to its meta's group and exports once for the whole
    // selection.
    m_world->plugin->removeMeta(selection);
    QVERIFY(VeskRoster::getInstance()->getMetas().isEmpty());
    const auto parentOf = [this](const char *id) {
        return VeskBuddyContact(VeskRoster::getInstance()->getContactById(QLatin1String(id), m_account)).getParent();
    };
    QCOMPARE(parentOf("a@host").getType(), VeskBuddy::Group);
    QCOMPARE(parentOf("a@host").getDisplay(), QStringLiteral("G"));
    QCOMPARE(parentOf("b@host").getDisplay(), QStringLiteral("G"));
    QCOMPARE(parentOf("c@host").getDisplay(), QStringLiteral("H"));
    QCOMPARE(protocol.exports.size(), 1);
}

void TestGuiBuddyActions::groupsUpAndDown()
{
    group(QStringLiteral("A"));
    group(QStringLiteral("B"));
    VeskRoster *roster = VeskRoster::getInstance();
    const QStringList order = roster->getGroupsNames();
    QVERIFY(order.size() >= 2);
    VeskGuiPluginHelper *helper = m_world->plugin->helper;
    // Waits until the refresh from creating the groups is done, so the flag seen next comes from
    // the action.
    QTRY_VERIFY(!helper->rosterUpdatePending);

    QList<VeskArg> first {VeskArg(group(order.first()))};
    // Moving the first group up or the last one down changes no order, yet a roster refresh is
    // still requested.
    m_world->plugin->upGroupAction(first);
    QCOMPARE(roster->getGroupsNames(), order);
    QVERIFY(helper->rosterUpdatePending);
    QTRY_VERIFY(!helper->rosterUpdatePending);

    QList<VeskArg> last {VeskArg(group(order.last()))};
    m_world->plugin->downGroupAction(last);
    QCOMPARE(roster->getGroupsNames(), order);
    QVERIFY(helper->rosterUpdatePending);
    QTRY_VERIFY(!helper->rosterUpdatePending);

    m_world->plugin->upGroupAction(last);
    // Moving the last group up swaps it with the one before, so it ends at index size - 2: index 1
    // when there are two groups.
    QCOMPARE(roster->getGroupsNames().at(order.size() - 2), order.last());

    // A contact is no group: nothing moves, nothing is refreshed.
    QTRY_VERIFY(!helper->rosterUpdatePending);
    QList<VeskArg> contact {VeskArg(VeskBuddy(addContact(QStringLiteral("a@host"), QStringLiteral("A"))))};
    // The refresh from adding the contact must finish first, so the last check sees only the
    // action's effect.
    QTRY_VERIFY(!helper->rosterUpdatePending);
    m_world->plugin->downGroupAction(contact);
    QVERIFY(!helper->rosterUpdatePending);
}

void TestGuiBuddyActions::copyDescription()
{
    QClipboard *clipboard = QApplication::clipboard();
    clipboard->setText(QStringLiteral("before"));
    // Refused shapes: no argument, two arguments, and one that is not text. The clipboard must
    // keep "before" after each.
    const QList<QList<VeskArg>> refused = {
        {},
        {VeskArg(QStringLiteral("a")), VeskArg(QStringLiteral("b"))},
        {VeskArg(3)},
    };
    for (QList<VeskArg> args : refused) {
        m_world->plugin->copyDescription(args);
        QCOMPARE(clipboard->text(), QStringLiteral("before"));
    }
    // A single text argument is copied as it is.
    QList<VeskArg> one {VeskArg(QStringLiteral("na obiedzie"))};
    m_world->plugin->copyDescription(one);
    QCOMPARE(clipboard->text(), QStringLiteral("na obiedzie"));
}

void TestGuiBuddyActions::openLink_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<bool>("opened");
    // http, https, ftp and mailto links open; file, javascript and the program's own vesk scheme
    // do not.
    QTest::newRow("http") << "http://example.org/a" << true;
    QTest::newRow("https") << "https://example.org/a" << true;
    QTest::newRow("ftp") << "ftp://example.org/a" << true;
    QTest::newRow("mailto") << "mailto:ann@example.org" << true;
    QTest::newRow("file") << "file:///etc/passwd" << false;
    QTest::newRow("javascript") << "javascript:alert(1)" << false;
    QTest::newRow("own scheme") << "vesk://chat|ann" << false;
}

void TestGuiBuddyActions::openLink()
{
    QFETCH(QString, link);
    QFETCH(bool, opened);
    // The catcher handles every scheme in the table, so a refused link would show up in opened.
    UrlCatcher catcher;
    QList<VeskArg> one {VeskArg(link)};
    m_world->plugin->openLink(one);
    QCOMPARE(catcher.opened.size(), opened ? 1 : 0);
    if (opened)
        QCOMPARE(catcher.opened.first(), QUrl(link));
    // Other shapes open nothing.
    QList<VeskArg> two {VeskArg(link), VeskArg(link)};
    m_world->plugin->openLink(two);
    QList<VeskArg> notText {VeskArg(7)};
    m_world->plugin->openLink(notText);
    QCOMPARE(catcher.opened.size(), opened ? 1 : 0);
}

void TestGuiBuddyActions::openAvatar()
{
    UrlCatcher catcher;
    // Under the profile data's avatars folder: a real PNG, a text file named .png and a link to a
    // PNG outside.
    const QString root = m_world->profile->dataDir();
    QVERIFY(QDir().mkpath(root + QStringLiteral("avatars")));
    const QString picture = root + QStringLiteral("avatars/cached.png");
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::red);
    QVERIFY(image.save(picture, "PNG"));
    QFile text(root + QStringLiteral("avatars/notes.png"));
    QVERIFY(text.open(QIODevice::WriteOnly));
    text.write("not a picture\n");
    text.close();
    QTemporaryDir outside;
    QVERIFY(image.save(outside.filePath(QStringLiteral("far.png")), "PNG"));
    QVERIFY(QFile::link(outside.filePath(QStringLiteral("far.png")), root + QStringLiteral("avatars/link.png")));

    // Refused: a system file, the text file, the link, the outside picture, a missing file, the
    // avatars folder itself and an empty path.
    for (const QString &refused : vesk_constRange(
             QStringList {QStringLiteral("/etc/passwd"), root + QStringLiteral("avatars/notes.png"),
                          root + QStringLiteral("avatars/link.png"), outside.filePath(QStringLiteral("far.png")),
                          root + QStringLiteral("avatars/missing.png"), root + QStringLiteral("avatars"), QString()})) {
        QList<VeskArg> args {VeskArg(refused)};
        m_world->plugin->openAvatar(args);
    }
    QList<VeskArg> notText {VeskArg(5)};
    m_world->plugin->openAvatar(notText);
    QVERIFY(catcher.opened.isEmpty());

    // A doubled slash inside the avatars path still opens, and the URL handed out carries the
    // cleaned path.
    QString doubled = picture;
    doubled.replace(QStringLiteral("avatars/"), QStringLiteral("avatars//"));
    QList<VeskArg> args {VeskArg(doubled)};
    m_world->plugin->openAvatar(args);
    QCOMPARE(catcher.opened.size(), 1);
    QCOMPARE(catcher.opened.first().scheme(), QStringLiteral("file"));
    QCOMPARE(catcher.opened.first().toLocalFile(), QDir::cleanPath(picture));
    QVERIFY(!catcher.opened.first().toString().contains(QStringLiteral("avatars//")));
}

void TestGuiBuddyActions::groupDialog()
{
    const VeskBuddyContact ann =
        addContact(QStringLiteral("ann@host"), QStringLiteral("Ann"), QStringLiteral("Second"));
    const VeskBuddyContact bob = addContact(QStringLiteral("bob@host"), QStringLiteral("Bob"), QStringLiteral("First"));
    // The dialog is expected to be visible and non-modal right after construction.
    auto *dialog = new VeskChangeGroupWindow({ann, bob});
    QVERIFY(dialog->isVisible());
    QVERIFY(!dialog->isModal());
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Change group"));
    // Inside the screen it opened on.
    QVERIFY(dialog->screen()->availableGeometry().contains(dialog->frameGeometry().topLeft()));
    auto *box = dialog->findChild<QComboBox *>();
    QVERIFY(box->isEditable());
    // The combo starts on Second, the group of Ann, the first contact passed.
    QCOMPARE(box->currentText(), QStringLiteral("Second"));
    QPointer<QDialog> guard(dialog);
    // Pressing applies the group to both contacts, and the dialog is deleted once deferred
    // deletions run.
    press(dialog);
    settle();
    QVERIFY(guard.isNull());
    QCOMPARE(ann.getParent().getDisplay(), QStringLiteral("Second"));
    QCOMPARE(bob.getParent().getDisplay(), QStringLiteral("Second"));
}

void TestGuiBuddyActions::groupDialogTypedGroupAndMeta()
{
    const VeskBuddyContact carl =
        addContact(QStringLiteral("carl@host"), QStringLiteral("Carl"), QStringLiteral("Home"), QStringLiteral("M"));
    const VeskBuddyContact dora = addContact(QStringLiteral("dora@host"), QStringLiteral("Dora"), QStringLiteral("G"));
    auto *dialog = new VeskChangeGroupWindow({carl, dora});
    auto *box = dialog->findChild<QComboBox *>();
    // A member of a meta contact: the meta contact's group.
    QCOMPARE(box->currentText(), QStringLiteral("Home"));
    // A typed name that is no group yet gets created, and Dora is moved into it.
    box->setEditText(QStringLiteral("Brand new"));
    press(dialog);
    QVERIFY(VeskRoster::getInstance()->getGroupsNames().contains(QStringLiteral("Brand new")));
    QCOMPARE(dora.getParent().getDisplay(), QStringLiteral("Brand new"));
}

void TestGuiBuddyActions::tagsText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("tags");
    // Blanks, tabs and line breaks are dropped inside each piece, commas split, and empty pieces
    // are kept. " a b , c,,d" gives ab, c, an empty tag, d; empty text gives one empty tag.
    QTest::newRow("blanks and empty pieces") << " a b , c,,d" << QStringList({"ab", "c", "", "d"});
    QTest::newRow("empty") << "" << QStringList {QString()};
    QTest::newRow("tabs and breaks") << "x\ty,\nz" << QStringList({"xy", "z"});
}

void TestGuiBuddyActions::tagsText()
{
    QFETCH(QString, text);
    QFETCH(QStringList, tags);
    QCOMPARE(VeskChangeTagsWindow::tagsFromText(text), tags);
}

void TestGuiBuddyActions::tagsDialog()
{
    VeskRoster *roster = VeskRoster::getInstance();
    const VeskBuddyContact ann = addContact(QStringLiteral("ann@host"), QStringLiteral("Ann"), QStringLiteral("G"));
    roster->updateContact(ann, QStringLiteral("Ann"), QStringLiteral("G"), QString(), {},
                          {QStringLiteral("x"), QStringLiteral("y")});
    const VeskBuddyContact carl =
        addContact(QStringLiteral("carl@host"), QStringLiteral("Carl"), QStringLiteral("Home"), QStringLiteral("M"));
    auto *dialog = new VeskChangeTagsWindow({ann, carl, roster->addGroup(QStringLiteral("G"))});
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Change tags"));
    auto *edit = dialog->findChild<QLineEdit *>();
    // The edit shows Ann's tags joined by commas.
    QCOMPARE(edit->text(), QStringLiteral("x,y"));
    edit->setText(QStringLiteral(" a b , c,,d"));
    // Applying gives both contacts the same tags and moves neither: Carl stays in meta M inside
    // Home, and Ann stays in G.
    press(dialog);
    const QStringList expected {QStringLiteral("ab"), QStringLiteral("c"), QString(), QStringLiteral("d")};
    QCOMPARE(ann.getTags(), expected);
    QCOMPARE(carl.getTags(), expected);
    QCOMPARE(carl.getParent().getType(), VeskBuddy::Meta);
    QCOMPARE(carl.getParent().getDisplay(), QStringLiteral("M"));
    QCOMPARE(VeskBuddyMeta(carl.getParent()).getGroup().getDisplay(), QStringLiteral("Home"));
    QCOMPARE(ann.getParent().getDisplay(), QStringLiteral("G"));
}

void TestGuiBuddyActions::tagsEditStartsEmpty()
{
    VeskRoster *roster = VeskRoster::getInstance();
    const VeskBuddyContact ann =
        addContact(QStringLiteral("ann@host"), QStringLiteral("Ann"), QStringLiteral("G"), QStringLiteral("M"));
    roster->updateContact(ann, QStringLiteral("Ann"), QStringLiteral("G"), QStringLiteral("M"), {},
                          {QStringLiteral("x")});
    const VeskBuddyCustom room =
        roster->addCustom(QStringLiteral("Room"), QStringLiteral("Chats"), QStringLiteral("chat_room"), guiId,
                          {{QStringLiteral("room_id"), VeskArg(QStringLiteral("r@rooms"))}}, QString(),
                          QStringLiteral("chat.png"), QString());
    // With a group, a meta or a custom buddy in first place the edit stays empty, although Ann has
    // the tag x.
    const QList<VeskBuddy> firsts {group(QStringLiteral("G")), ann.getParent(), room};
    for (const VeskBuddy &first : firsts) {
        auto *dialog = new VeskChangeTagsWindow({first, ann});
        QCOMPARE(dialog->findChild<QLineEdit *>()->text(), QString());
        dialog->close();
    }
    auto *none = new VeskChangeTagsWindow({});
    QCOMPARE(none->findChild<QLineEdit *>()->text(), QString());
    none->close();
}

void TestGuiBuddyActions::closedByTheFrame()
{
    const VeskBuddyContact ann = addContact(QStringLiteral("ann@host"), QStringLiteral("Ann"), QStringLiteral("G"));
    QPointer<QDialog> group = new VeskChangeGroupWindow({ann});
    group->findChild<QComboBox *>()->setEditText(QStringLiteral("Elsewhere"));
    QPointer<QDialog> tags = new VeskChangeTagsWindow({ann});
    tags->findChild<QLineEdit *>()->setText(QStringLiteral("t"));
    const QStringList groups = VeskRoster::getInstance()->getGroupsNames();
    // Closing instead of pressing discards both edits: no new group, no move, no tags and nothing
    // sent to the protocol, while both dialogs are deleted.
    group->close();
    tags->close();
    settle();
    QVERIFY(group.isNull());
    QVERIFY(tags.isNull());
    QCOMPARE(VeskRoster::getInstance()->getGroupsNames(), groups);
    QCOMPARE(ann.getParent().getDisplay(), QStringLiteral("G"));
    QVERIFY(ann.getTags().isEmpty());
    QVERIFY(m_world->accounts().protocol().updatedContacts.isEmpty());
}

void TestGuiBuddyActions::actionsOpenTheDialogs()
{
    const VeskBuddyContact ann = addContact(QStringLiteral("ann@host"), QStringLiteral("Ann"), QStringLiteral("A"));
    const VeskBuddyContact bob = addContact(QStringLiteral("bob@host"), QStringLiteral("Bob"), QStringLiteral("B"));
    // An invalid buddy and a text argument come before Bob and Ann.
    QList<VeskArg> selection {VeskArg(VeskBuddy()), VeskArg(QStringLiteral("text")), VeskArg(VeskBuddy(bob)),
                              VeskArg(VeskBuddy(ann))};
    m_world->plugin->changeBuddyGroupAction(selection);
    QCOMPARE(openWindows<VeskChangeGroupWindow>().size(), 1);
    // The first valid entry decides.
    QCOMPARE(openWindows<VeskChangeGroupWindow>().constFirst()->findChild<QComboBox *>()->currentText(),
             QStringLiteral("B"));
    m_world->plugin->changeBuddyTagsAction(selection);
    QCOMPARE(openWindows<VeskChangeTagsWindow>().size(), 1);
    // An empty selection still opens a tags dialog, the second one on screen.
    QList<VeskArg> empty;
    m_world->plugin->changeBuddyTagsAction(empty);
    QCOMPARE(openWindows<VeskChangeTagsWindow>().size(), 2);
}

QTEST_MAIN(TestGuiBuddyActions)
#include "tst_guibuddyactions.moc"
