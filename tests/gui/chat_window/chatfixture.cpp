/*
 * Test helpers that switch the profile's chat and emoticon themes by writing theme folders under a
 * data directory, storing the choice as a global combo-box setting and asking the settings
 * singleton to read the themes again. The chat theme path also calls reloadStyle on a viewless
 * StyleProbe, so the style fields that StyleProbe exposes as static are filled from the new theme.
 * StyleProbe::section maps a marker name to one of those static strings. Two further helpers run
 * posted deletions and load HTML into a web view, waiting for the load to finish.
 */
#include "chatfixture.h"

#include "veskconstrange.h"
#include "veskfield.h"
#include "vesksettingsmanager.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QWebView>

// Looks the name up in a table of pointers to the static section strings and dereferences the one
// found. It therefore returns what the field holds at call time, not what it held when the table
// was built. Only names present in the table may be passed, which the assertion checks in debug
// builds.
QString StyleProbe::section(const QString &name)
{
    // Built once, on first call; because it stores addresses and not values, later style reloads
    // are still seen through it.
    static const QHash<QString, QString *> sections = {
        {QStringLiteral("CSS"), &cssSectionStyle},
        {QStringLiteral("BEGIN"), &beginSectionStyle},
        {QStringLiteral("END"), &endSectionStyle},
        {QStringLiteral("INFO"), &infoSectionStyle},
        {QStringLiteral("PUBDIR"), &pubdirSectionStyle},
        {QStringLiteral("MY MESSAGE"), &myMessageSectionStyle},
        {QStringLiteral("MY FIRST MESSAGE"), &myFirstMessageSectionStyle},
        {QStringLiteral("BUDDY MESSAGE"), &buddyMessageSectionStyle},
        {QStringLiteral("BUDDY FIRST MESSAGE"), &buddyFirstMessageSectionStyle},
        {QStringLiteral("HISTORY MY MESSAGE"), &historyMyMessageSectionStyle},
        {QStringLiteral("HISTORY MY FIRST MESSAGE"), &historyMyFirstMessageSectionStyle},
        {QStringLiteral("HISTORY BUDDY MESSAGE"), &historyBuddyMessageSectionStyle},
        {QStringLiteral("HISTORY BUDDY FIRST MESSAGE"), &historyBuddyFirstMessageSectionStyle},
        {QStringLiteral("SEARCH BEGIN"), &searchBeginSectionStyle},
        {QStringLiteral("SEARCH END"), &searchEndSectionStyle},
        {QStringLiteral("HISTORY BORDER"), &historyBorderSectionStyle},
    };
    Q_ASSERT(sections.contains(name));
    return *sections.value(name);
}

namespace {

// Writing the setting and calling readThemes makes the theme current. reloadStyle then runs on a
// throwaway StyleProbe with no view, which refreshes the style fields that StyleProbe reads as
// static members.
void selectChatTheme(const QString &name)
{
    VeskSettingsManager *settings = VeskSettingsManager::getInstance();
    settings->writeGlobalSetting(VeskField::comboBox(QString(), QStringLiteral("chat_theme"), {name}, {name}, name));
    settings->readThemes();
    StyleProbe(nullptr).reloadStyle();
}

} // namespace

QString useChatTheme(const QString &dataDir, const QString &name, const QString &style)
{
    // The folder path ends in a slash so that file names can be appended directly; mkpath also
    // succeeds when the folder already exists.
    const QString dir = dataDir + QStringLiteral("themes/chat/") + name + QLatin1Char('/');
    QDir().mkpath(dir);
    QFile file(dir + QStringLiteral("chat.style"));
    // If the style file cannot be written, an empty string is returned and the current theme
    // setting is left as it was.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return QString();
    file.write(style.toUtf8());
    file.close();
    selectChatTheme(name);
    // Returns the folder the settings report after the reread, not the path built above.
    return VeskSettingsManager::getInstance()->getCurrentChatThemeDir();
}

void useBuiltInChatTheme()
{
    selectChatTheme(QStringLiteral("default"));
}

QString useEmoticonTheme(const QString &dataDir, const QString &name, const QString &source)
{
    const QString dir = dataDir + QStringLiteral("themes/emoticons/") + name + QLatin1Char('/');
    QDir().mkpath(dir);
    const QDir from(source);
    // Every regular file of source is copied. QFile::copy does not overwrite, so any earlier copy
    // is removed first. The first failed copy returns an empty string before the setting is
    // written.
    for (const QString &file : vesk_constRange(from.entryList(QDir::Files))) {
        QFile::remove(dir + file);
        if (!QFile::copy(from.filePath(file), dir + file))
            return QString();
    }
    VeskSettingsManager *settings = VeskSettingsManager::getInstance();
    settings->writeGlobalSetting(
        VeskField::comboBox(QString(), QStringLiteral("emoticons_theme"), {name}, {name}, name));
    settings->readThemes();
    return settings->getCurrentEmoticonsDir();
}

void useBuiltInEmoticons()
{
    // Same setting write as useEmoticonTheme; unlike selectChatTheme, nothing here reloads a
    // renderer's style.
    VeskSettingsManager *settings = VeskSettingsManager::getInstance();
    const QString name = QStringLiteral("default");
    settings->writeGlobalSetting(
        VeskField::comboBox(QString(), QStringLiteral("emoticons_theme"), {name}, {name}, name));
    settings->readThemes();
}

void flushDeletes()
{
    // Delivers pending DeferredDelete events for every receiver, so objects handed to deleteLater
    // are destroyed before this returns.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

bool loadPage(QWebView *view, const QString &html, const QUrl &base)
{
    // The spy is attached before setHtml because the load may finish during that call. A signal
    // already caught counts as success; otherwise it waits up to five seconds and reports whether
    // one came.
    QSignalSpy loaded(view, &QWebView::loadFinished);
    view->setHtml(html, base);
    return !loaded.isEmpty() || loaded.wait(5000);
}
