/*
 * Checks the form loader. It finds a `.ui` form in a given folder, in the chosen theme or in the
 * resources, and builds it into a widget or into a host. It tunes stacked widgets and names
 * splitters. It keeps window geometry and splitter state in the global settings of the loaded
 * profile. Each test gets a fresh profile fixture in `init`. `cleanup` deletes the loader
 * singleton and checks that its static pointer is cleared, so the next test builds a new one.
 * Helpers write theme files and read the settings store directly through the private settings
 * instance.
 */
#include "vesktest.h"

#include "veskprofilefixture.h"

#include "veskfield.h"
#include "veskprofilemanager.h"
#include "vesksettingsmanager.h"
#include "vesksettingsmanager_p.h"
#include "veskuiloader.h"
#include "veskuiloader_p.h"

#include <QLabel>
#include <QLayout>
#include <QMainWindow>
#include <QSettings>
#include <QSplitter>
#include <QStackedWidget>
#include <QTabWidget>

namespace {

// The private settings singleton; tests read its `globals` settings object directly.
VeskSettingsManagerPrivate *store()
{
    return VeskSettingsManagerPrivate::settingsMgrPrivInstance;
}

// Keys under the "geometry" group, sorted so that comparisons do not depend on the store's order.
// The result is empty when no global settings are open, as before a profile is loaded.
QStringList geometryKeys()
{
    if (!store()->globals)
        return {};
    store()->globals->beginGroup(QStringLiteral("geometry"));
    QStringList keys = store()->globals->allKeys();
    store()->globals->endGroup();
    keys.sort();
    return keys;
}

QImage iconImage(const QIcon &icon)
{
    // Renders at 2 x 2 in one pixel format, so two icons can be compared by their pixels.
    return icon.pixmap(2, 2).toImage().convertToFormat(QImage::Format_RGB32);
}

bool writeFile(const QString &path, const QByteArray &content)
{
    // Creates any missing parent folders. True only when the file opens and every byte is written.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

// The built-in form with another window title, so a test can tell where a form came from.
QByteArray retitledForm(const QString &resource, const char *title)
{
    QFile file(resource);
    // An unreadable resource gives an empty array, which writes an empty form.
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll().replace("<string>builtin</string>", QByteArray("<string>") + title + "</string>");
}

// Chooses the main theme "custom" from the data root's themes folder, holding these forms.
void useCustomTheme(const QStringList &forms)
{
    VeskSettingsManager *settings = VeskSettingsManager::getInstance();
    // `MainWindow.ui` is always written, retitled "main". Each listed form is written beside it,
    // retitled "theme".
    const QString dir = settings->getThemesDir() + QStringLiteral("main/custom/ui/");
    writeFile(dir + QStringLiteral("MainWindow.ui"), retitledForm(QStringLiteral(":/windows/ui/Form.ui"), "main"));
    for (const QString &form : forms)
        writeFile(dir + form + QStringLiteral(".ui"), retitledForm(QStringLiteral(":/windows/ui/Form.ui"), "theme"));
    // Sets "main_theme" to "custom" in the global settings. The list of choices holds "default"
    // and "custom", and "custom" is the value written.
    store()->writeGlobalSetting(VeskField::comboBox(QString(), QStringLiteral("main_theme"),
                                                    {QStringLiteral("default"), QStringLiteral("custom")}, {},
                                                    QStringLiteral("custom")));
    // Called after the files and the setting are in place.
    settings->readThemes();
}

// The share of the first pane within a few per cent of the expected one.
bool nearly(const QList<int> &sizes, const QList<int> &expected)
{
    // Anything but two panes on either side fails.
    if (sizes.size() != 2 || expected.size() != 2)
        return false;
    // For example, {250, 130} gives 250 / 380 ≈ 0.658. Sizes pass when their share is within 0.06
    // of that, so roughly 0.598 to 0.718 passes.
    const double share = double(sizes.at(0)) / (sizes.at(0) + sizes.at(1));
    const double expectedShare = double(expected.at(0)) / (expected.at(0) + expected.at(1));
    if (qAbs(share - expectedShare) > 0.06) {
        qWarning() << sizes << "is not" << expected;
        return false;
    }
    return true;
}

} // namespace

class TestUiLoader : public QObject
{
    Q_OBJECT

private slots:
    void init() { m_profile.reset(new VeskProfileFixture); }
    void cleanup()
    {
        delete VeskUILoader::instance;
        // Deleting the loader must reset its static pointer, or `getInstance` in the next test
        // would return a freed object.
        QVERIFY(!VeskUILoader::instance);
        // The profile goes only after the loader has been deleted.
        m_profile.reset();
    }

    void singleton()
    {
        VeskUILoader *loader = VeskUILoader::getInstance();
        // The first call creates the loader and stores it in `instance`; later calls return the
        // same object.
        QCOMPARE(VeskUILoader::instance, loader);
        QCOMPARE(VeskUILoader::getInstance(), loader);
    }

    void formsComeFromTheThemeThenTheResources()
    {
        useCustomTheme({QStringLiteral("Form")});
        VeskUILoader *loader = VeskUILoader::getInstance();

        // The theme's copy wins over the built-in one. The widget is named after the form and has
        // no parent, so the caller owns it.
        QScopedPointer<QWidget> themed(loader->loadUI(QStringLiteral("Form")));
        QVERIFY(themed);
        QCOMPARE(themed->windowTitle(), QStringLiteral("theme"));
        QCOMPARE(themed->objectName(), QStringLiteral("Form"));
        QVERIFY(!themed->parent());

        // A folder of its own is looked in instead of the theme.
        const QString elsewhere = m_profile->root().subdir(QStringLiteral("forms"));
        // The folder holds no `Form.ui` yet, so the resource copy is used rather than the theme's.
        QScopedPointer<QWidget> builtIn(loader->loadUI(QStringLiteral("Form"), elsewhere));
        QVERIFY(builtIn);
        QCOMPARE(builtIn->windowTitle(), QStringLiteral("builtin"));
        // Once the folder has its own copy, that copy is used.
        QVERIFY(writeFile(elsewhere + QStringLiteral("/Form.ui"),
                          retitledForm(QStringLiteral(":/windows/ui/Form.ui"), "folder")));
        QScopedPointer<QWidget> fromFolder(loader->loadUI(QStringLiteral("Form"), elsewhere));
        QCOMPARE(fromFolder->windowTitle(), QStringLiteral("folder"));

        // The theme lacks it: the built-in one.
        QScopedPointer<QWidget> stacks(loader->loadUI(QStringLiteral("Stacks")));
        QVERIFY(stacks);

        // Directly under ":/" before ":/ui/".
        QScopedPointer<QWidget> both(loader->loadUI(QStringLiteral("Both")));
        QVERIFY(both);
        QCOMPARE(both->windowTitle(), QStringLiteral("root"));
    }

    void missingForms()
    {
        VeskUILoader *loader = VeskUILoader::getInstance();
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("no form.*Missing")));
        // A form found nowhere gives null and a warning naming it.
        QVERIFY(!loader->loadUI(QStringLiteral("Missing")));

        const QString broken = m_profile->root().subdir(QStringLiteral("broken"));
        QVERIFY(writeFile(broken + QStringLiteral("/Bad.ui"), "<ui version=\"4.0\"><widget class=\"Nope"));
        // The unfinished XML gives a parser warning, then the loader's own warning naming the
        // file.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Designer: .*Premature end")));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("cannot build the form.*Bad.ui")));
        QVERIFY(!loader->loadUI(QStringLiteral("Bad"), broken));

        // Callers that use the form at once get an empty one.
        QWidget host;
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("no form.*Missing")));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("empty window.*Missing")));
        // With a host, a missing form still gives an empty widget. The widget is parented to the
        // host, and the host takes the form's name.
        QWidget *placeholder = loader->loadUI(QStringLiteral("Missing"), &host, QString());
        QVERIFY(placeholder);
        QCOMPARE(placeholder->parentWidget(), &host);
        QCOMPARE(host.objectName(), QStringLiteral("Missing"));

        QMainWindow window;
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("no form.*Missing")));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("empty window.*Missing")));
        // A main window gets the empty widget as its central widget.
        QWidget *central = loader->loadUI(QStringLiteral("Missing"), &window);
        QVERIFY(central);
        QCOMPARE(window.centralWidget(), central);
    }

    void windowIcon()
    {
        VeskUILoader *loader = VeskUILoader::getInstance();
        QScopedPointer<QWidget> plain(loader->loadUI(QStringLiteral("Form")));
        // A form without its own icon gets the program icon; `Stacks` brings its own.
        QCOMPARE(iconImage(plain->windowIcon()), iconImage(QIcon(QStringLiteral(":/windows/icons/veskico.png"))));
        QScopedPointer<QWidget> own(loader->loadUI(QStringLiteral("Stacks")));
        QCOMPARE(iconImage(own->windowIcon()), iconImage(QIcon(QStringLiteral(":/windows/icons/own.png"))));
        QVERIFY(iconImage(own->windowIcon()) != iconImage(plain->windowIcon()));
    }

    void singlePageStacksAreEmptied()
    {
        QScopedPointer<QWidget> form(VeskUILoader::getInstance()->loadUI(QStringLiteral("Stacks")));
        auto *one = form->findChild<QStackedWidget *>(QStringLiteral("Stacks_One"));
        auto *two = form->findChild<QStackedWidget *>(QStringLiteral("Stacks_Two"));
        QVERIFY(one && two);
        // A stacked widget with one page is emptied. The page stays a child of the form, so
        // `findChild` still finds it.
        QCOMPARE(one->count(), 0);
        QVERIFY(form->findChild<QWidget *>(QStringLiteral("Stacks_OnePage"))); // taken out, not destroyed
        // A stack with two pages keeps both.
        QCOMPARE(two->count(), 2);
        // A tab widget keeps its only page.
        auto *tabs = form->findChild<QTabWidget *>(QStringLiteral("Stacks_Tabs"));
        QCOMPARE(tabs->count(), 1);
        QCOMPARE(tabs->currentWidget(), form->findChild<QWidget *>(QStringLiteral("Stacks_OnlyTab")));
    }

    void splittersAreNamedAndRemembered()
    {
        VeskUILoader *loader = VeskUILoader::getInstance();
        QScopedPointer<QWidget> form(loader->loadUI(QStringLiteral("Form")));
        // Splitters are named after the form and numbered from 0. Here 0 is the outer one, and 1
        // is nested in it.
        auto *outer = form->findChild<QSplitter *>(QStringLiteral("Form_splitter_0"));
        auto *inner = form->findChild<QSplitter *>(QStringLiteral("Form_splitter_1"));
        QVERIFY(outer && inner);
        QCOMPARE(outer->orientation(), Qt::Horizontal);
        QCOMPARE(inner->parentWidget(), outer);
        // No stored state yet: the second pane takes the most room.
        QCOMPARE(outer->widget(1)->sizePolicy().horizontalStretch(), 2);

        form->show();
        // `setSizes` does not emit `splitterMoved`, so the test emits it by hand below; the stored
        // state is checked right after.
        outer->setSizes({250, 130});
        inner->setSizes({200, 60});
        // The sizes are read back, not taken as set, because the splitter may adjust them.
        const QList<int> outerSizes = outer->sizes();
        const QList<int> innerSizes = inner->sizes();
        emit outer->splitterMoved(250, 1);
        emit inner->splitterMoved(200, 1);
        // The state is stored as base64 text of `saveState` under the splitter's name in the
        // global settings.
        QCOMPARE(store()->globals->value(QStringLiteral("Form_splitter_0")).toString(),
                 QString::fromLatin1(outer->saveState().toBase64()));
        QVERIFY(store()->globals->contains(QStringLiteral("Form_splitter_1")));

        m_profile->restart(); // as the program starts again
        VeskProfileManager::getInstance()->loadProfile(QStringLiteral("test"));
        // A new form after the restart must read the stored states back.
        QScopedPointer<QWidget> again(loader->loadUI(QStringLiteral("Form")));
        again->show();
        // Restored before the form is laid out, the panes drift by a few pixels as it grows; without
        // the stored state the second pane would take two thirds.
        QVERIFY2(nearly(again->findChild<QSplitter *>(QStringLiteral("Form_splitter_0"))->sizes(), outerSizes),
                 "outer splitter");
        QVERIFY2(nearly(again->findChild<QSplitter *>(QStringLiteral("Form_splitter_1"))->sizes(), innerSizes),
                 "inner splitter");
    }

    void geometryIsKeptUnderTheFormName()
    {
        VeskUILoader *loader = VeskUILoader::getInstance();
        // The first show of a new form uses its default size; closing it stores where it was.
        QScopedPointer<QWidget> form(loader->loadUI(QStringLiteral("Form")));
        form->show();
        QVERIFY(form->isVisible());
        form->move(30, 40);
        form->resize(321, 234);
        form->close();
        // Five keys are kept under the form's name: position, size and a maximized flag.
        QCOMPARE(geometryKeys(),
                 QStringList({QStringLiteral("Form/height"), QStringLiteral("Form/maximized"),
                              QStringLiteral("Form/width"), QStringLiteral("Form/x"), QStringLiteral("Form/y")}));
        QCOMPARE(store()->globals->value(QStringLiteral("geometry/Form/x")).toInt(), form->pos().x());
        QCOMPARE(store()->globals->value(QStringLiteral("geometry/Form/y")).toInt(), form->pos().y());
        QCOMPARE(store()->globals->value(QStringLiteral("geometry/Form/width")).toInt(), 321);
        QCOMPARE(store()->globals->value(QStringLiteral("geometry/Form/height")).toInt(), 234);
        QCOMPARE(store()->globals->value(QStringLiteral("geometry/Form/maximized")).toInt(), 0);

        QScopedPointer<QWidget> again(loader->loadUI(QStringLiteral("Form")));
        // The stored geometry is applied on show, not while building: before show the default 400
        // x 300 holds.
        QCOMPARE(again->size(), QSize(400, 300));
        again->show();
        QCOMPARE(again->size(), QSize(321, 234));
        QCOMPARE(again->pos(), form->pos());
    }

    void noGeometryBeforeAProfileIsLoaded()
    {
        m_profile.reset();
        // A fixture with an empty name loads no profile, so there are no global settings to write
        // to.
        m_profile.reset(new VeskProfileFixture(QString()));
        VeskUILoader *loader = VeskUILoader::getInstance();
        QScopedPointer<QWidget> form(loader->loadUI(QStringLiteral("Form")));
        QVERIFY(form);
        form->show();
        form->resize(321, 234);
        form->close();

        // The form was built before this profile was loaded.
        VeskProfileManager::getInstance()->addProfile(QStringLiteral("test"));
        VeskProfileManager::getInstance()->loadProfile(QStringLiteral("test"));
        QVERIFY(store()->globals);
        form->show();
        QCOMPARE(form->size(), QSize(321, 234)); // nothing read either
        form->close();
        // Nothing was written either, even though global settings now exist.
        QCOMPARE(geometryKeys(), QStringList());
    }

    void hostBecomesTheWindow()
    {
        VeskUILoader *loader = VeskUILoader::getInstance();
        QWidget host(nullptr, Qt::Dialog);
        // An empty folder name makes the loader use its usual search order.
        QWidget *form = loader->loadUI(QStringLiteral("Form"), &host, QString());
        QVERIFY(form);
        QCOMPARE(form->parentWidget(), &host);
        QCOMPARE(form->objectName(), QStringLiteral("Form"));
        QCOMPARE(host.objectName(), QStringLiteral("Form"));
        // The host stops being a dialog and becomes a plain window. It takes the form's default
        // size and holds the form alone in a layout with no margins or spacing.
        QCOMPARE(host.windowType(), Qt::Window);
        QCOMPARE(host.size(), QSize(400, 300));
        QCOMPARE(host.layout()->contentsMargins(), QMargins(0, 0, 0, 0));
        QCOMPARE(host.layout()->spacing(), 0);
        QCOMPARE(host.layout()->indexOf(form), 0);

        host.show();
        // With no margins, the form covers the whole host.
        QCOMPARE(form->geometry(), host.rect());
        host.resize(500, 350);
        host.close();
        // The host's geometry is stored under the form's name when the host closes.
        QCOMPARE(store()->globals->value(QStringLiteral("geometry/Form/width")).toInt(), 500);
        QCOMPARE(store()->globals->value(QStringLiteral("geometry/Form/height")).toInt(), 350);
    }

    void mainWindowGetsTheFormInTheMiddle()
    {
        QMainWindow window;
        QWidget *form = VeskUILoader::getInstance()->loadUI(QStringLiteral("Form"), &window);
        QVERIFY(form);
        QCOMPARE(window.centralWidget(), form);
        QCOMPARE(form->parentWidget(), &window);
        window.show();
        QVERIFY(form->isVisible());
        window.close();
        // Closing the main window stores no geometry for the form.
        QCOMPARE(geometryKeys(), QStringList()); // the form is no window of its own
    }

    void insertWidgetFillsTheParent()
    {
        QWidget parent;
        auto *child = new QLabel(QStringLiteral("child"));
        // The child is reparented and placed alone in a new layout with no margins, so it fills
        // the parent.
        VeskUILoader::insertWidget(&parent, child);
        QCOMPARE(child->parentWidget(), &parent);
        QVERIFY(parent.layout());
        QCOMPARE(parent.layout()->count(), 1);
        QCOMPARE(parent.layout()->contentsMargins(), QMargins(0, 0, 0, 0));
        parent.resize(200, 100);
        parent.show();
        QCOMPARE(child->geometry(), parent.rect());
    }

private:
    // Made again in each `init` and released in `cleanup` after the loader.
    QScopedPointer<VeskProfileFixture> m_profile;
};

VESK_TEST_MAIN(TestUiLoader)
#include "tst_uiloader.moc"
