/*
 * Drives the settings window against real plug-in libraries copied into a fresh profile's plug-ins
 * directory, then checks the results through the plug-in manager's private state and the window's
 * named child widgets. init copies the four fixture libraries, registers a standard loader so the
 * manager describes them, and only then takes the window. cleanup deletes the window, the
 * plug-ins, the loader and the extensions, and only after that drops the scripted modals and the
 * profile. The helpers find widgets by object name: a plug-in's row in the tree's source model,
 * the single page in the content frame, the first widget of its main panel, or a named panel
 * label.
 */
#include "veskconstrange.h"
#include "veskextensions.h"
#include "veskfield.h"
#include "veskfieldwidget.h"
#include "veskplugin.h"
#include "veskplugindata.h"
#include "veskpluginmanager.h"
#include "veskpluginmanager_p.h"
#include "veskprofilefixture.h"
#include "veskprofilemanager.h"
#include "veskscriptedmodals.h"
#include "vesksettingsframe.h"
#include "vesksettingsmanager.h"
#include "vesksettingsmanager_p.h"
#include "vesksettingsmanagerwindow.h"
#include "veskstandardpluginloader.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QTest>
#include <QTextEdit>
#include <QTreeView>
#include <QUrl>

#include <climits>
#include <memory>

namespace {
// Test data; no static initialiser reads it.
const QStringList fixtureNames {"base", "dependant", "formed", "failing"};  // clazy:exclude=non-pod-global-static

// Builds the key that the manager's availablePlugins map uses, the loader prefix before a plug-in
// name: "Base" gives "VeskPluginLoader.Base".
QString key(const QString &name)
{
    return QStringLiteral("VeskPluginLoader.") + name;
}
} // namespace

// The settings window over real plug-in libraries found by the standard loader: the
// plug-ins view, its check boxes, the plug-in pages and their pending preferences.
class TestSettingsWindow : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void checkBoxesLoadAndUnloadWithDependencies();
    void pluginPages_data();
    void pluginPages();
    void pluginPrefsPendUntilApply();
    void searchNarrowsThePluginsView();
    void rebuildWhileAPageIsShown();
    void staleReportIsIgnored();
    void linksAndLicence();
    void viewSwitchThatEndsTheWindow();
    void firstShowKeepsTheWindowOnTheScreen();

private:
    // Reaches the manager's private part, so tests can load, unload and register directly rather
    // than through the window.
    VeskPluginManagerPrivate *d() const { return VeskPluginManager::getInstance()->d; }
    // Null when the loader listed no plug-in of that name; init requires all four fixtures to be
    // present.
    _VeskPluginData *data(const QString &name) const { return d()->availablePlugins.value(key(name)); }
    QStandardItem *item(const QString &name) const;
    VeskSettingsFrame *shownFrame() const;
    QWidget *shownMainWidget() const;
    QLabel *label(const char *name) const;
    void showPluginsView();
    void open(const QString &name);
    void tearDownWindowAndPlugins();

    // Reset last in cleanup, because the plug-ins directory the libraries were copied to belongs
    // to this profile.
    std::unique_ptr<VeskProfileFixture> m_profile;
    // Answers the message boxes a test expects; tests read its seen list and its unexpected count
    // afterwards.
    std::unique_ptr<VeskScriptedModals> m_modals;
    // Owned by the test and deleted in tearDownWindowAndPlugins, after it has been unregistered
    // from the manager.
    VeskStandardPluginLoader *m_loader = nullptr;
    // The window singleton, not owned here; set to null whenever its instance is deleted, so
    // teardown never touches a freed window.
    VeskSettingsManagerWindow *m_window = nullptr;
};

// Each test starts with a new profile. A copy fails if its target already exists, so a library
// left behind by an earlier test stops init here.
void TestSettingsWindow::init()
{
    m_profile = std::make_unique<VeskProfileFixture>();
    const QString pluginsDir = VeskSettingsManager::getInstance()->getPluginsDir();
    QVERIFY(QDir().mkpath(pluginsDir));
    for (const QString &name : fixtureNames) {
        // For example, "base" becomes "settingsfixture_base.jvx" in both the fixture directory and
        // the plug-ins directory.
        const QString file = QStringLiteral("settingsfixture_") + name + QStringLiteral(".jvx");
        QVERIFY(
            QFile::copy(QStringLiteral(VESK_SETTINGS_FIXTURE_DIR "/") + file, pluginsDir + QLatin1Char('/') + file));
    }
    m_loader = new VeskStandardPluginLoader;
    // The loader is put in pluginsById and then registered; tearDownWindowAndPlugins undoes these
    // two steps in reverse order.
    d()->pluginsById.insert(m_loader->getPluginId(), m_loader);
    d()->pluginLoaderRegister(m_loader);
    // Registering the loader must have produced a description for each copied library, under its
    // capitalised name.
    QVERIFY(data("Base") && data("Dependant") && data("Formed") && data("Failing"));
    m_modals = std::make_unique<VeskScriptedModals>();
    // Taken after registration, so the window's plug-in list already holds the fixtures.
    m_window = VeskSettingsManagerWindow::getInstance();
}

// The window goes first, so no page is left holding widgets from a plug-in library when that
// library is unloaded. The check confirms that deleting the window also clears its instance
// pointer. Also called in the middle of pluginPrefsPendUntilApply before a restart.
void TestSettingsWindow::tearDownWindowAndPlugins()
{
    delete VeskSettingsManagerWindow::instance;
    m_window = nullptr;
    QVERIFY(!VeskSettingsManagerWindow::instance);
    // Licence windows and message boxes that are still open are queued for deletion; the
    // sendPostedEvents at the end carries out those deletions.
    for (QWidget *top : vesk_constRange(QApplication::topLevelWidgets()))
        top->deleteLater();
    // The manager may already be gone, so each plug-in is unloaded and the loader removed only
    // while it still exists.
    if (VeskPluginManager::instance) {
        for (_VeskPluginData *description : vesk_constRange(VeskPluginManager::getInstance()->getPlugins()))
            d()->pluginUnload(description, true);
        d()->pluginLoaderUnregister(m_loader);
        d()->pluginsById.remove(m_loader->getPluginId());
        delete VeskPluginManager::instance;
    }
    delete m_loader;
    m_loader = nullptr;
    delete VeskExtensions::instance;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The profile goes last, because unloading the plug-ins still works with files that live in its
// directory.
void TestSettingsWindow::cleanup()
{
    tearDownWindowAndPlugins();
    m_modals.reset();
    m_profile.reset();
}

// The tree view shows a filter proxy over a standard item model. Searching the source model finds
// rows even when the search filter hides them. MatchFixedString without a case-sensitivity flag
// ignores letter case, and MatchRecursive reaches plug-in rows nested under category rows.
QStandardItem *TestSettingsWindow::item(const QString &name) const
{
    auto *view = m_window->widget()->findChild<QTreeView *>(QStringLiteral("Preferences_TreeView"));
    auto *proxy = qobject_cast<QSortFilterProxyModel *>(view->model());
    auto *model = qobject_cast<QStandardItemModel *>(proxy->sourceModel());
    const QList<QStandardItem *> found =
        model->findItems(QStringLiteral("Fixture ") + name, Qt::MatchFixedString | Qt::MatchRecursive);
    // Null unless exactly one row matches, so a row duplicated by a rebuild makes the test fail.
    return found.size() == 1 ? found.first() : nullptr;
}

VeskSettingsFrame *TestSettingsWindow::shownFrame() const
{
    auto *content = m_window->widget()->findChild<QWidget *>(QStringLiteral("Preferences_ContentFrame"));
    const QList<VeskSettingsFrame *> frames = content->findChildren<VeskSettingsFrame *>();
    // Null when there is no page, or when more than one frame is still a child, such as an old
    // page waiting to be deleted.
    return frames.size() == 1 ? frames.first() : nullptr;
}

// The main panel's layout holds the page body at index 0. That body is a notice label, a field
// widget or the plug-in's own form. The result is null when there is no frame, no layout, or an
// empty layout.
QWidget *TestSettingsWindow::shownMainWidget() const
{
    VeskSettingsFrame *frame = shownFrame();
    QWidget *main =
        frame ? frame->findChild<QWidget *>(QStringLiteral("Preferences_SettingsPanel_MainFrame")) : nullptr;
    if (!main || !main->layout() || main->layout()->count() == 0)
        return nullptr;
    return main->layout()->itemAt(0)->widget();
}

QLabel *TestSettingsWindow::label(const char *name) const
{
    VeskSettingsFrame *frame = shownFrame();
    // The name is appended to the panel prefix: "Name" looks up "Preferences_SettingsPanel_Name".
    return frame ? frame->findChild<QLabel *>(QLatin1String("Preferences_SettingsPanel_") + QLatin1String(name))
                 : nullptr;
}

void TestSettingsWindow::showPluginsView()
{
    m_window->widget()->findChild<QAbstractButton *>(QStringLiteral("Preferences_PluginsButton"))->click();
}

void TestSettingsWindow::open(const QString &name)
{
    // A section is opened by its display name. The Name label then confirms that the page really
    // switched.
    m_window->openSection(QStringLiteral("Fixture ") + name);
    QVERIFY(label("Name"));
    QCOMPARE(label("Name")->text(), QStringLiteral("Fixture ") + name);
}

void TestSettingsWindow::checkBoxesLoadAndUnloadWithDependencies()
{
    showPluginsView();
    QStandardItem *dependant = item("Dependant");
    QStandardItem *base = item("Base");
    QVERIFY(dependant && base);
    QCOMPARE(dependant->checkState(), Qt::Unchecked);

    // Dependant needs Base, so checking Dependant loads both. An item may stay disabled while its
    // load is in progress, so the waits check the check state and the enabled flag together.
    dependant->setCheckState(Qt::Checked);
    QVERIFY(data("Dependant")->loaded);
    QVERIFY(data("Base")->loaded);
    QTRY_VERIFY(base->checkState() == Qt::Checked && base->isEnabled());
    QTRY_VERIFY(dependant->checkState() == Qt::Checked && dependant->isEnabled());

    // Unchecked while its page is shown: the page comes back for the unloaded plug-in.
    open("Dependant");
    // While its plug-in is loaded, the preference fields on its page can be edited.
    QVERIFY(qobject_cast<VeskFieldWidget *>(shownMainWidget())->isEnabled());
    dependant->setCheckState(Qt::Unchecked);
    QVERIFY(!data("Dependant")->loaded);
    QVERIFY(data("Base")->loaded);
    QVERIFY(qobject_cast<VeskFieldWidget *>(shownMainWidget()));
    QVERIFY(!shownMainWidget()->isEnabled());
    QTRY_VERIFY(dependant->checkState() == Qt::Unchecked && dependant->isEnabled());
    QCOMPARE(label("Name")->text(), QStringLiteral("Fixture Dependant"));
    dependant->setCheckState(Qt::Checked);
    QTRY_VERIFY(dependant->checkState() == Qt::Checked && dependant->isEnabled());
    QVERIFY(shownMainWidget()->isEnabled());

    // Unchecking Base also unloads Dependant, which cannot stay loaded without it.
    base->setCheckState(Qt::Unchecked);
    QVERIFY(!data("Base")->loaded);
    QVERIFY(!data("Dependant")->loaded);
    QTRY_VERIFY(base->checkState() == Qt::Unchecked && base->isEnabled());
    QTRY_VERIFY(dependant->checkState() == Qt::Unchecked && dependant->isEnabled());

    // Failing's load shows exactly one message box, and the queued Ok answers it. Its check box
    // then goes back to unchecked and stays usable.
    m_modals->enqueue(VeskScriptedModals::press(QMessageBox::Ok));
    QStandardItem *failing = item("Failing");
    failing->setCheckState(Qt::Checked);
    QCOMPARE(failing->checkState(), Qt::Unchecked);
    QVERIFY(failing->isEnabled());
    QCOMPARE(m_modals->seen.size(), 1);
    QVERIFY(m_modals->seen.first().text.contains(QStringLiteral("Failed to load plugin: Fixture Failing")));
    // Lets queued events run, to show that no second box appears afterwards.
    QTest::qWait(0);
    QCOMPARE(m_modals->seen.size(), 1);
    QCOMPARE(m_modals->unexpected, 0);
}

void TestSettingsWindow::pluginPages_data()
{
    // Columns: the plug-in, whether to load it before opening its page, and which kind of page
    // body to expect.
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("load");
    QTest::addColumn<QString>("expect");
    QTest::newRow("loaded, nothing to set") << "Base" << true << "notice";
    QTest::newRow("unloaded with preferences") << "Dependant" << false << "disabled fields";
    QTest::newRow("loaded with preferences") << "Dependant" << true << "fields";
    QTest::newRow("own form") << "Formed" << true << "form";
    QTest::newRow("own form, unloaded") << "Formed" << false << "must be loaded";
}

void TestSettingsWindow::pluginPages()
{
    QFETCH(QString, name);
    QFETCH(bool, load);
    QFETCH(QString, expect);
    // Loaded before the page is opened, so the page is built for the loaded state.
    if (load)
        QVERIFY(d()->pluginLoad(data(name)));
    showPluginsView();
    open(name);
    QWidget *main = shownMainWidget();
    QVERIFY(main);
    if (expect == QLatin1String("notice")) {
        QCOMPARE(qobject_cast<QLabel *>(main)->text(), QStringLiteral("No configuration required."));
    } else if (expect == QLatin1String("must be loaded")) {
        QCOMPARE(qobject_cast<QLabel *>(main)->text(),
                 QStringLiteral("This plugin must be loaded to view preferences"));
    } else if (expect == QLatin1String("form")) {
        QCOMPARE(main->objectName(), QStringLiteral("Formed_Settings"));
        // The property value 1 shows that the plug-in received its own form exactly once.
        QCOMPARE(main->property("seenByPlugin").toInt(), 1);
    } else {
        auto *fields = qobject_cast<VeskFieldWidget *>(main);
        QVERIFY(fields);
        // Declared fields are shown even while the plug-in is unloaded, only disabled. They hold
        // the value "hello" in both cases.
        QCOMPARE(fields->isEnabled(), expect == QLatin1String("fields"));
        QCOMPARE(fields->findChild<QLineEdit *>(QStringLiteral("VeskFieldgreeting"))->text(), QStringLiteral("hello"));
    }

    if (name == QLatin1String("Dependant")) {
        // Dependency links use the settingspanel scheme with the name percent-encoded, so the
        // blank in "Fixture Base" becomes %20.
        QVERIFY(label("DependsList")->text().contains(QStringLiteral("settingspanel://Fixture%20Base")));
        QVERIFY(label("ConnectionsList")->text().contains(QStringLiteral(">General<")));
        QVERIFY(label("LinksList")->text().contains(QStringLiteral(">Sounds<")));
        // No fixture depends on Dependant, so its list of dependants is hidden.
        QVERIFY(label("AllowsList")->isHidden());
        QCOMPARE(label("Website")->text(), QStringLiteral("<a href=\"https://example.org/\">https://example.org/</a>"));
    }
    if (name == QLatin1String("Base")) {
        QVERIFY(label("AllowsList")->text().contains(QStringLiteral(">Fixture Dependant<")));
        QVERIFY(label("DependsList")->isHidden());
        // A plug-in's own words are shown as they are, and only web addresses become links.
        QCOMPARE(label("Description")->textFormat(), Qt::PlainText);
        QCOMPARE(label("Description")->text(), QStringLiteral("<b>bold</b> claims"));
        QVERIFY(!label("Website")->text().contains(QStringLiteral("<a")));
        QVERIFY(!label("Website")->text().contains(QStringLiteral("href")));
    }
    if (name == QLatin1String("Formed") && !load) {
        // An unloaded plug-in with its own form gets no bottom frame.
        QVERIFY(
            shownFrame()->findChild<QWidget *>(QStringLiteral("Preferences_SettingsPanel_BottomFrame"))->isHidden());
        // A dependency nobody describes is named as missing.
        data("Formed")->dependencies << QStringLiteral("Nowhere <i>");
        // Opening another page and then coming back rebuilds Formed's page, so the added
        // dependency is read.
        open("Base");
        open("Formed");
        // The missing name is HTML-escaped: quotes and angle brackets become entities rather than
        // markup.
        QCOMPARE(label("DependsList")->text(), QStringLiteral("Plugin &quot;Nowhere &lt;i&gt;&quot; not found!"));
    }
}

// Edits stay pending across page switches. Apply writes them to the plug-in and Cancel discards
// them. Unloading the plug-in drops them. What was applied is still there after a restart.
void TestSettingsWindow::pluginPrefsPendUntilApply()
{
    QVERIFY(d()->pluginLoad(data("Dependant")));
    showPluginsView();
    auto edit = [this](const QString &text) {
        auto *fields = qobject_cast<VeskFieldWidget *>(shownMainWidget());
        QVERIFY(fields);
        fields->findChild<QLineEdit *>(QStringLiteral("VeskFieldgreeting"))->setText(text);
        // The changed flag is waited for, because it may be set after setText returns.
        QTRY_VERIFY(fields->isChanged());
    };
    auto shownGreeting = [this] {
        return shownMainWidget()->findChild<QLineEdit *>(QStringLiteral("VeskFieldgreeting"))->text();
    };
    // Empty while the plug-in is not loaded, since only a loaded plug-in answers for its
    // preference.
    auto pref = [this] {
        VeskPlugin *plugin = VeskPluginManager::getInstance()->getPluginByName(key("Dependant"));
        return plugin ? plugin->getPluginPref(QStringLiteral("greeting")).getText() : QString();
    };
    auto *buttons = m_window->widget()->findChild<QDialogButtonBox *>(QStringLiteral("Preferences_Buttons"));

    open("Dependant");
    edit(QStringLiteral("first"));
    open("Base");
    open("Dependant");
    QCOMPARE(shownGreeting(), QStringLiteral("first"));
    edit(QStringLiteral("second"));
    open("Base");
    QCOMPARE(pref(), QStringLiteral("hello"));
    buttons->button(QDialogButtonBox::Apply)->click();
    QCOMPARE(pref(), QStringLiteral("second"));

    open("Dependant");
    QCOMPARE(shownGreeting(), QStringLiteral("second"));
    edit(QStringLiteral("third"));
    buttons->button(QDialogButtonBox::Cancel)->click();
    // After Cancel nothing is pending, so this Apply leaves "second" in place.
    buttons->button(QDialogButtonBox::Apply)->click();
    QCOMPARE(pref(), QStringLiteral("second"));

    // Unloaded before Apply: the edit is lost.
    open("Dependant");
    edit(QStringLiteral("fourth"));
    open("Base");
    item("Dependant")->setCheckState(Qt::Unchecked);
    // The item becomes enabled again once the unload has finished.
    QTRY_VERIFY(item("Dependant")->isEnabled());
    // The plug-in is loaded again directly. The Apply that follows finds no pending edit, so
    // "fourth" was lost with the unload.
    QVERIFY(d()->pluginLoad(data("Dependant")));
    buttons->button(QDialogButtonBox::Apply)->click();
    QCOMPARE(pref(), QStringLiteral("second"));

    // Stored by the plug-in: there after a restart of the program.
    QList<VeskField> copies;
    {
        // Texts of the plug-in's own fields go with its library.
        const QList<VeskField> prefs =
            VeskPluginManager::getInstance()->getPluginByName(key("Dependant"))->getPluginPrefs();
        for (const VeskField &field : prefs)
            copies << field.deepCopy();
    }
    tearDownWindowAndPlugins();
    m_profile->restart();
    VeskProfileManager::getInstance()->loadProfile(QStringLiteral("test"));
    const QList<VeskField> stored =
        VeskSettingsManagerPrivate::settingsMgrPrivInstance->readPluginSettings(key("Dependant"), copies);
    QCOMPARE(stored.size(), 1);
    QCOMPARE(stored.first().getText(), QStringLiteral("second"));
}

void TestSettingsWindow::searchNarrowsThePluginsView()
{
    showPluginsView();
    open("Dependant");
    auto *view = m_window->widget()->findChild<QTreeView *>(QStringLiteral("Preferences_TreeView"));
    QAbstractItemModel *model = view->model();
    // Walks two levels of the proxy model, the category rows and their children, so the texts
    // reflect what the search leaves visible.
    auto childTexts = [model] {
        QStringList texts;
        for (int row = 0; row < model->rowCount(); ++row) {
            const QModelIndex top = model->index(row, 0);
            texts << top.data().toString();
            for (int child = 0; child < model->rowCount(top); ++child)
                texts << model->index(child, 0, top).data().toString();
        }
        return texts;
    };
    // Six rows with no search text entered.
    QCOMPARE(childTexts().size(), 6);
    auto *search = m_window->widget()->findChild<QLineEdit *>(QStringLiteral("Preferences_SearchEdit"));
    // The filter ignores letter case. Only the Plugins category and its matching child remain.
    search->setText(QStringLiteral("dependANT"));
    // "Protocols" has no plug-in to keep it.
    QCOMPARE(childTexts(), QStringList({"Plugins", "Fixture Dependant"}));
    // The matching field is highlighted on the shown page, and the fields that do not match are
    // not.
    QCOMPARE(label("Name")->backgroundRole(), QPalette::Highlight);
    QCOMPARE(label("Author")->backgroundRole(), QPalette::Window);

    // Where the desktop has no icon theme, the button still shows what it does.
    auto *clear = m_window->widget()->findChild<QPushButton *>(QStringLiteral("Preferences_ClearButton"));
    // The button passes with an icon that renders or, failing that, a text.
    QVERIFY(!clear->icon().pixmap(clear->iconSize()).isNull() || !clear->text().isEmpty());
    clear->click();
    QVERIFY(search->text().isEmpty());
    // Clearing brings back all six rows and removes the highlight.
    QCOMPARE(childTexts().size(), 6);
    QCOMPARE(label("Name")->backgroundRole(), QPalette::Window);
}

void TestSettingsWindow::rebuildWhileAPageIsShown()
{
    showPluginsView();
    open("Dependant");
    // A guarded pointer, so the check below can see whether the old frame was deleted.
    QPointer<VeskSettingsFrame> before = shownFrame();
    // A new plug-in file appears in the table, as the installer enters it.
    emit VeskExtensions::getInstance()->installedPlugin();
    // The rebuild replaced the shown frame with a new one for the same page.
    QVERIFY(!before);
    QVERIFY(shownFrame());
    QCOMPARE(label("Name")->text(), QStringLiteral("Fixture Dependant"));
    // Exactly one Dependant row, so the rebuild did not add a second copy.
    QVERIFY(item("Dependant"));
    // The rebuilt list still works: checking loads.
    item("Dependant")->setCheckState(Qt::Checked);
    QTRY_VERIFY(item("Base")->checkState() == Qt::Checked);
    QTRY_VERIFY(item("Dependant")->isEnabled());
    QCOMPARE(label("Name")->text(), QStringLiteral("Fixture Dependant"));
}

void TestSettingsWindow::staleReportIsIgnored()
{
    showPluginsView();
    _VeskPluginData *failing = data("Failing");
    QStandardItem *failingItem = item("Failing");
    // Disabled as if a load were in progress. The report arrives and the description is removed
    // before any queued event runs.
    failingItem->setEnabled(false);
    emit d()->pluginLoaded(failing);
    d()->removePluginData(failing);
    QCoreApplication::processEvents();
    // Nothing touched the freed description; the item waits for the next rebuild.
    QVERIFY(!failingItem->isEnabled());
    emit VeskExtensions::getInstance()->installedPlugin();
    // The rebuild drops the row of the removed plug-in.
    QVERIFY(!item("Failing"));
}

void TestSettingsWindow::linksAndLicence()
{
    // Blanks and another letter case, as other pages and messages write the link.
    // A URL object cannot carry a blank in its host, only in its path.
    m_window->linkToPanelClicked(QUrl(QStringLiteral("settingspanel://fixture%20formed")));
    // Still the page the window opened on.
    QCOMPARE(label("Name")->text(), QStringLiteral("Accounts"));
    QVERIFY(m_window->widget()->isVisible());
    // Without the "//", the name lies in the URL's path and opens the page regardless of letter
    // case.
    m_window->linkToPanelClicked(QUrl(QStringLiteral("settingspanel:fixture%20formed")));
    QCOMPARE(label("Name")->text(), QStringLiteral("Fixture Formed"));
    // The string form with "//" and an upper-case name also opens the page.
    m_window->openLink(QStringLiteral("settingspanel://FIXTURE%20BASE"));
    QCOMPARE(label("Name")->text(), QStringLiteral("Fixture Base"));
    QVERIFY(m_window->widget()->isVisible());

    QVERIFY(label("DependsList")->isHidden());
    open("Dependant");
    // A link of the page leads to the page it names.
    emit label("DependsList")->linkActivated(QStringLiteral("settingspanel://Fixture%20Base"));
    // Waits, because the switch may happen after the signal returns.
    QTRY_VERIFY(label("Name") && label("Name")->text() == QLatin1String("Fixture Base"));

    // The page now shown is Base's, and the licence button is hidden there.
    QVERIFY(
        shownFrame()->findChild<QAbstractButton *>(QStringLiteral("Preferences_SettingsPanel_License"))->isHidden());
    // The licence lies in the plug-in's library, there while it is loaded.
    QVERIFY(d()->pluginLoad(data("Formed")));
    open("Formed");
    auto *licence = shownFrame()->findChild<QAbstractButton *>(QStringLiteral("Preferences_SettingsPanel_License"));
    QVERIFY(!licence->isHidden());
    // Clicking opens a top-level window named "License", which is found by scanning the visible
    // top-level widgets.
    licence->click();
    QTextEdit *text = nullptr;
    for (QWidget *top : vesk_constRange(QApplication::topLevelWidgets()))
        if (top->isVisible() && top->objectName() == QLatin1String("License"))
            text = top->findChild<QTextEdit *>(QStringLiteral("License_Text"));
    QVERIFY(text);
    // The non-ASCII UTF-8 characters of the licence must come through unchanged, line breaks
    // included.
    QCOMPARE(text->toPlainText(),
             QString::fromUtf8("Formed licence \xe2\x80\x94 \xc3\xbcnicode text.\nSecond line.\n"));
    QVERIFY(text->isReadOnly());
}

void TestSettingsWindow::viewSwitchThatEndsTheWindow()
{
    // A link to a plug-in's page from the main view switches views first; what the switch
    // runs (a plug-in's page, a question) may end the window.
    auto *plugins = m_window->widget()->findChild<QAbstractButton *>(QStringLiteral("Preferences_PluginsButton"));
    QVERIFY(plugins && !plugins->isChecked());
    // Clicking the plug-ins button deletes the window, as a page or a question run by the switch
    // might. openLink clicks it on its way to the plug-in page.
    connect(plugins, &QAbstractButton::clicked, plugins, [] { delete VeskSettingsManagerWindow::instance; });
    m_window->openLink(QStringLiteral("settingspanel://Fixture%20Base"));
    // openLink returned without using the deleted window. m_window is cleared so that teardown
    // does not delete the window again.
    QVERIFY(!VeskSettingsManagerWindow::instance);
    m_window = nullptr;
}

// The first show grows the window to its largest page from where it was last left; it ends
// whole on the screen (800x600 here), buttons included.
void TestSettingsWindow::firstShowKeepsTheWindowOnTheScreen()
{
    // Left small in the bottom right corner the last time.
    QWidget *widget = m_window->widget();
    // A 300x200 window stored at 480,380. Once it grows by more than 100 in width, 480 + 401 = 881
    // is past the 800 screen width, so the window has to move to fit.
    const QList<QPair<QString, int>> stored {{"x", 480}, {"y", 380}, {"width", 300}, {"height", 200}};
    for (const auto &value : stored) {
        // Each value is stored as a global setting under "geometry/<window object name>/<x, y,
        // width or height>", with the full int range as the field's bounds.
        VeskSettingsManagerPrivate::getInstance()->writeGlobalSetting(
            VeskField::spinBox(QString(), QStringLiteral("geometry/%1/%2").arg(widget->objectName(), value.first),
                               INT_MAX, INT_MIN, value.second));
    }
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(widget));
    const QRect available = widget->screen()->availableGeometry();
    const QRect frame = widget->frameGeometry();
    // It grew to its pages.
    QVERIFY2(frame.width() > 300 + 100 && frame.height() > 200 + 100,
             qPrintable(QStringLiteral("%1x%2").arg(frame.width()).arg(frame.height())));
    QVERIFY2(
        available.contains(frame),
        qPrintable(QStringLiteral("%1,%2 %3x%4").arg(frame.x()).arg(frame.y()).arg(frame.width()).arg(frame.height())));
    auto *buttons = widget->findChild<QDialogButtonBox *>();
    QVERIFY(buttons && buttons->isVisible());
    // The button box's rectangle in screen coordinates must also fit inside the available area.
    QVERIFY(available.contains(QRect(buttons->mapToGlobal(QPoint(0, 0)), buttons->size())));
}

QTEST_MAIN(TestSettingsWindow)
#include "tst_settingswindow.moc"
