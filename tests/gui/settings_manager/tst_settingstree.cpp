/*
 * Tests the settings window's section tree and the global settings editors on its pages. Each test
 * gets a fresh GUI fixture, scripted modals and the window singleton from init. cleanup tears them
 * down, flushes deferred deletes and fails the test if any modal was unexpected. Helpers read the
 * tree through its proxy model, find the one settings frame in the content pane, and find an
 * editor there by the object name "VeskField" plus the setting id. Tests that add plug-in data
 * through the plug-in manager's private part call newWindow afterwards, because the checks show
 * that pages only reflect plug-ins known when the window was built.
 */
#include "veskaccountstab.h"
#include "veskconstrange.h"
#include "veskextensions.h"
#include "veskfieldwidget.h"
#include "veskguifixture.h"
#include "veskplugindata.h"
#include "veskpluginmanager.h"
#include "veskpluginmanager_p.h"
#include "veskprofilefixture.h"
#include "veskscriptedmodals.h"
#include "veskservice.h"
#include "vesksettingsframe.h"
#include "vesksettingsmanager.h"
#include "vesksettingsmanager_p.h"
#include "vesksettingsmanagerwindow.h"
#include "vesktest.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSortFilterProxyModel>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTreeView>

#include <memory>

namespace {

// Direct access to the settings manager's private singleton. Tests use it to write global settings
// straight into the store, without going through the window.
VeskSettingsManagerPrivate *store()
{
    return VeskSettingsManagerPrivate::settingsMgrPrivInstance;
}

// What an editor shows: "on"/"off" for boxes and radio buttons, "min..max=value" for spin
// boxes, "id|id=selected id" for combo boxes.
QString editorState(const QWidget *editor)
{
    // The checks run in this order, so a check box or radio button is always read as a button. Any
    // other editor type yields "?", which fails every expected state.
    if (auto *button = qobject_cast<const QAbstractButton *>(editor))
        return button->isChecked() ? QStringLiteral("on") : QStringLiteral("off");
    if (auto *spin = qobject_cast<const QSpinBox *>(editor))
        return QStringLiteral("%1..%2=%3").arg(spin->minimum()).arg(spin->maximum()).arg(spin->value());
    // A combo box with no items gives "=": an empty id list joined, then empty current data.
    if (auto *combo = qobject_cast<const QComboBox *>(editor)) {
        QStringList ids;
        for (int i = 0; i < combo->count(); ++i)
            ids << combo->itemData(i).toString();
        return ids.join(QLatin1Char('|')) + QLatin1Char('=') + combo->currentData().toString();
    }
    return QStringLiteral("?");
}

// Returns a new plug-in description with a friendly name of "Fixture & " plus the name. It also
// gets one "p2p" service per count, and each service yields its own pair of Privacy fields.
_VeskPluginData *description(const QString &name, const QStringList &tags, int p2pServices = 0)
{
    auto *data = new _VeskPluginData;
    data->name = name;
    // The ampersand shows up doubled in field labels and as "&amp;" in the HTML connections list,
    // and the tests check both forms.
    data->friendlyName = QStringLiteral("Fixture & ") + name;
    data->loaderId = QStringLiteral("Fixture");
    data->settingsTags = tags;
    for (int i = 0; i < p2pServices; ++i)
        data->services << VeskService(QStringLiteral("p2p"), name, QString(), QString(), VeskPluginAction());
    return data;
}

} // namespace

// The settings tree with its sections and the catalogue of global settings on their
// pages, over the GUI plug-in's world in a profile of its own.
class TestSettingsTree : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void treeInBothViews();
    void emptyStoreEdgeCases_data();
    void emptyStoreEdgeCases();
    void enablesFollowTheOwners();
    void privacyListsP2pPlugins();
    void pluginNamesAndPagesShowWhole();
    void pluginPageFitsItsPane();
    void storedValuesAreShown();
    void idListsInPageOrder();
    void readyWidgetPagesListConnectionsOnce();
    void deletedWhileAccountsShown();

private:
    QStandardItemModel *model() const;
    QTreeView *view() const;
    // Every row the tree shows, as "parent/child" texts, in order.
    QStringList shownRows(const QModelIndex &parent = QModelIndex(), const QString &prefix = QString()) const;
    VeskSettingsFrame *shownFrame() const;
    QWidget *editor(const QString &id) const;
    void newWindow();

    // These are created in init and released in cleanup. m_window is not owned here: it points at
    // the singleton, which is deleted through VeskSettingsManagerWindow::instance.
    std::unique_ptr<VeskGuiFixture> m_world;
    std::unique_ptr<VeskScriptedModals> m_modals;
    VeskSettingsManagerWindow *m_window = nullptr;
};

void TestSettingsTree::init()
{
    m_world = std::make_unique<VeskGuiFixture>();
    // The accounts object for the "Test" protocol is set up, but no account is added.
    m_world->accounts(QStringLiteral("Test"));
    m_modals = std::make_unique<VeskScriptedModals>();
    m_window = VeskSettingsManagerWindow::getInstance();
}

void TestSettingsTree::cleanup()
{
    delete VeskSettingsManagerWindow::instance;
    m_window = nullptr;
    VeskGuiFixture::closeTransientWindows();
    m_world.reset();
    delete VeskExtensions::instance;
    // Deletes objects queued with deleteLater now, so none of them outlive this test into the next
    // init.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(m_modals->unexpected, 0);
    m_modals.reset();
}

// Deleting the singleton and asking for it again builds a new window that sees plug-in data and
// stored values added since the last build.
void TestSettingsTree::newWindow()
{
    delete VeskSettingsManagerWindow::instance;
    m_window = VeskSettingsManagerWindow::getInstance();
}

QTreeView *TestSettingsTree::view() const
{
    return m_window->widget()->findChild<QTreeView *>(QStringLiteral("Preferences_TreeView"));
}

QStandardItemModel *TestSettingsTree::model() const
{
    // The view shows a QSortFilterProxyModel, so the underlying QStandardItemModel is taken from
    // its source.
    return qobject_cast<QStandardItemModel *>(qobject_cast<QSortFilterProxyModel *>(view()->model())->sourceModel());
}

// Reads the proxy, so it lists only rows the view shows. "Audio/Video" under "General" comes out
// as "General/Audio/Video", because the prefix gets one more slash per level.
QStringList TestSettingsTree::shownRows(const QModelIndex &parent, const QString &prefix) const
{
    QStringList rows;
    const QAbstractItemModel *shown = view()->model();
    for (int row = 0; row < shown->rowCount(parent); ++row) {
        const QModelIndex index = shown->index(row, 0, parent);
        const QString text = prefix + index.data().toString();
        rows << text;
        rows += shownRows(index, text + QLatin1Char('/'));
    }
    return rows;
}

// Looks only at direct children of the content pane. It returns null when there are none or
// several, so a page left over from an earlier section makes the caller fail instead of reading
// the wrong page.
VeskSettingsFrame *TestSettingsTree::shownFrame() const
{
    auto *content = m_window->widget()->findChild<QWidget *>(QStringLiteral("Preferences_ContentFrame"));
    const QList<VeskSettingsFrame *> frames =
        content->findChildren<VeskSettingsFrame *>(QString(), Qt::FindDirectChildrenOnly);
    return frames.size() == 1 ? frames.first() : nullptr;
}

// Returns null when shownFrame finds no single frame or the page has no editor with that id.
QWidget *TestSettingsTree::editor(const QString &id) const
{
    VeskSettingsFrame *frame = shownFrame();
    return frame ? frame->findChild<QWidget *>(QStringLiteral("VeskField") + id) : nullptr;
}

void TestSettingsTree::treeInBothViews()
{
    const QStringList main {"Accounts",
                            "General",
                            "General/Chat",
                            "General/Status",
                            "General/History",
                            "General/Main window",
                            "General/Proxy",
                            "General/Audio/Video",
                            "General/Associations",
                            "General/Privacy",
                            "General/Default programs",
                            "Roster",
                            "Roster/Buddy tooltip",
                            "Roster/Filters",
                            "Events",
                            "Events/Sounds",
                            "Events/Tooltips",
                            "Look and Feel",
                            "Shortcuts"};
    // The main view lists nineteen rows in this exact order. A section that is added, renamed or
    // moved breaks this list.
    QCOMPARE(shownRows(), main);
    // Opened on Accounts, selected.
    QCOMPARE(shownFrame()->findChild<QLabel *>("Preferences_SettingsPanel_Name")->text(), QStringLiteral("Accounts"));
    // The accounts tab must already exist inside the shown frame, as the window opens on Accounts.
    QVERIFY(m_world->profile && VeskAccountsTab::instance && shownFrame()->isAncestorOf(VeskAccountsTab::instance));
    const QModelIndexList selected = view()->selectionModel()->selectedIndexes();
    QCOMPARE(selected.size(), 1);
    QCOMPARE(selected.first().data().toString(), QStringLiteral("Accounts"));

    // The plug-ins button swaps the tree's rows. Afterwards only the "Plugins" and "Protocols"
    // branches may be shown.
    m_window->widget()->findChild<QAbstractButton *>("Preferences_PluginsButton")->click();
    for (const QString &row : vesk_constRange(shownRows()))
        QVERIFY2(row.startsWith("Plugins") || row.startsWith("Protocols"), qPrintable(row));
    QVERIFY(shownRows().contains("Plugins") && shownRows().contains("Protocols"));

    // A lower-case name still opens "General", and opening a main section brings back the full
    // main tree.
    m_window->openSection("general");
    QCOMPARE(shownFrame()->findChild<QLabel *>("Preferences_SettingsPanel_Name")->text(), QStringLiteral("General"));
    QCOMPARE(shownRows(), main);
    // The tree row "Default programs" opens a panel whose title is "Default Programs", with a
    // different case.
    m_window->openSection("Default programs");
    QCOMPARE(shownFrame()->findChild<QLabel *>("Preferences_SettingsPanel_Name")->text(),
             QStringLiteral("Default Programs"));
}

void TestSettingsTree::emptyStoreEdgeCases_data()
{
    // Each row names the section to open, the setting id, the expected editorState text and
    // whether the editor is enabled, all against a store with no saved values.
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("state");
    QTest::addColumn<bool>("enabled");

    // One empty description each until the status window stores some.
    for (const char *id : {"auto_away_description", "auto_ext_away_description", "logout_description"})
        QTest::addRow("Status %s", id) << "Status" << id << "=" << true;
    QTest::newRow("ask with all owners off") << "Status"
                                             << "ask_startup_status_and_description"
                                             << "off" << false;
    QTest::newRow("chats_deny") << "Privacy"
                                << "chats_deny"
                                << "off" << true;
    QTest::newRow("images_deny") << "Privacy"
                                 << "images_deny"
                                 << "on" << true;
    QTest::newRow("authorization") << "Privacy"
                                   << "auto_request_authorization"
                                   << "on" << true;
    QTest::newRow("proxy port") << "Proxy"
                                << "proxy_port"
                                << "0..65535=0" << false;
    QTest::newRow("background") << "Chat"
                                << "chat_show_background"
                                << "on" << true;
    QTest::newRow("to front") << "Chat"
                              << "chat_bring_to_front"
                              << "off" << true;
    QTest::newRow("minimized") << "Chat"
                               << "show_minimalized_chat_window"
                               << "off" << true;
    QTest::newRow("typing to all") << "Chat"
                                   << "send_typing_notify_all"
                                   << "on" << true;
    QTest::newRow("typing to roster") << "Chat"
                                      << "send_typing_notify_roster"
                                      << "off" << true;
    QTest::newRow("snap") << "Main window"
                          << "snap_main_window"
                          << "off" << true;
    QTest::newRow("auto hide") << "Main window"
                               << "auto_hide_window"
                               << "off" << false;
    QTest::newRow("snap size") << "Main window"
                               << "snap_size"
                               << "1..100=25" << false;
    QTest::newRow("hide duration") << "Main window"
                                   << "auto_hide_duration"
                                   << "0..5000=300" << false;
    QTest::newRow("icon size") << "Main window"
                               << "icon_size_mainwindow"
                               << "0..256=0" << true;
    QTest::newRow("tooltip time") << "Tooltips"
                                  << "tooltip_show_time"
                                  << "1..9999=5" << true;
    QTest::newRow("tooltip x") << "Tooltips"
                               << "tooltip_x_position"
                               << "-9999..9999=-10" << false;
    QTest::newRow("camera") << "Audio/Video"
                            << "capture_device"
                            << "no_video_device=no_video_device" << true;
    QTest::newRow("recording") << "Audio/Video"
                               << "record_audio_device"
                               << "no_audio_device=no_audio_device" << true;
    QTest::newRow("playing") << "Audio/Video"
                             << "play_audio_device"
                             << "no_audio_device=no_audio_device" << true;
    QTest::newRow("avatar size") << "Roster"
                                 << "avatar_size"
                                 << "0..128=40" << true;
    // The maximum shown is the largest int value, so this spin box has no practical upper limit.
    QTest::newRow("description limit") << "Roster"
                                       << "descriptions_lines_limit"
                                       << "0..2147483647=0" << true;
    QTest::newRow("mail program") << "Default programs"
                                  << "custom_mail_program"
                                  << "off" << true;
    QTest::newRow("days") << "History"
                          << "prepend_not_older_last_chat"
                          << "0..365=60" << true;
    QTest::newRow("sms archive") << "History"
                                 << "add_to_archive_sms"
                                 << "on" << true;
    QTest::newRow("alerts") << "Sounds"
                            << "alerts"
                            << "never|always|buddies_only=buddies_only" << true;
    QTest::newRow("boot") << "General"
                          << "start_after_boot"
                          << "off" << true;
}

void TestSettingsTree::emptyStoreEdgeCases()
{
    QFETCH(QString, section);
    QFETCH(QString, id);
    QFETCH(QString, state);
    QFETCH(bool, enabled);
    // Sections are opened by their bare tree text, for example "Chat" rather than "General/Chat".
    m_window->openSection(section);
    QWidget *shown = editor(id);
    QVERIFY2(shown, qPrintable(id));
    QCOMPARE(editorState(shown), state);
    QCOMPARE(shown->isEnabled(), enabled);
}

void TestSettingsTree::enablesFollowTheOwners()
{
    m_window->openSection("Main window");
    // Editors depend on each other in a chain. Turning on snapping enables auto hide and snap
    // size, while the hide duration waits for auto hide itself.
    qobject_cast<QAbstractButton *>(editor("snap_main_window"))->click();
    QVERIFY(editor("auto_hide_window")->isEnabled());
    QVERIFY(editor("snap_size")->isEnabled());
    QVERIFY(!editor("auto_hide_duration")->isEnabled());
    qobject_cast<QAbstractButton *>(editor("auto_hide_window"))->click();
    QVERIFY(editor("auto_hide_duration")->isEnabled());

    m_window->openSection("Default programs");
    QVERIFY(!editor("mail_program")->isEnabled());
    qobject_cast<QAbstractButton *>(editor("custom_mail_program"))->click();
    QVERIFY(editor("mail_program")->isEnabled());
    // Turning on the custom mail program leaves the default mail program button off.
    QCOMPARE(editorState(editor("default_mail_program")), QStringLiteral("off"));

    // Three owners of one field: the last one in the list decides when the page is built.
    m_window->widget()->findChild<QDialogButtonBox *>("Preferences_Buttons")->button(QDialogButtonBox::Cancel)->click();
    store()->writeGlobalSettings({VeskField::checkBox(QString(), "auto_hide_status", false),
                                  VeskField::checkBox(QString(), "ask_startup_status", true)});
    m_window->openSection("Status");
    QVERIFY(editor("ask_startup_status_and_description")->isEnabled());
    store()->writeGlobalSettings({VeskField::checkBox(QString(), "auto_hide_status", true),
                                  VeskField::checkBox(QString(), "ask_startup_status", false)});
    // Leaving Status and opening it again makes the page read the newly stored pair. There,
    // auto_hide_status on and ask_startup_status off leave the field disabled until
    // overwrite_auto_status is clicked.
    m_window->openSection("Chat");
    m_window->openSection("Status");
    QVERIFY(!editor("ask_startup_status_and_description")->isEnabled());
    qobject_cast<QAbstractButton *>(editor("overwrite_auto_status"))->click();
    QVERIFY(editor("ask_startup_status_and_description")->isEnabled());
}

void TestSettingsTree::privacyListsP2pPlugins()
{
    // Adds a plug-in named "video" with two p2p services, then rebuilds the window so Privacy
    // lists it.
    QVERIFY(VeskPluginManager::getInstance()->d->addPluginData(description("video", {}, 2), nullptr));
    newWindow();
    m_window->openSection("Privacy");
    VeskSettingsFrame *frame = shownFrame();
    QVERIFY(frame);
    auto *fields = frame->findChild<VeskFieldWidget *>();
    QStringList ids;
    for (const VeskField &field : vesk_constRange(fields->getFields()))
        ids << field.getId();
    // Each p2p service adds one accept field ahead of the global fields and one deny field after
    // images_deny, so two services give two of each.
    QCOMPARE(ids,
             (QStringList {"video_accept", "video_accept", "chats_deny", "images_deny", "video_deny", "video_deny",
                           "auto_request_authorization"}));
    const VeskField accept = fields->getFields().constFirst();
    // The "&" in the friendly name is doubled in the label, because a Qt label reads a single "&"
    // as a shortcut marker.
    QCOMPARE(accept.getLabel(), QStringLiteral("Fixture && video"));
    QCOMPARE(accept.getGroup(), QStringLiteral("accept from buddies from my list"));
    QVERIFY(!accept.isChecked());
    // Index 4 is the first "video_deny" field, which starts checked, while the accept field starts
    // unchecked.
    QVERIFY(fields->getFields().at(4).isChecked());
}

// The plug-ins view widens its pane for a long name, within a third of the window, and shows
// names whole (a pane still too narrow scrolls); a plug-in's page is no narrower than what the
// plug-in tells of itself, so a narrow page scrolls instead of cutting its addresses.
void TestSettingsTree::pluginNamesAndPagesShowWhole()
{
    _VeskPluginData *data = description("with a rather long name for a plug-in", {});
    data->web = QStringLiteral("https://www.example.com/a/rather/long/address/of/the/plug-in/page");
    data->email = QStringLiteral("somebody.with.a.long.name@mail.example.com");
    QVERIFY(VeskPluginManager::getInstance()->d->addPluginData(data, nullptr));
    newWindow();
    QWidget *window = m_window->widget();
    // The window is shown at 700 wide and then widened to 1200. The tree's width in the main view
    // at 1200 is the baseline the plug-ins view must exceed.
    window->resize(700, 500);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    window->resize(1200, 500);
    // Applies pending layout requests now, so the widths read next are current.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    const int narrow = view()->width();
    window->findChild<QAbstractButton *>("Preferences_PluginsButton")->click();
    m_window->openSection(data->friendlyName);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);

    // The search is recursive, because the plug-in's row may sit below a branch row. Exactly one
    // row may match the friendly name.
    const QModelIndexList found = view()->model()->match(view()->model()->index(0, 0), Qt::DisplayRole,
                                                         data->friendlyName, 1, Qt::MatchRecursive);
    QCOMPARE(found.size(), 1);
    const QRect name = view()->visualRect(found.first());
    const int textWidth = view()->fontMetrics().horizontalAdvance(data->friendlyName);
    QVERIFY2(name.width() >= textWidth, qPrintable(QStringLiteral("%1 of %2").arg(name.width()).arg(textWidth)));
    // Wider for it, though no wider than half the screen.
    const int screen = window->screen()->availableGeometry().width();
    // For a screen 1920 wide, the tree may be up to 961. The extra pixel allows for rounding when
    // the width is halved.
    QVERIFY2(view()->width() > narrow && view()->width() <= screen / 2 + 1,
             qPrintable(QStringLiteral("%1 of %2").arg(view()->width()).arg(screen)));

    VeskSettingsFrame *frame = shownFrame();
    QVERIFY(frame);
    auto *website = frame->findChild<QLabel *>("Preferences_SettingsPanel_Website");
    QVERIFY(website && website->isVisible());
    auto *about = frame->findChild<QFrame *>("Preferences_SettingsPanel_ExtraInfoFrame");
    QVERIFY(about);
    // Both the info frame and the website label must get at least their size hints, so a long
    // address widens the page instead of being cut.
    QVERIFY2(about->width() >= about->sizeHint().width() && website->width() >= website->sizeHint().width(),
             qPrintable(QStringLiteral("%1 of %2").arg(about->width()).arg(about->sizeHint().width())));
    window->close();
}

// In the window as it opens, a plug-in's page with ordinary addresses fits its pane beside
// the widened list of plug-ins: no sideways scrolling, its links readable whole.
void TestSettingsTree::pluginPageFitsItsPane()
{
    _VeskPluginData *data = description("blocker", {});
    data->author = QStringLiteral("VeskTeam");
    data->web = QStringLiteral("https://www.vesk.example");
    data->email = QStringLiteral("support@vesk.example");
    data->version = 0x10000;
    data->description = QStringLiteral("Blocks unwanted messages");
    QVERIFY(VeskPluginManager::getInstance()->d->addPluginData(data, nullptr));
    QVERIFY(VeskPluginManager::getInstance()->d->addPluginData(description("spell checking with Hunspell", {}),
                                                               nullptr));
    newWindow();
    QWidget *window = m_window->widget();
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    window->findChild<QAbstractButton *>("Preferences_PluginsButton")->click();
    m_window->openSection(data->friendlyName);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);

    // The first scroll area in the window holds the page. Its viewport is the visible pane the
    // page must fit.
    auto *scroll = window->findChild<QScrollArea *>();
    QVERIFY(scroll);
    QWidget *viewport = scroll->viewport();
    QVERIFY2(!scroll->horizontalScrollBar()->isVisible(),
             qPrintable(QStringLiteral("page %1 px in %2 px")
                            .arg(scroll->widget()->minimumSizeHint().width())
                            .arg(viewport->width())));
    VeskSettingsFrame *frame = shownFrame();
    QVERIFY(frame);
    for (const char *name : {"Preferences_SettingsPanel_Email", "Preferences_SettingsPanel_Website"}) {
        auto *link = frame->findChild<QLabel *>(QLatin1String(name));
        QVERIFY(link && link->isVisible());
        // The link's rectangle in viewport coordinates must lie wholly inside the viewport, not
        // just be wide enough.
        const QRect shown(link->mapTo(viewport, QPoint(0, 0)), link->size());
        QVERIFY2(link->width() >= link->sizeHint().width() && viewport->rect().contains(shown),
                 qPrintable(QStringLiteral("%1: %2 of %3 px, at %4..%5 in %6 px")
                                .arg(QLatin1String(name))
                                .arg(link->width())
                                .arg(link->sizeHint().width())
                                .arg(shown.left())
                                .arg(shown.right())
                                .arg(viewport->width())));
    }
    // Given the room, the two columns stand side by side again.
    auto *author = frame->findChild<QLabel *>("Preferences_SettingsPanel_Author");
    auto *website = frame->findChild<QLabel *>("Preferences_SettingsPanel_Website");
    // At the size the window opened with, the website label sits below the author. After widening,
    // the test polls until both share one row, because the relayout lands through queued events.
    QVERIFY(website->mapTo(frame, QPoint(0, 0)).y() > author->mapTo(frame, QPoint(0, 0)).y());
    window->resize(1400, window->height());
    QTRY_COMPARE(website->mapTo(frame, QPoint(0, 0)).y(), author->mapTo(frame, QPoint(0, 0)).y());
    window->close();
}

void TestSettingsTree::storedValuesAreShown()
{
    // A hand-edited globals file: out of range, not a number, above the maximum.
    const QString globals = VeskSettingsManager::getInstance()->getSettingsDir() + QStringLiteral("/globals");
    {
        QFile file(globals);
        // Appends a [General] group to the globals file after whatever is already there, so these
        // keys are read when the new window builds its pages.
        QVERIFY(file.open(QIODevice::Append));
        file.write("\n[General]\nsnap_size=0\ntooltip_show_time=abc\navatar_size=999\n");
    }
    // Stores a combo box with ids "cam0" and "cam1" and "cam1" chosen. The page must show that
    // list and selection instead of its own device list.
    store()->writeGlobalSetting(
        VeskField::comboBox(QString(), "capture_device", {"cam0", "cam1"}, {"Camera 0", "Camera 1"}, "cam1"));
    newWindow();
    m_window->openSection("Main window");
    // The stored 0 is below the minimum of 1, and the box shows 1.
    QCOMPARE(editorState(editor("snap_size")), QStringLiteral("1..100=1"));
    m_window->openSection("Tooltips");
    // "abc" is not a number, so the box keeps its default of 5.
    QCOMPARE(editorState(editor("tooltip_show_time")), QStringLiteral("1..9999=5"));
    m_window->openSection("Roster");
    // The stored 999 is above the maximum, and the box shows 128.
    QCOMPARE(editorState(editor("avatar_size")), QStringLiteral("0..128=128"));
    m_window->openSection("Audio/Video");
    QCOMPARE(editorState(editor("capture_device")), QStringLiteral("cam0|cam1=cam1"));
    QCOMPARE(qobject_cast<QComboBox *>(editor("capture_device"))->currentText(), QStringLiteral("Camera 1"));
}

void TestSettingsTree::idListsInPageOrder()
{
    // The id lists follow the order of the fields on their pages: 19 for the roster, 18 for the
    // main window and 26 for chat. Only the ends of those lists are pinned here.
    const QStringList roster = m_window->getRosterSettingIds();
    QCOMPARE(roster.size(), 19);
    QCOMPARE(roster.first(), QStringLiteral("show_protocol_icon"));
    QCOMPARE(roster.last(), QStringLiteral("avatar_size"));
    const QStringList main = m_window->getMainWindowSettingIds();
    QCOMPARE(main.size(), 18);
    QCOMPARE(main.first(), QStringLiteral("show_buttons_menu"));
    QCOMPARE(main.last(), QStringLiteral("clear_filter_after_activating_contact"));
    const QStringList chat = m_window->getChatSettingIds();
    QCOMPARE(chat.size(), 26);
    QCOMPARE(chat.first(), QStringLiteral("chat_tabs"));
    QCOMPARE(chat.last(), QStringLiteral("chat_font_size"));
    QCOMPARE(m_window->getThemeSettingIds(),
             (QStringList {"main_theme", "chat_theme", "emoticons_theme", "roster_theme", "notify_theme",
                           "sounds_theme", "tooltip_theme"}));
}

void TestSettingsTree::readyWidgetPagesListConnectionsOnce()
{
    // "early" is known before the window is rebuilt, while "late" is added after it. Both are
    // tagged for Filters, and "late" is also tagged for Events.
    QVERIFY(VeskPluginManager::getInstance()->d->addPluginData(description("early", {"Filters"}), nullptr));
    newWindow();
    QVERIFY(VeskPluginManager::getInstance()->d->addPluginData(description("late", {"Filters", "Events"}), nullptr));
    m_window->openSection("Filters");
    auto *list = shownFrame()->findChild<QLabel *>("Preferences_SettingsPanel_ConnectionsList");
    // The connections list is HTML, so the name's ampersand appears as "&amp;". "late" is missing
    // because the page's list was made when the window was built.
    QVERIFY(list->text().contains("Fixture &amp; early"));
    QVERIFY(!list->text().contains("late"));
    QVERIFY(!shownFrame()->findChild<QWidget *>("Preferences_SettingsPanel_BottomFrame")->isHidden());
    m_window->openSection("Events");
    // Events has no listed connection despite the "late" tag, so its bottom frame stays hidden.
    QVERIFY(shownFrame()->findChild<QWidget *>("Preferences_SettingsPanel_BottomFrame")->isHidden());
}

void TestSettingsTree::deletedWhileAccountsShown()
{
    m_window->show();
    // The QPointer becomes null once the tab is destroyed, which lets the test tell whether
    // deleting the window took the tab with it.
    QPointer<VeskAccountsTab> tab = VeskAccountsTab::instance;
    QVERIFY(tab && shownFrame()->isAncestorOf(tab));
    // Deleting the window clears its static instance but leaves the accounts tab alive and without
    // a parent. The tab's own deletion then clears both the pointer and VeskAccountsTab::instance.
    delete m_window;
    m_window = nullptr;
    QVERIFY(!VeskSettingsManagerWindow::instance);
    QVERIFY(tab);
    QVERIFY(!tab->parent());
    delete VeskAccountsTab::instance;
    QVERIFY(!tab);
    QVERIFY(!VeskAccountsTab::instance);
}

VESK_TEST_MAIN(TestSettingsTree)
#include "tst_settingstree.moc"
