/*
 * Adds spell-check entries to the standard context menu of a text edit, using the word under the
 * mouse. Each spell checker that accepts the word adds its suggestions and its ignore and learn
 * services, and a web search entry follows for any non-empty word. The word and a cursor that
 * selects it are kept in members, so the menu's slots can act on them while the menu is shown.
 * Learning and ignoring pass the word to every plug-in with that service and then redraw the
 * highlighting.
 */
#include "vesktextedit.h"

#include "veskhighlighter.h"
#include "veskpluginmanager.h"
#include "veskspellcheckerplugin.h"
#include "veskspellcheckers.h"

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QMenu>
#include <QUrl>
#include <QUrlQuery>

namespace {

QString spellText(const char *source)
{
    // All labels share the "translation" context with one disambiguation, so translators see them
    // together.
    return QCoreApplication::translate("translation", source, "spell checker action");
}

QAction *newSeparator(QObject *parent)
{
    auto *separator = new QAction(parent);
    separator->setSeparator(true);
    return separator;
}

} // namespace

const char *const VeskTextEdit::SearchHost = "https://www.google.com";

VeskTextEdit::VeskTextEdit(QWidget *parent)
    : QTextEdit(parent)
    , m_highlighter(new VeskHighlighter(this))
{ }

VeskTextEdit::~VeskTextEdit()
{
    delete m_highlighter;
}

void VeskTextEdit::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu *menu = createStandardContextMenu(event->pos());
    const QList<VeskSpellCheckerPlugin *> checkers = veskSpellCheckers();

    QTextCursor cursor = cursorForPosition(event->pos());
    // These two moves select the whole word at the click point. The same cursor later replaces
    // that word with a chosen suggestion.
    cursor.movePosition(QTextCursor::StartOfWord);
    cursor.movePosition(QTextCursor::EndOfWord, QTextCursor::KeepAnchor);
    m_menuWord = cursor.selectedText();

    QList<QAction *> entries;
    for (VeskSpellCheckerPlugin *checker : checkers) {
        // Checkers whose check returns false for the word add nothing.
        if (!checker->check(m_menuWord))
            continue;
        const QStringList suggestions = checker->suggest(m_menuWord);
        if (suggestions.isEmpty()) {
            auto *none = new QAction(spellText("No Guesses Found"), menu);
            none->setEnabled(false);
            entries << none;
        }
        for (const QString &suggestion : suggestions) {
            auto *entry = new QAction(suggestion, menu);
            // The property marks the action as a suggestion, so suggestedWordSelected can tell it
            // from standard items such as Copy and from the disabled "No Guesses Found".
            entry->setProperty("suggestion", true);
            entries << entry;
        }
        entries << newSeparator(menu);

        const QList<VeskService> services = checker->getProvidedServices();
        for (const VeskService &service : services) {
            if (service.getService() == QLatin1String("spellignore")) {
                auto *ignore = new QAction(spellText("Ignore spelling"), menu);
                connect(ignore, &QAction::triggered, this, &VeskTextEdit::ignoreWord);
                entries << ignore;
            } else if (service.getService() == QLatin1String("spelllearn")) {
                auto *learn = new QAction(spellText("Learn spelling"), menu);
                connect(learn, &QAction::triggered, this, &VeskTextEdit::learnWord);
                entries << learn;
            }
        }
        // A checker with no ignore or learn service ends with the separator already added after
        // its suggestions, so a second one is not added.
        if (!entries.last()->isSeparator())
            entries << newSeparator(menu);
    }

    if (!m_menuWord.isEmpty()) {
        auto *search = new QAction(spellText("Search in Google"), menu);
        connect(search, &QAction::triggered, this, &VeskTextEdit::searchGoogle);
        entries << search << newSeparator(menu);
    }

    // The entries go before the first standard action. If the standard menu has no actions,
    // value(0) is null and they are appended.
    menu->insertActions(menu->actions().value(0), entries);
    connect(menu, &QMenu::triggered, this, &VeskTextEdit::suggestedWordSelected);
    m_menuWordCursor = cursor;
    // exec blocks until the menu closes, and the slots triggered meanwhile use m_menuWord and
    // m_menuWordCursor, so the menu can be deleted right after.
    menu->exec(event->globalPos());
    delete menu;
}

void VeskTextEdit::learnWord()
{
    passWordToServices(QStringLiteral("spelllearn"));
}

void VeskTextEdit::ignoreWord()
{
    passWordToServices(QStringLiteral("spellignore"));
}

void VeskTextEdit::passWordToServices(const QString &serviceName)
{
    const QList<VeskPlugin *> plugins = VeskPluginManager::getInstance()->getPluginsWithService(serviceName);
    for (VeskPlugin *plugin : plugins) {
        const QList<VeskService> services = plugin->getProvidedServices();
        for (const VeskService &service : services) {
            if (service.getService() != serviceName)
                continue;
            // Each matching service gets the word as its single argument.
            QList<VeskArg> args {VeskArg(m_menuWord)};
            service.getAction()(args);
        }
    }
    // The highlighting is redrawn so the changed word's underline updates at once.
    m_highlighter->rehighlight();
}

void VeskTextEdit::searchGoogle()
{
    // The word goes in fully encoded as the query value, so nothing in it ("&", "#", "+",
    // "%") can change the address or the query.
    QUrl url(QString::fromLatin1(SearchHost) + QStringLiteral("/search"));
    QUrlQuery query;
    // The word is percent-encoded before it is added; for example "C++ & C" becomes
    // "C%2B%2B%20%26%20C".
    query.addQueryItem(QStringLiteral("q"), QString::fromLatin1(QUrl::toPercentEncoding(m_menuWord)));
    url.setQuery(query);
    QDesktopServices::openUrl(url);
}

void VeskTextEdit::searchSpotlight() { }

void VeskTextEdit::suggestedWordSelected(QAction *action)
{
    if (!action || !action->property("suggestion").toBool())
        return;
    // insertText replaces the selected word, so the suggestion takes the place of the misspelt
    // one.
    m_menuWordCursor.insertText(action->text());
}
