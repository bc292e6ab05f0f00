#include "veskaccountconnection.h"
#include "veskaccountmanager.h"
#include "veskapplication.h"
#include "veskcataloguewatch.h"
#include "veskchatmanager.h"
#include "veskchatwindow.h"
#include "veskconstrange.h"
#include "veskd.h"
#include "veskdataroot.h"
#include "veskfield.h"
#include "veskplugindata.h"
#include "veskpluginmanager.h"
#include "veskpluginmanager_p.h"
#include "veskprofilemanager.h"
#include "veskprofilemanager_p.h"
#include "veskprotocolplugin.h"
#include "veskregistrationwizard.h"
#include "veskroster.h"
#include "veskscriptedmodals.h"
#include "vesksettingsmanager.h"
#include "vesksettingsmanager_p.h"
#include "vesksettingsmanagerwindow.h"
#include "veskstandardpluginloader.h"
#include "veskupnp.h"
#include "veskxserver.h"

#include <QAbstractButton>
#include <QAction>
#include <QCalendarWidget>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QTabWidget>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextEdit>
#include <QTextTable>
#include <QTreeView>
#include <QXmlStreamReader>
#include <QtTest>

namespace {
VeskApplication *app()
{
    return VeskApplication::instance();
}

QString withoutMnemonics(QString text)
{
    text.replace(QLatin1String("&&"), QLatin1String("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    return text.section(QLatin1Char('\t'), 0, 0).trimmed();
}

// The words of a text, in lower case, that are long enough to tell a language by.
QStringList wordsOf(const QString &text)
{
    static const QRegularExpression separator(QStringLiteral("[^\\w]+"),
                                              QRegularExpression::UseUnicodePropertiesOption);
    QStringList words;
    for (const QString &word : vesk_constRange(text.toLower().split(separator, Qt::SkipEmptyParts))) {
        if (word.size() >= 3)
            words << word;
    }
    return words;
}

// The words of the catalogue's English texts that none of its Polish texts uses.
QSet<QString> englishOnlyWords()
{
    QFile file(QStringLiteral(VESK_CATALOGUE_SOURCE));
    QSet<QString> english;
    QSet<QString> polish;
    if (!file.open(QIODevice::ReadOnly))
        return english;
    QXmlStreamReader reader(&file);
    while (!reader.atEnd()) {
        reader.readNext();
        if (!reader.isStartElement())
            continue;
        if (reader.name() == QLatin1String("source")) {
            for (const QString &word : vesk_constRange(wordsOf(withoutMnemonics(reader.readElementText()))))
                english.insert(word);
        } else if (reader.name() == QLatin1String("translation")) {
            for (const QString &word : vesk_constRange(wordsOf(withoutMnemonics(reader.readElementText()))))
                polish.insert(word);
        }
    }
    return english.subtract(polish);
}

// Read the same in both languages: names and protocol names.
bool sameInBothLanguages(const QString &word)
{
    static const QSet<QString> words {QStringLiteral("vesknet"), QStringLiteral("xmpp"), QStringLiteral("alice"),
                                      QStringLiteral("bob"), QStringLiteral("vesk")};
    return words.contains(word);
}

// A shown text that reads as English: it uses a word only the catalogue's English has.
bool readsEnglish(const QString &shown, const QSet<QString> &englishWords)
{
    for (const QString &word : vesk_constRange(wordsOf(withoutMnemonics(shown)))) {
        if (englishWords.contains(word) && !sameInBothLanguages(word))
            return true;
    }
    return false;
}

bool insideCalendar(const QWidget *widget)
{
    for (const QWidget *above = widget; above; above = above->parentWidget()) {
        if (qobject_cast<const QCalendarWidget *>(above))
            return true;
    }
    return false;
}

QString plain(const QString &text)
{
    return Qt::mightBeRichText(text) ? QTextDocumentFragment::fromHtml(text).toPlainText() : text;
}

// What a user reads in a window: its title, labels, buttons, group and tab titles, and the
// entries of its menus.
QStringList shownTexts(QWidget *window)
{
    QStringList texts {window->windowTitle()};
    const QList<QWidget *> widgets = window->findChildren<QWidget *>();
    for (QWidget *widget : widgets) {
        // A calendar names its months and days in the locale's language, not the catalogue's.
        if (!widget->isVisibleTo(window) || insideCalendar(widget))
            continue;
        if (auto *label = qobject_cast<QLabel *>(widget))
            texts << plain(label->text());
        else if (auto *button = qobject_cast<QAbstractButton *>(widget))
            texts << button->text();
        else if (auto *group = qobject_cast<QGroupBox *>(widget))
            texts << group->title();
        if (auto *tabs = qobject_cast<QTabWidget *>(widget)) {
            for (int i = 0; i < tabs->count(); ++i)
                texts << tabs->tabText(i);
        }
    }
    const QList<QMenu *> menus = window->findChildren<QMenu *>();
    for (QMenu *menu : menus) {
        if (insideCalendar(menu))
            continue;
        texts << menu->title();
        for (QAction *action : vesk_constRange(menu->actions())) {
            if (action->isVisible() && !action->isSeparator())
                texts << action->text();
        }
    }
    return texts;
}

// How a text reads on screen, for comparing: one line, no mnemonics or markup, no closing colon.
QString asShown(const QString &text)
{
    QString shown = (Qt::mightBeRichText(text) ? plain(text) : withoutMnemonics(text)).simplified();
    while (shown.endsWith(QLatin1Char(':')))
        shown = shown.left(shown.size() - 1).trimmed();
    return shown;
}

// The catalogue's Polish texts as they show; a text with place markers ("%1") as a pattern.
struct PolishTexts
{
    QSet<QString> texts;
    QList<QRegularExpression> patterns;
};

PolishTexts polishTexts()
{
    PolishTexts polish;
    QFile file(QStringLiteral(VESK_CATALOGUE_SOURCE));
    if (!file.open(QIODevice::ReadOnly))
        return polish;
    static const QRegularExpression marker(QStringLiteral("%L?\\d"));
    QXmlStreamReader reader(&file);
    while (!reader.atEnd()) {
        reader.readNext();
        if (!reader.isStartElement() || reader.name() != QLatin1String("translation")
            || !reader.attributes().value(QLatin1String("type")).isEmpty())
            continue;
        const QString shown = asShown(reader.readElementText());
        if (shown.isEmpty())
            continue;
        polish.texts.insert(shown);
        if (!shown.contains(marker))
            continue;
        // A text that is little more than its markers ("%1", "%1 s") would pass anything.
        QStringList parts;
        int longest = 0;
        for (const QString &part : vesk_constRange(shown.split(marker))) {
            parts << QRegularExpression::escape(part);
            longest = qMax(longest, part.trimmed().size());
        }
        if (longest >= 3)
            polish.patterns << QRegularExpression(
                QRegularExpression::anchoredPattern(parts.join(QStringLiteral(".+"))));
    }
    return polish;
}

// Names read the same in Polish: products, protocols, networks, the maker, key names.
bool isName(const QString &shown)
{
    static const QSet<QString> wholeNames {QStringLiteral("Vesk Example Team"), QStringLiteral("Apache License 2.0")};
    if (wholeNames.contains(shown))
        return true;
    static const QSet<QString> names {
        QStringLiteral("vesknet"),  QStringLiteral("vesk"),     QStringLiteral("veskteam"),
        QStringLiteral("xmpp"),     QStringLiteral("jabber"),   QStringLiteral("gadu"),
        QStringLiteral("gg"),       QStringLiteral("parlavox"), QStringLiteral("sms"),
        QStringLiteral("era"),      QStringLiteral("orange"),   QStringLiteral("plus"),
        QStringLiteral("p2p"),      QStringLiteral("upnp"),     QStringLiteral("hunspell"),
        QStringLiteral("youtube"),  QStringLiteral("ctrl"),     QStringLiteral("alt"),
        QStringLiteral("shift"),    QStringLiteral("del"),      QStringLiteral("tab"),
        QStringLiteral("esc"),      QStringLiteral("alice"),    QStringLiteral("bob"),
        QStringLiteral("facebook"), QStringLiteral("gtalk"),    QStringLiteral("aqq"),
        QStringLiteral("nktalk"),   QStringLiteral("pcmu"),     QStringLiteral("pcma"),
        QStringLiteral("gsm"),      QStringLiteral("g722"),     QStringLiteral("speex"),
        QStringLiteral("opus"),     QStringLiteral("gnu"),      QStringLiteral("gpl"),
        QStringLiteral("lgpl"),     QStringLiteral("mpl"),      QStringLiteral("ogg"),
        QStringLiteral("libogg"),   QStringLiteral("theora"),   QStringLiteral("libtheora"),
        QStringLiteral("libgsm"),   QStringLiteral("libspeex")};
    static const QRegularExpression address(
        QStringLiteral("^((https?|ftp|file|mailto):\\S*|[\\w.+-]+@[\\w.-]+|www\\.\\S+|\\S+\\.(example|invalid)\\S*)$"));
    if (address.match(shown).hasMatch())
        return true;
    static const QRegularExpression separator(QStringLiteral("[^\\w]+"),
                                              QRegularExpression::UseUnicodePropertiesOption);
    static const QRegularExpression letters(QStringLiteral("[^\\W\\d_]"),
                                            QRegularExpression::UseUnicodePropertiesOption);
    for (const QString &word : vesk_constRange(shown.toLower().split(separator, Qt::SkipEmptyParts))) {
        // A key ("F3", "M" of "Ctrl+M") or a number.
        const bool key = word.size() == 1 || QRegularExpression(QStringLiteral("^f\\d+$")).match(word).hasMatch();
        if (word.contains(letters) && !key && !names.contains(word))
            return false;
    }
    return true;
}

bool translatedOrName(const QString &shown, const PolishTexts &polish)
{
    if (shown.isEmpty() || polish.texts.contains(shown) || isName(shown))
        return true;
    for (const QRegularExpression &pattern : polish.patterns) {
        if (pattern.match(shown).hasMatch())
            return true;
    }
    return false;
}

// A shown text that is neither one of the catalogue's translations nor a name, nor made of
// them: lines of a wrapped label, or names joined as a plug-in tool's shortcut is
// ("Więcej->dodaj (okno rozmowy)") or as a list ("gadu, Wideo/głos").
bool untranslated(const QString &text, const PolishTexts &polish)
{
    if (translatedOrName(asShown(text), polish))
        return false;
    static const QRegularExpression joints(QStringLiteral("\\n|->| \\(|\\)|, "));
    const QStringList parts = text.split(joints, Qt::SkipEmptyParts);
    if (parts.size() < 2)
        return true;
    for (const QString &part : parts) {
        if (!translatedOrName(asShown(part), polish))
            return true;
    }
    return false;
}

// The texts of a list, tree or table: every cell and header of its shown columns.
QStringList modelTexts(const QAbstractItemView *view)
{
    const QAbstractItemModel *model = view->model();
    const auto *tree = qobject_cast<const QTreeView *>(view);
    const auto shown = [tree](int column) { return !tree || !tree->isColumnHidden(column); };
    QStringList texts;
    for (int column = 0; column < model->columnCount(); ++column) {
        if (shown(column))
            texts << model->headerData(column, Qt::Horizontal).toString();
    }
    QList<QModelIndex> parents {QModelIndex()};
    for (int i = 0; i < parents.size(); ++i) {
        for (int row = 0; row < model->rowCount(parents.at(i)); ++row) {
            for (int column = 0; column < model->columnCount(parents.at(i)); ++column) {
                if (shown(column))
                    texts << model->index(row, column, parents.at(i)).data().toString();
            }
            parents << model->index(row, 0, parents.at(i));
        }
    }
    return texts;
}

// Every text of a window a user reads, lists and choices included (what is typed in is not).
QStringList everyShownText(QWidget *window)
{
    QStringList texts = shownTexts(window);
    for (QWidget *widget : vesk_constRange(window->findChildren<QWidget *>())) {
        if (!widget->isVisibleTo(window) || insideCalendar(widget))
            continue;
        if (auto *combo = qobject_cast<QComboBox *>(widget)) {
            if (!combo->isEditable()) {
                for (int i = 0; i < combo->count(); ++i)
                    texts << combo->itemText(i);
            }
        } else if (auto *view = qobject_cast<QAbstractItemView *>(widget)) {
            // A header's texts are its view's; a combo box's list is read as the combo box.
            if (view->model() && !qobject_cast<QHeaderView *>(view) && !qobject_cast<QComboBox *>(view->parentWidget()))
                texts << modelTexts(view);
        }
    }
    return texts;
}

// The page's own texts in a licence window: its headings and paragraphs, and of its table the
// header and the licence column. Library and package names, and the licences quoted in their own
// wording (preformatted or block-quoted), are not the page's.
QStringList licencePageTexts(const QTextDocument *page)
{
    QStringList texts;
    const QTextTable *seen = nullptr;
    for (QTextBlock block = page->begin(); block.isValid(); block = block.next()) {
        QTextCursor at(block);
        if (QTextTable *table = at.currentTable()) {
            if (table != seen) {
                for (int column = 0; column < table->columns(); ++column) {
                    const QTextTableCell header = table->cellAt(0, column);
                    texts << QTextCursor(header.firstCursorPosition()).block().text();
                }
                for (int row = 1; row < table->rows(); ++row)
                    texts << QTextCursor(table->cellAt(row, table->columns() - 1).firstCursorPosition()).block().text();
            }
            seen = table;
            continue;
        }
        // A block quote's paragraphs are indented.
        const QTextBlockFormat format = block.blockFormat();
        if (!format.nonBreakableLines() && format.leftMargin() == 0)
            texts << block.text();
    }
    return texts;
}

// A window shown since that list of top-level widgets was taken.
QWidget *openedSince(const QWidgetList &before)
{
    for (QWidget *window : vesk_constRange(QApplication::topLevelWidgets())) {
        if (!before.contains(window) && window->isVisible() && !qobject_cast<QMenu *>(window))
            return window;
    }
    return nullptr;
}

// Every item of the tree, parents before their children.
QList<QModelIndex> allItems(const QAbstractItemModel *model)
{
    QList<QModelIndex> items {QModelIndex()};
    for (int i = 0; i < items.size(); ++i) {
        for (int row = 0; row < model->rowCount(items.at(i)); ++row)
            items << model->index(row, 0, items.at(i));
    }
    items.removeFirst();
    return items;
}

// A default profile without password, as an earlier run left it.
void makeProfile(const QString &name)
{
    VeskProfileManager *profiles = VeskProfileManager::getInstance();
    profiles->addProfile(name);
    profiles->setProfileDefault(name, true);
    profiles->loadProfile(name);
    VeskSettingsManagerPrivate::getInstance()->writeGlobalSetting(
        VeskField::checkBox(QString(), QStringLiteral("show_splash_screen"), false));
    profiles->unloadCurrentProfile();
    delete VeskProfileManagerPrivate::instance;
    delete VeskSettingsManagerPrivate::settingsMgrInstance;
    VeskUpnp::setRouterDescriptionUrl(QStringLiteral("http://127.0.0.1:9/"));
}

// Where the pictures of the windows go, beside the test program.
QString screenshotPath(const QString &name)
{
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots");
    QDir().mkpath(folder);
    return folder + QLatin1Char('/') + name + QStringLiteral(".png");
}
} // namespace

// The program's windows read in Polish: each window a user opens from the main window, the
// first-run assistant and a chat window, walked in one started program on a private X server.
class TestCatalogue : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void windowsReadInPolish();
    void preferencesFitEveryPage();
    void preferencesAndLicencesFullyTranslated();

private:
    void look(QWidget *window, const QString &name);
    QSet<QString> m_englishWords;
    QStringList m_english;
    QStringList m_cut;
    VeskCatalogueWatch *m_lookups = nullptr;
    VeskScriptedModals *m_modals = nullptr;
    Veskd m_server;
};

void TestCatalogue::initTestCase()
{
    m_englishWords = englishOnlyWords();
    QVERIFY(m_englishWords.contains(QStringLiteral("preferences")));
    makeProfile(QStringLiteral("ala"));
    // Before the program's catalogues, which are asked first.
    m_lookups = new VeskCatalogueWatch;
    QVERIFY(m_server.listen());
    m_modals = new VeskScriptedModals;
    QVERIFY(app()->initApp());
    QVERIFY(app()->mainWindowWidget());
}

// Every text the windows looked up, the plug-ins' included, has its finished Polish translation.
void TestCatalogue::cleanupTestCase()
{
    app()->clearApp();
    delete m_modals;
    const QString missed = m_lookups->report();
    const bool complete = m_lookups->missed().isEmpty();
    delete m_lookups;
    QVERIFY2(complete, qPrintable(missed));
}

// Notes the English texts of a window and keeps its picture.
void TestCatalogue::look(QWidget *window, const QString &name)
{
    // Measured as laid out after the texts and icons the window got while opening.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    for (const QString &text : vesk_constRange(shownTexts(window))) {
        if (readsEnglish(text, m_englishWords))
            m_english << name + QStringLiteral(": ") + text;
    }
    // A button lower than its text and icon need is cut; a wrapping one needs its height
    // at the width it has.
    for (QAbstractButton *button : vesk_constRange(window->findChildren<QAbstractButton *>())) {
        const int needed =
            button->hasHeightForWidth() ? button->heightForWidth(button->width()) : button->sizeHint().height();
        if (button->isVisible() && button->height() < needed)
            m_cut << QStringLiteral("%1: %2 (%3 of %4 px)")
                         .arg(name, withoutMnemonics(button->text()))
                         .arg(button->height())
                         .arg(needed);
    }
    if (window->isVisible())
        window->grab().save(screenshotPath(name));
}

void TestCatalogue::windowsReadInPolish()
{
    QWidget *main = app()->mainWindowWidget();
    main->show();
    QVERIFY(QTest::qWaitForWindowExposed(main));
    look(main, QStringLiteral("main window"));

    // A chat window with a contact of a logged-in account.
    VeskProtocolPlugin *protocol = VeskProtocolPlugin::instance;
    protocol->setCustomHostAndPort(QStringLiteral("127.0.0.1"), m_server.port());
    m_server.addAccount(protocol->toFullId(QStringLiteral("alice")), QStringLiteral("secret"));
    VeskField resource = protocol->getAccountSettings().value(0).deepCopy();
    resource.setSelectedId(QStringLiteral("vesk"));
    VeskAccountConnection *account = VeskAccountManager::getInstance()->createAccount(
        QStringLiteral("alice"), QStringLiteral("alice"), QStringLiteral("secret"), true, protocol,
        protocol->createPresenceWithFlag(VeskPresence::Available, QString()), {resource});
    QVERIFY(account);
    const VeskBuddy bob = VeskRoster::getInstance()->addTemporaryContact(
        account, protocol->toFullId(QStringLiteral("bob")),
        protocol->createPresenceWithFlag(VeskPresence::Unavailable, QString()));
    VeskChatWindow *chat = VeskChatManager::getInstance()->createChatWindow(bob);
    QVERIFY(bob.isValid());
    QVERIFY(chat);
    const QWidgetList before = QApplication::topLevelWidgets();
    chat->show();
    QWidget *chatWindow = nullptr;
    QTRY_VERIFY((chatWindow = openedSince(before)));
    QVERIFY(QTest::qWaitForWindowExposed(chatWindow));
    look(chatWindow, QStringLiteral("chat window"));
    chatWindow->close();

    // What the main window's menus open, dialogs answered by reading them.
    const QStringList actions {"MainWindow_ActionVeskPreferences", "MainWindow_ActionChatArchive",
                               "MainWindow_ActionContactsAdd",     "MainWindow_ActionChatChats",
                               "MainWindow_ActionVeskAbout",       "MainWindow_ActionChatTransfers",
                               "MainWindow_ActionContactsSearch"};
    for (const QString &name : actions) {
        auto *action = main->findChild<QAction *>(name);
        QVERIFY2(action, qPrintable(name));
        const QString window = withoutMnemonics(action->text());
        m_modals->enqueue([this, window](QDialog *dialog) {
            dialog->show();
            look(dialog, window);
            return int(QDialog::Rejected);
        });
        const QWidgetList before = QApplication::topLevelWidgets();
        action->trigger();
        QCoreApplication::processEvents();
        for (QWidget *opened : vesk_constRange(QApplication::topLevelWidgets())) {
            if (before.contains(opened) || !opened->isVisible() || qobject_cast<QMenu *>(opened))
                continue;
            QVERIFY(QTest::qWaitForWindowExposed(opened));
            look(opened, window);
            opened->close();
        }
    }

    // Every page of Preferences.
    VeskSettingsManagerWindow::getInstance()->show();
    QWidget *preferences = VeskSettingsManagerWindow::getInstance()->widget();
    auto *tree = preferences->findChild<QTreeView *>(QStringLiteral("Preferences_TreeView"));
    QVERIFY(tree);
    const QList<QModelIndex> pages = allItems(tree->model());
    QVERIFY(pages.size() > 5);
    for (const QModelIndex &page : qAsConst(pages)) {
        tree->selectionModel()->setCurrentIndex(page, QItemSelectionModel::ClearAndSelect);
        QCoreApplication::processEvents();
        look(preferences, QStringLiteral("preferences - ") + page.data().toString());
    }
    preferences->close();

    // The first-run assistant.
    // The first-run assistant, each of its pages.
    auto *wizard = new VeskRegistrationWizard(VeskRegistrationWizard::FirstRun);
    wizard->show();
    QWidget *assistant = wizard->getWindow();
    QVERIFY(assistant);
    QVERIFY(QTest::qWaitForWindowExposed(assistant));
    look(assistant, QStringLiteral("first-run assistant"));
    assistant->close();
    delete wizard;

    m_english.removeDuplicates();
    for (const QString &text : qAsConst(m_english))
        qWarning().noquote() << "shown in English:" << text;
    QVERIFY2(m_english.isEmpty(),
             qPrintable(QString::number(m_english.size()) + QStringLiteral(" texts shown in English")));
    m_cut.removeDuplicates();
    QVERIFY2(m_cut.isEmpty(), qPrintable(QStringLiteral("cut:\n") + m_cut.join(QLatin1Char('\n'))));
}

// Preferences opens at a size each page fits, without scrolling, within the screen.
void TestCatalogue::preferencesFitEveryPage()
{
    VeskSettingsManagerWindow::getInstance()->show();
    QWidget *preferences = VeskSettingsManagerWindow::getInstance()->widget();
    QVERIFY(QTest::qWaitForWindowExposed(preferences));
    const QSize opened = preferences->size();
    const QSize room = preferences->screen()->availableGeometry().size();
    QVERIFY2(opened.width() <= room.width() && opened.height() <= room.height(),
             qPrintable(QStringLiteral("%1x%2").arg(opened.width()).arg(opened.height())));
    // Only a page taller than the screen allows scrolls, in a window as tall as the screen.
    const bool heightLeft = opened.height() < room.height() - 60;
    auto *tree = preferences->findChild<QTreeView *>(QStringLiteral("Preferences_TreeView"));
    QStringList cut;
    for (const QModelIndex &page : vesk_constRange(allItems(tree->model()))) {
        tree->selectionModel()->setCurrentIndex(page, QItemSelectionModel::ClearAndSelect);
        QCoreApplication::processEvents();
        QCOMPARE(preferences->size(), opened);
        QVERIFY(preferences->minimumSizeHint().width() <= opened.width());
        QVERIFY(preferences->minimumSizeHint().height() <= opened.height());
        for (QScrollArea *area : vesk_constRange(preferences->findChildren<QScrollArea *>())) {
            if (area->isVisible() && area->verticalScrollBar()->isVisible() && heightLeft)
                cut << page.data().toString();
        }
        if (page.data().toString() == QCoreApplication::translate("translation", "Accounts", "nc"))
            preferences->grab().save(screenshotPath(QStringLiteral("preferences accounts")));
    }
    QVERIFY2(cut.isEmpty(),
             qPrintable(QStringLiteral("%1x%2, scrolled: ").arg(opened.width()).arg(opened.height())
                        + cut.join(QLatin1String(", "))));
    preferences->close();
}

// Every text of every Preferences page (each plug-in's too, with the plug-ins loaded), of the
// shortcut list, of the plug-ins' licences and of the other-licences window is one of the
// catalogue's translations or a name.
void TestCatalogue::preferencesAndLicencesFullyTranslated()
{
    PolishTexts polish = polishTexts();
    // The standard buttons' texts come from Qt's own catalogue.
    QDialogButtonBox standard(QDialogButtonBox::StandardButtons(0x0ffffc00));
    for (QAbstractButton *button : vesk_constRange(standard.buttons()))
        polish.texts.insert(asShown(button->text()));
    QVERIFY(polish.texts.contains(QStringLiteral("Ustawienia")));
    QVERIFY(!untranslated(QStringLiteral("Ctrl+Shift+R"), polish));
    QVERIFY(untranslated(QStringLiteral("Sponsored"), polish));

    // The plug-ins of the program folder, through the program's own loader.
    VeskPluginManagerPrivate *manager = VeskPluginManager::getInstance()->d;
    VeskStandardPluginLoader *loader = nullptr;
    for (VeskPluginLoader *known : vesk_constRange(manager->loaders)) {
        if (!loader)
            loader = dynamic_cast<VeskStandardPluginLoader *>(known);
    }
    QVERIFY(loader);
    const QDir folder(QStringLiteral(VESK_PLUGINS_FOLDER));
    const QStringList libraries = folder.entryList({QStringLiteral("*.jvx")}, QDir::Files);
    QVERIFY(libraries.size() >= 13);
    QStringList notLoaded;
    for (const QString &library : libraries) {
        for (_VeskPluginData *record : vesk_constRange(loader->describeLibrary(folder.filePath(library)))) {
            if (!manager->addPluginData(record, loader)) {
                delete record;
                continue;
            }
            if (!manager->pluginLoad(record) || !record->loaded)
                notLoaded << library;
        }
    }
    // The SMS gateways need the SMS plug-in, which is not part of the program: their pages
    // show their fields unloaded.
    if (!notLoaded.isEmpty())
        qInfo().noquote() << "not loaded:" << notLoaded.join(QLatin1String(", "));

    QStringList english;
    const auto check = [&](const QString &where, const QStringList &texts) {
        for (const QString &text : texts) {
            if (untranslated(text, polish))
                english << where + QStringLiteral(": ") + asShown(text);
        }
    };

    // The window was made before these plug-ins came: it lists them as after an installation.
    VeskSettingsManagerWindow::getInstance()->show();
    QVERIFY(QMetaObject::invokeMethod(VeskSettingsManagerWindow::getInstance(), "updatePlugins"));
    QWidget *preferences = VeskSettingsManagerWindow::getInstance()->widget();
    QVERIFY(QTest::qWaitForWindowExposed(preferences));
    auto *tree = preferences->findChild<QTreeView *>(QStringLiteral("Preferences_TreeView"));
    auto *pluginsButton = preferences->findChild<QAbstractButton *>(QStringLiteral("Preferences_PluginsButton"));
    QVERIFY(tree && pluginsButton);
    const QString shortcuts = QCoreApplication::translate("translation", "Shortcuts", "nc");
    int pluginPages = 0;
    int pluginLicences = 0;
    for (const bool plugins : {false, true}) {
        if (plugins)
            pluginsButton->click();
        for (const QModelIndex &page : vesk_constRange(allItems(tree->model()))) {
            tree->selectionModel()->setCurrentIndex(page, QItemSelectionModel::ClearAndSelect);
            QCoreApplication::processEvents();
            const QString name = page.data().toString();
            check(QStringLiteral("preferences - ") + name, everyShownText(preferences));
            pluginPages += plugins;
            if (name == shortcuts)
                preferences->grab().save(screenshotPath(QStringLiteral("preferences shortcuts")));
            else if (plugins && page.parent().isValid())
                preferences->grab().save(screenshotPath(QStringLiteral("preferences plugin ") + name));
            // A plug-in's licence: a formatted page in Polish, quoting the licences it names.
            QAbstractButton *licenceButton = nullptr;
            for (QAbstractButton *button : vesk_constRange(preferences->findChildren<QAbstractButton *>(
                     QStringLiteral("Preferences_SettingsPanel_License")))) {
                if (button->isVisible())
                    licenceButton = button;
            }
            if (licenceButton && plugins && page.parent().isValid()) {
                const QWidgetList before = QApplication::topLevelWidgets();
                licenceButton->click();
                QWidget *licence = nullptr;
                QTRY_VERIFY((licence = openedSince(before)));
                QVERIFY(QTest::qWaitForWindowExposed(licence));
                licence->grab().save(screenshotPath(QStringLiteral("licence ")
                                                    + QString(name).replace(QLatin1Char('/'), QLatin1Char('-'))));
                auto *text = licence->findChild<QTextEdit *>(QStringLiteral("License_Text"));
                QVERIFY(text);
                if (text->toPlainText().contains(QLatin1String("</")))
                    english << QStringLiteral("licence - %1: shown as markup").arg(name);
                check(QStringLiteral("licence - ") + name,
                      everyShownText(licence) + licencePageTexts(text->document()));
                licence->close();
                ++pluginLicences;
            }
        }
    }
    QVERIFY(pluginPages >= libraries.size());
    // The video and voice chats' and the calls' plug-ins.
    QVERIFY(pluginLicences >= 2);
    preferences->close();

    // About, then the other libraries' licences.
    QWidget *main = app()->mainWindowWidget();
    auto *about = main->findChild<QAction *>(QStringLiteral("MainWindow_ActionVeskAbout"));
    QVERIFY(about);
    about->trigger();
    QPushButton *licencesButton = nullptr;
    QTRY_VERIFY(
        (licencesButton = main->findChild<QPushButton *>(QStringLiteral("AboutWindow_ThirdPartLicensesButton"))));
    const QWidgetList before = QApplication::topLevelWidgets();
    licencesButton->click();
    QWidget *licences = nullptr;
    QTRY_VERIFY((licences = openedSince(before)));
    QVERIFY(QTest::qWaitForWindowExposed(licences));
    auto *page = licences->findChild<QTextEdit *>(QStringLiteral("License_Text"));
    QVERIFY(page);
    const QStringList pageTexts = licencePageTexts(page->document());
    QVERIFY(pageTexts.size() > 10);
    check(QStringLiteral("licences"), everyShownText(licences) + pageTexts);
    licences->grab().save(screenshotPath(QStringLiteral("other licences")));
    licences->close();
    licencesButton->window()->close();

    english.removeDuplicates();
    for (const QString &text : qAsConst(english))
        qWarning().noquote() << "not translated:" << text;
    QVERIFY2(english.isEmpty(), qPrintable(QString::number(english.size()) + QStringLiteral(" texts not translated")));
}

int main(int argc, char *argv[])
{
    VeskDataRoot dataRoot;
    VeskXServer server(QSize(1024, 768));
    if (!server.isRunning()) {
        qCritical("cannot start an X server");
        return 1;
    }
    qputenv("DISPLAY", server.display());
    qputenv("QT_QPA_PLATFORM", "xcb");
    VeskApplication application(argc, argv);
    TestCatalogue test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_catalogue.moc"
