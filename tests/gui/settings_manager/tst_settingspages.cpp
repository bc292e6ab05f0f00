/*
 * Tests how the settings window builds its section pages. Most tests build a VeskSettingsPanel
 * straight from a field list and a title and inspect the fields it returns. For some titles the
 * panel adds or fills fields: theme combos from the themes folders, association combos per
 * protocol, one hide box per account and the autostart state. Other tests hang panels on the
 * window's tree through addSection and measure or read the laid-out widgets. Invalid theme folders
 * trigger one scripted question whose Yes removes them, and the tests check that removal never
 * leaves the themes folders. Fixture setup and teardown match the apply tests, with the last built
 * panel destroyed first.
 */
#include "veskaccountconnection.h"
#include "veskconstrange.h"
#include "veskdesktopassociations.h"
#include "veskextensions.h"
#include "veskfieldwidget.h"
#include "veskguifixture.h"
#include "veskplugindata.h"
#include "veskpluginmanager.h"
#include "veskpluginmanager_p.h"
#include "veskprofilefixture.h"
#include "veskscriptedmodals.h"
#include "vesksettingsframe.h"
#include "vesksettingsmanager.h"
#include "vesksettingsmanager_p.h"
#include "vesksettingsmanagerwindow.h"
#include "vesksettingspanel.h"
#include "vesktest.h"
#include "vesktestaccounts.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QTreeView>

#include <memory>

namespace {

// The settings manager's private singleton, used to store values directly and to watch its
// settingsChanged signal.
VeskSettingsManagerPrivate *store()
{
    return VeskSettingsManagerPrivate::settingsMgrPrivInstance;
}

// Test data; no static initialiser reads it.
const QStringList kinds {"main", "chat", "emoticons", "roster", "notify", "sounds", "tooltip"};  // clazy:exclude=non-pod-global-static

// Each theme combo starts with only "default"; the Look and Feel page is expected to fill the
// rest. The style combo has its own options and Windows selected.
QList<VeskField> themeFields()
{
    QList<VeskField> fields;
    for (const QString &kind : kinds)
        fields << VeskField::comboBox(kind + QStringLiteral(" theme"), kind + QStringLiteral("_theme"),
                                      {QStringLiteral("default")}, {QStringLiteral("default")}, QString());
    fields << VeskField::comboBox(QStringLiteral("Style"), QStringLiteral("qt_style"),
                                  {QStringLiteral("Fusion"), QStringLiteral("Windows")}, {}, QStringLiteral("Windows"));
    return fields;
}

// Makes the folder with the files a theme of the kind needs to count as valid.
void makeTheme(const QString &folder, const QString &kind)
{
    // Kinds missing from the table, such as "roster", and "sounds" with its empty list get only
    // the folder, since value returns an empty list for them.
    static const QHash<QString, QStringList> markers {
        {"main", {"ui/MainWindow.ui"}}, {"chat", {"chat.style"}}, {"emoticons", {"emoticons.xml"}},
        {"notify", {"vesk.notify"}},    {"sounds", {}},           {"tooltip", {"ToolTip.ui"}},
    };
    QVERIFY(QDir().mkpath(folder));
    for (const QString &marker : markers.value(kind)) {
        QVERIFY(QDir().mkpath(QFileInfo(folder + QLatin1Char('/') + marker).absolutePath()));
        QFile file(folder + QLatin1Char('/') + marker);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
}

// With no match, a default-constructed field is returned; callers tell the cases apart by checking
// whether its id is empty.
VeskField fieldOf(const QList<VeskField> &fields, const QString &id)
{
    for (const VeskField &field : fields)
        if (field.getId() == id)
            return field;
    return VeskField();
}

QStringList idsOf(const QList<VeskField> &fields)
{
    QStringList ids;
    for (const VeskField &field : fields)
        ids << field.getId();
    return ids;
}

// Normalises separators and repeated slashes, so paths joined by string concatenation compare
// equal to the window's.
QString clean(const QString &path)
{
    return QDir::cleanPath(path);
}

} // namespace

// The section pages of the settings window: the stored values, the generated fields of
// "Look and Feel", "Associations", "Status" and "General", the question about invalid
// themes, the Connections row, and the theme refresh after an installation.
class TestSettingsPages : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void lookAndFeelFillsThemesAndRemovesInvalidOnes();
    void lookAndFeelNoKeepsEverything();
    void removalStaysInsideTheThemesFolders();
    void associations_data();
    void associations();
    void statusBoxesPerAccount();
    void captionsBesideFieldsShowWhole();
    void generalShowsTheAutostartEntry();
    void connectionsListEveryTag();
    void installedThemeIsStoredOnlyOnLookAndFeel_data();
    void installedThemeIsStoredOnlyOnLookAndFeel();

private:
    QString themesDir() const { return VeskSettingsManager::getInstance()->getThemesDir(); }
    // The page's field widget after building a record of these fields with this title.
    QList<VeskField> build(const QList<VeskField> &fields, const QString &title);
    // Hangs a record on a new top-level item of the window's tree.
    void addSection(const QList<VeskField> &fields, const QString &title);
    void writeSetting(const QString &id, const QString &selected);

    VeskTestAccounts &accounts(const QString &protocol);

    std::unique_ptr<VeskGuiFixture> m_world;
    // Non-owning pointer into the fixture's profile; valid only until the fixture is reset.
    VeskProfileFixture *m_profile = nullptr;
    std::unique_ptr<VeskScriptedModals> m_modals;
    // The last built panel; each build replaces it and destroys the one before.
    std::unique_ptr<VeskSettingsPanel> m_panel;
    std::vector<std::unique_ptr<VeskTestAccounts>> m_accounts;
    VeskSettingsManagerWindow *m_window = nullptr;
};

void TestSettingsPages::init()
{
    m_world = std::make_unique<VeskGuiFixture>();
    m_profile = m_world->profile.get();
    // The world's own protocol first: it is the last to go.
    m_world->accounts(QStringLiteral("Test"));
    m_modals = std::make_unique<VeskScriptedModals>();
    m_window = VeskSettingsManagerWindow::getInstance();
}

void TestSettingsPages::cleanup()
{
    // The panel goes before the window and the fixture it was built against.
    m_panel.reset();
    delete VeskSettingsManagerWindow::instance;
    // Deleting the window must also clear its instance pointer, or getInstance in the next test
    // would return a dead object.
    QVERIFY(!VeskSettingsManagerWindow::instance);
    m_window = nullptr;
    m_accounts.clear();
    VeskGuiFixture::closeTransientWindows();
    m_world.reset();
    m_profile = nullptr;
    delete VeskExtensions::instance;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(m_modals->unexpected, 0);
    m_modals.reset();
}

// "Test" comes from the fixture; any other name makes a new account set on each call, so a
// protocol other than "Test" must be fetched once and kept.
VeskTestAccounts &TestSettingsPages::accounts(const QString &protocol)
{
    if (protocol == QLatin1String("Test"))
        return m_world->accounts(protocol);
    m_accounts.push_back(std::make_unique<VeskTestAccounts>(protocol));
    return *m_accounts.back();
}

// Returns an empty list when building fails or the panel has no field widget, as for a panel
// without fields.
QList<VeskField> TestSettingsPages::build(const QList<VeskField> &fields, const QString &title)
{
    m_panel = std::make_unique<VeskSettingsPanel>(fields, title);
    if (!m_panel->build() || !m_panel->fieldWidget())
        return {};
    return m_panel->fieldWidget()->getFields();
}

// The tree view shows a sort proxy, so the item must be appended to the standard model beneath it.
void TestSettingsPages::addSection(const QList<VeskField> &fields, const QString &title)
{
    auto *view = m_window->widget()->findChild<QTreeView *>(QStringLiteral("Preferences_TreeView"));
    auto *model =
        qobject_cast<QStandardItemModel *>(qobject_cast<QSortFilterProxyModel *>(view->model())->sourceModel());
    auto *item = new QStandardItem(title);
    VeskSettingsPanel::attach(item, new VeskSettingsPanel(fields, title));
    model->appendRow(item);
}

// The stored combo has the given id as its only option and as its selection, so any reader of the
// setting sees it selected.
void TestSettingsPages::writeSetting(const QString &id, const QString &selected)
{
    store()->writeGlobalSetting(VeskField::comboBox(QString(), id, {selected}, {selected}, selected));
}

void TestSettingsPages::lookAndFeelFillsThemesAndRemovesInvalidOnes()
{
    const QString themes = themesDir();
    // Unsorted and mixed case: the combo below lists them as Alpha, beta, zeta after default, so
    // the sort ignores case.
    for (const char *name : {"zeta", "Alpha", "beta"})
        makeTheme(themes + "main/" + name, "main");
    // Has a ui folder but no MainWindow.ui, so it is an invalid main theme.
    QVERIFY(QDir().mkpath(themes + "main/broken/ui"));
    makeTheme(themes + "chat/plain", "chat");
    makeTheme(themes + "sounds/default", "sounds");
    // Sound themes need only their folder to count as valid.
    makeTheme(themes + "sounds/beep", "sounds");
    // A link to a folder outside that is no chat theme: only the link may go.
    const QString outside = m_profile->root().subdir("outside");
    QFile precious(outside + "/precious.txt");
    QVERIFY(precious.open(QIODevice::WriteOnly));
    precious.close();
    QVERIFY(QFile::link(outside, themes + "chat/linked"));
    // The stored selection must survive the filling of the combo.
    writeSetting("main_theme", "beta");

    bool noWasDefault = false;
    // The invalid-theme question: records whether No was its default button, then answers Yes.
    m_modals->enqueue([&](QDialog *dialog) {
        auto *box = qobject_cast<QMessageBox *>(dialog);
        noWasDefault = box && box->defaultButton() == qobject_cast<QPushButton *>(box->button(QMessageBox::No));
        return VeskScriptedModals::press(QMessageBox::Yes)(dialog);
    });
    const QList<VeskField> shown = build(themeFields(), "Look and Feel");

    QCOMPARE(m_modals->seen.size(), 1);
    QCOMPARE(m_modals->seen.at(0).title, QStringLiteral("Invalid themes"));
    QVERIFY(noWasDefault);
    QStringList invalid;
    for (const QString &path : vesk_constRange(m_window->getInvalidThemes()))
        invalid << clean(path);
    // Listed in kind order, main before chat, with the link at its own path rather than its
    // target.
    QCOMPARE(invalid, (QStringList {clean(themes + "main/broken"), clean(themes + "chat/linked")}));
    QVERIFY(m_modals->seen.at(0).text.contains("broken") && m_modals->seen.at(0).text.contains("linked"));

    // The page keeps the given fields in order and appends install_extension and
    // change_default_font.
    QCOMPARE(idsOf(shown),
             (QStringList {"main_theme", "chat_theme", "emoticons_theme", "roster_theme", "notify_theme",
                           "sounds_theme", "tooltip_theme", "qt_style", "install_extension", "change_default_font"}));
    const VeskField main = fieldOf(shown, "main_theme");
    QCOMPARE(main.getComboBoxIds(), (QStringList {"default", "Alpha", "beta", "zeta"}));
    QCOMPARE(main.getSelectedId(), QStringLiteral("beta"));
    QCOMPARE(fieldOf(shown, "chat_theme").getComboBoxIds(), (QStringList {"default", "plain"}));
    QCOMPARE(fieldOf(shown, "sounds_theme").getComboBoxIds(), (QStringList {"default", "beep"}));
    QCOMPARE(fieldOf(shown, "qt_style").getSelectedId(), QStringLiteral("Windows"));

    // Yes removed the invalid entries, the link as a link.
    QVERIFY(!QFileInfo::exists(themes + "main/broken"));
    // The link itself is removed; the file in its target folder remains.
    QVERIFY(!QFileInfo(themes + "chat/linked").isSymLink());
    QVERIFY(QFileInfo::exists(outside + "/precious.txt"));
    QVERIFY(QFileInfo::exists(themes + "main/beta/ui/MainWindow.ui"));
    QVERIFY(QFileInfo::exists(themes + "sounds/default"));

    // The next visit finds nothing to ask about.
    build(themeFields(), "Look and Feel");
    QCOMPARE(m_modals->seen.size(), 1);
}

void TestSettingsPages::lookAndFeelNoKeepsEverything()
{
    const QString themes = themesDir();
    QVERIFY(QDir().mkpath(themes + "tooltip/odd"));
    // A folder whose name holds angle brackets checks that names are escaped in the question's
    // rich text.
    QVERIFY(QDir().mkpath(themes + "main/<b>x"));
    m_modals->enqueue(VeskScriptedModals::press(QMessageBox::No));
    build(themeFields(), "Look and Feel");
    // Both invalid folders share a single question.
    QCOMPARE(m_modals->seen.size(), 1);
    // The folder names arrive as text, not as markup.
    QVERIFY2(m_modals->seen.at(0).text.contains("&lt;b&gt;x<br>"), qPrintable(m_modals->seen.at(0).text));
    QVERIFY(QFileInfo::exists(themes + "tooltip/odd"));
    QVERIFY(QFileInfo::exists(themes + "main/<b>x"));

    // Asked again on the next visit.
    m_modals->enqueue(VeskScriptedModals::press(QMessageBox::No));
    build(themeFields(), "Look and Feel");
    QCOMPARE(m_modals->seen.size(), 2);
}

void TestSettingsPages::removalStaysInsideTheThemesFolders()
{
    // A fill from a folder elsewhere names folders that are not ours to remove.
    const QString elsewhere = m_profile->root().subdir("elsewhere/main");
    QVERIFY(QDir().mkpath(elsewhere + "/victim"));
    // Fills from a folder outside the themes folders; "victim" lacks MainWindow.ui, so it is
    // listed as invalid and only "default" is offered.
    const VeskField field = m_window->readDirField(themeFields().at(0), QDir(elsewhere));
    QCOMPARE(field.getComboBoxIds(), QStringList {"default"});
    QCOMPARE(m_window->getInvalidThemes().size(), 1);
    m_window->removeInvalidThemes();
    QVERIFY(QFileInfo::exists(elsewhere + "/victim"));

    // A fill of another kind keeps the list; one of "main" starts it anew.
    m_window->readDirField(themeFields().at(1), QDir(elsewhere));
    QCOMPARE(m_window->getInvalidThemes().size(), 2);
    m_window->readDirField(themeFields().at(0), QDir(m_profile->root().subdir("nothing")));
    QVERIFY(m_window->getInvalidThemes().isEmpty());
}

void TestSettingsPages::associations_data()
{
    // Whether m1@vesk is logged in, which selection is stored for mail, and the ids and selection
    // the mail combo should end with.
    QTest::addColumn<int>("loggedInMail");
    QTest::addColumn<QString>("storedMail");
    QTest::addColumn<QStringList>("mailIds");
    QTest::addColumn<QString>("mailSelected");

    QTest::newRow("no mail account") << 0 << QString() << QStringList {"disabled"} << "disabled";
    QTest::newRow("one logged in, stored") << 1 << "m1@vesk" << QStringList {"disabled", "m1@vesk"} << "m1@vesk";
    // A stored account that is not logged in is not offered, and the selection falls back to
    // "disabled".
    QTest::newRow("stored one gone") << 0 << "m1@vesk" << QStringList {"disabled"} << "disabled";
}

void TestSettingsPages::associations()
{
    QFETCH(int, loggedInMail);
    QFETCH(QString, storedMail);
    QFETCH(QStringList, mailIds);
    QFETCH(QString, mailSelected);

    VeskTestAccounts &test = accounts("Test");
    test.protocol().protocolUrl = "test";
    test.add("a@x");
    test.add("b@x");
    VeskTestAccounts &single = accounts("Single");
    single.protocol().protocolUrl = "single";
    single.add("s&1@x");
    // "Plain" has no URL scheme, so it gets no association row.
    accounts("Plain").add("p@x");
    VeskTestAccounts &vesknet = accounts("VeskNet");
    VeskAccountConnection *mail = vesknet.add("m1@vesk");
    // m2@vesk is never logged in and never appears among the mail choices.
    vesknet.add("m2@vesk");
    if (loggedInMail)
        vesknet.protocol().accountLoggedIn(mail);
    writeSetting("proto_assign_Test", "b@x");
    if (!storedMail.isEmpty())
        writeSetting("mail_assign", storedMail);

    const QList<VeskField> shown =
        build({VeskField::checkBox("unused", "associations_unused", false)}, QStringLiteral("Associations"));
    QStringList ids = idsOf(shown);
    // The given "associations_unused" box is not among the results; the page's generated rows
    // stand in its place, with the protocol rows in between in no fixed order, hence the sort.
    QCOMPARE(ids.first(), QStringLiteral("associate_jve"));
    QCOMPARE(ids.last(), QStringLiteral("mail_assign"));
    ids.sort();
    QCOMPARE(ids, (QStringList {"associate_jve", "mail_assign", "proto_assign_Single", "proto_assign_Test"}));

    const VeskField two = fieldOf(shown, "proto_assign_Test");
    // The accounts in the account manager's order.
    QCOMPARE(two.getComboBoxIds().mid(0, 2), (QStringList {"disabled", "ask"}));
    QStringList uids = two.getComboBoxIds().mid(2);
    uids.sort();
    QCOMPARE(uids, (QStringList {"a@x", "b@x"}));
    QCOMPARE(two.getSelectedId(), QStringLiteral("b@x"));
    const VeskField one = fieldOf(shown, "proto_assign_Single");
    QCOMPARE(one.getComboBoxIds(), (QStringList {"disabled", "s&1@x"}));
    // Ids keep the single "&"; labels double it so the combo shows it literally.
    QCOMPARE(one.getComboBoxLabels().at(1), QStringLiteral("s&&1@x"));
    QCOMPARE(one.getSelectedId(), QStringLiteral("disabled"));
    QCOMPARE(one.getLabel(), QStringLiteral("Single"));

    const VeskField mailField = fieldOf(shown, "mail_assign");
    QCOMPARE(mailField.getComboBoxIds(), mailIds);
    QCOMPARE(mailField.getSelectedId(), mailSelected);
    auto *combo = m_panel->fieldWidget()->findChild<QComboBox *>("VeskFieldmail_assign");
    QVERIFY(combo);
    QCOMPARE(combo->currentData().toString(), mailSelected);
}

void TestSettingsPages::statusBoxesPerAccount()
{
    accounts("Test").add("same");
    accounts("Test").add("a&b");
    accounts("Other").add("same");
    store()->writeGlobalSetting(VeskField::checkBox(QString(), "hide_account_same@Other", true));

    const VeskField own = VeskField::checkBox("Own", "status_own", false);
    // The given field comes first, then one hide box per account: 1 + 3 makes 4.
    const QList<VeskField> shown = build({own}, QStringLiteral("Status"));
    QCOMPARE(shown.first().getId(), QStringLiteral("status_own"));
    // Checks the box exists, since a missing id would yield an empty default field.
    QVERIFY(fieldOf(shown, "hide_account_same@Test").getId().size() > 0);
    QVERIFY(!fieldOf(shown, "hide_account_same@Test").isChecked());
    QVERIFY(fieldOf(shown, "hide_account_same@Other").isChecked());
    QCOMPARE(fieldOf(shown, "hide_account_same@Other").getGroup(), QStringLiteral("don't show account icon"));
    QCOMPARE(shown.size(), 4);

    // The object name carries the account id with its single "&".
    auto *box = m_panel->fieldWidget()->findChild<QCheckBox *>("VeskFieldhide_account_a&b@Test");
    QVERIFY(box);
    // Doubled, the "&" is shown and makes no keyboard mnemonic.
    QCOMPARE(box->text(), QStringLiteral("a&&b (Test)"));
    QVERIFY(QKeySequence::mnemonic(box->text()).isEmpty());
}

// A long caption beside its field takes lines of its own, each of them shown: the form gives
// the row no less than the caption's full height.
void TestSettingsPages::captionsBesideFieldsShowWhole()
{
    QWidget *window = m_window->widget();
    const QString group = QStringLiteral("Descriptions");
    const QStringList ids {QString()};
    addSection({VeskField::comboBox("Description set with the automatic change to extended away", "long_caption_1",
                                    ids, ids, QString(), group),
                VeskField::checkBox("Overwrite", "long_caption_2", false, group),
                VeskField::comboBox("Description set when the program ends and logs out", "long_caption_3", ids,
                                    ids, QString(), group),
                VeskField::comboBox("Short", "long_caption_4", ids, ids, QString(), group)},
               QStringLiteral("Long captions"));
    window->resize(460, 500);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    window->resize(460, 500);
    m_window->openSection(QStringLiteral("Long captions"));
    // Delivers pending layout requests so the form rows have their final geometry before
    // measuring.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    int captions = 0;
    int broken = 0;
    for (QFormLayout *form : vesk_constRange(window->findChildren<QFormLayout *>())) {
        for (int row = 0; row < form->rowCount(); ++row) {
            QLayoutItem *item = form->itemAt(row, QFormLayout::LabelRole);
            // Only visible captions in the label column count; the checkbox's text sits on the box
            // itself, so three combo captions are expected.
            auto *caption = item ? qobject_cast<QLabel *>(item->widget()) : nullptr;
            if (!caption || !caption->isVisible())
                continue;
            ++captions;
            // A caption counts as broken when it holds a newline or stands taller than two lines;
            // at least one long caption must wrap.
            broken +=
                caption->text().contains(QLatin1Char('\n')) || caption->height() > 2 * caption->fontMetrics().height();
            // Wrapping labels need the height for their actual width; others need their size hint.
            const int needed =
                caption->wordWrap() ? caption->heightForWidth(caption->width()) : caption->sizeHint().height();
            QVERIFY2(
                caption->height() >= needed,
                qPrintable(QStringLiteral("%1: %2 of %3 px").arg(caption->text()).arg(caption->height()).arg(needed)));
        }
    }
    QCOMPARE(captions, 3);
    QVERIFY(broken > 0);
    window->close();
}

void TestSettingsPages::generalShowsTheAutostartEntry()
{
    const VeskField boot = VeskField::checkBox("Start after boot", "start_after_boot", false);
    // Stored true but with no autostart entry on the desktop, the General page shows the box
    // unchecked: it reads the entry, not the stored value.
    store()->writeGlobalSetting(VeskField::checkBox(QString(), "start_after_boot", true));
    QVERIFY(!fieldOf(build({boot}, "General"), "start_after_boot").isChecked());

    store()->writeGlobalSetting(VeskField::checkBox(QString(), "start_after_boot", false));
    // An executable path with a space and a percent sign still yields an entry the page
    // recognises.
    QVERIFY(VeskDesktopAssociations::setAutostart(true, "/opt/a b/v%7"));
    QVERIFY(fieldOf(build({boot}, "General"), "start_after_boot").isChecked());
    QVERIFY(m_panel->fieldWidget()->findChild<QCheckBox *>("VeskFieldstart_after_boot")->isChecked());
    // Elsewhere the stored value stands.
    QVERIFY(!fieldOf(build({boot}, "Other section"), "start_after_boot").isChecked());
}

void TestSettingsPages::connectionsListEveryTag()
{
    auto *data = new _VeskPluginData;
    data->name = "twice";
    data->friendlyName = "Twice & <Co>";
    data->loaderId = "Fixture";
    // Two exact "General" tags and one lowercase: the list shows the link twice, so matching is
    // case sensitive and repeats are kept.
    data->settingsTags = QStringList {"General", "general", "General"};
    QVERIFY(VeskPluginManager::getInstance()->d->addPluginData(data, nullptr));

    build({VeskField::checkBox("Flag", "flag", false)}, "General");
    auto *frame = qobject_cast<VeskSettingsFrame *>(m_panel->frame());
    QVERIFY(frame);
    frame->show();
    auto *list = frame->findChild<QLabel *>("Preferences_SettingsPanel_ConnectionsList");
    // The link escapes the plug-in's name for rich text.
    const QString link = VeskSettingsPanel::panelLink("Twice & <Co>");
    QVERIFY(link.contains("Twice &amp; &lt;Co&gt;"));
    QCOMPARE(list->text(), link + ", " + link);
    QVERIFY(list->isVisible());
    QVERIFY(frame->findChild<QWidget *>("Preferences_SettingsPanel_BottomFrame")->isVisible());
    QVERIFY(!frame->findChild<QWidget *>("Preferences_SettingsPanel_DependsList")->isVisible());
    QVERIFY(!frame->findChild<QWidget *>("Preferences_SettingsPanel_LinksLabel")->isVisible());

    // A section no plug-in names has no bottom frame; one without fields still gets the row.
    build({VeskField::checkBox("Flag", "flag", false)}, "Chat");
    QVERIFY(m_panel->frame()->findChild<QWidget *>("Preferences_SettingsPanel_BottomFrame")->isHidden());
    // A panel without fields builds no field widget but still shows the connections row.
    m_panel = std::make_unique<VeskSettingsPanel>(QList<VeskField>(), "General");
    QVERIFY(m_panel->build());
    QVERIFY(!m_panel->fieldWidget());
    QCOMPARE(m_panel->frame()->findChild<QLabel *>("Preferences_SettingsPanel_ConnectionsList")->text(),
             link + ", " + link);
}

void TestSettingsPages::installedThemeIsStoredOnlyOnLookAndFeel_data()
{
    QTest::addColumn<bool>("lookAndFeelShown");
    QTest::newRow("Look and Feel shown") << true;
    QTest::newRow("another page shown") << false;
}

void TestSettingsPages::installedThemeIsStoredOnlyOnLookAndFeel()
{
    QFETCH(bool, lookAndFeelShown);
    const QString themes = themesDir();
    // With "older" present, the chat combo ends with default, older and gamma: three entries.
    makeTheme(themes + "chat/older", "chat");
    makeTheme(themes + "emoticons/smile", "emoticons");
    addSection(themeFields(), "Look and Feel");
    addSection({VeskField::checkBox("Flag", "flag", false)}, "Chat");
    m_window->openSection(lookAndFeelShown ? "Look and Feel" : "Chat");
    // Stored without resolving the themes; only readThemes makes it count.
    writeSetting("emoticons_theme", "smile");
    QVERIFY(!store()->getThemeDir("emoticons").contains("smile"));

    makeTheme(themes + "chat/gamma", "chat");
    QStringList storedIds;
    // Records the ids of every field stored while the installation is handled.
    const QMetaObject::Connection watch = connect(store(), &VeskSettingsManagerPrivate::settingsChanged,
                                                  [&](const QList<VeskField> &fields) { storedIds << idsOf(fields); });
    emit VeskExtensions::getInstance()->installedExtension("chat", "gamma");

    disconnect(watch);
    // Either way, handling the installation resolved the emoticons theme stored earlier.
    QVERIFY(store()->getThemeDir("emoticons").contains("smile"));
    const QString chat = store()->readGlobalSetting(themeFields().at(1)).getSelectedId();
    // Only with Look and Feel shown is the new chat theme selected, stored and resolved; otherwise
    // the stored chat theme is left as it was and never written.
    if (lookAndFeelShown) {
        QCOMPARE(chat, QStringLiteral("gamma"));
        QVERIFY(store()->getThemeDir("chat").contains("gamma"));
        auto *combo = m_window->widget()->findChild<QComboBox *>("VeskFieldchat_theme");
        QVERIFY(combo);
        QCOMPARE(combo->currentData().toString(), QStringLiteral("gamma"));
        QCOMPARE(combo->count(), 3);
    } else {
        QVERIFY(chat.isEmpty() || chat == QLatin1String("default"));
        QVERIFY2(!storedIds.contains("chat_theme"), qPrintable(storedIds.join(',')));
    }
}

VESK_TEST_MAIN(TestSettingsPages)
#include "tst_settingspages.moc"
