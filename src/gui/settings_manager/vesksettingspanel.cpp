#include "vesksettingspanel.h"

#include "ui_vesksettingsframe.h"
#include "veskaccountconnection.h"
#include "veskaccountmanager.h"
#include "veskcallout.h"
#include "veskconstrange.h"
#include "veskdesktopassociations.h"
#include "veskfieldwidget.h"
#include "veskformat.h"
#include "veskguiplugin.h"
#include "veskmessagebox.h"
#include "veskplugin.h"
#include "veskplugindata.h"
#include "veskpluginmanager.h"
#include "veskpluginmanager_p.h"
#include "veskprotocol.h"
#include "vesksettingsframe.h"
#include "vesksettingsmanager.h"
#include "vesksettingsmanager_p.h"
#include "vesksettingsmanagerwindow.h"
#include "veskuiloader.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFormLayout>
#include <QLabel>
#include <QLayout>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSet>
#include <QStandardItem>
#include <QTextDocument>
#include <QUrl>

namespace {
// panelLink builds links with this prefix and panelName strips it, so both must use the same text.
const QString linkScheme = QStringLiteral("settingspanel://");

// The section titles in fillSectionPage are compared through this, so a page's title must hold the
// translated text for its special handling to apply.
QString tr(const char *text)
{
    return QCoreApplication::translate("translation", text, "nc");
}

// The lists of the bottom frame hand their links to the window, which knows the names
// they carry; nothing of them reaches the desktop's URL handlers. Queued: opening the
// page deletes the label that is still sending.
void setLinkList(QLabel *label, QLabel *caption, const QStringList &entries)
{
    label->setOpenExternalLinks(false);
    label->setTextFormat(Qt::RichText);
    // The entries are already HTML (from panelLink, or escaped text), so they are joined without
    // further escaping.
    label->setText(entries.join(QStringLiteral(", ")));
    label->setVisible(!entries.isEmpty());
    caption->setVisible(!entries.isEmpty());
    QObject::connect(label, &QLabel::linkActivated, VeskSettingsManagerWindow::getInstance(),
                     &VeskSettingsManagerWindow::openLink, Qt::QueuedConnection);
}

// A link only where the address is mail or the web; anything else is shown as text.
QString safeLink(const QString &address, const QString &caption)
{
    const QUrl url(address, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (url.isValid()
        && (scheme == QLatin1String("mailto") || scheme == QLatin1String("http") || scheme == QLatin1String("https")))
        return QStringLiteral("<a href=\"%1\">%2</a>")
            .arg(QString::fromLatin1(url.toEncoded()).toHtmlEscaped(), caption.toHtmlEscaped());
    return caption.toHtmlEscaped();
}

// Can be null; each caller tests it before reading availablePlugins.
VeskPluginManagerPrivate *pluginManager()
{
    return VeskPluginManagerPrivate::instance;
}

// The bottom frame of a section's page: only the Connections row, one link per settings tag
// of an available plug-in that names the section (twice named, twice listed).
void showConnections(VeskSettingsFrame *frame, const QString &title)
{
    Ui_Preferences_SettingsPanel_MainWindow *ui = frame->ui();
    QStringList connections;
    if (pluginManager()) {
        for (const _VeskPluginData *data : qAsConst(pluginManager()->availablePlugins))
            for (const QString &tag : data->settingsTags)
                if (tag == title)
                    connections << VeskSettingsPanel::panelLink(data->friendlyName);
    }
    setLinkList(ui->Preferences_SettingsPanel_ConnectionsList, ui->Preferences_SettingsPanel_ConnectionsLabel,
                connections);
    // A section has no dependencies or links of its own, so these rows stay hidden whatever the
    // .ui file shows.
    for (QWidget *hidden : {static_cast<QWidget *>(ui->Preferences_SettingsPanel_DependsLabel),
                            static_cast<QWidget *>(ui->Preferences_SettingsPanel_DependsList),
                            static_cast<QWidget *>(ui->Preferences_SettingsPanel_AllowsLabel),
                            static_cast<QWidget *>(ui->Preferences_SettingsPanel_AllowsList),
                            static_cast<QWidget *>(ui->Preferences_SettingsPanel_LinksLabel),
                            static_cast<QWidget *>(ui->Preferences_SettingsPanel_LinksList)})
        hidden->hide();
    // With no plug-in naming the section, the whole bottom frame goes.
    ui->Preferences_SettingsPanel_BottomFrame->setVisible(!connections.isEmpty());
}

// An id or name from outside as a field label: one line, and an "&" shown as itself
// rather than taken for a keyboard mnemonic.
QString outsideLabel(const QString &text)
{
    // A uid "a&b" becomes "a&&b", which the label draws as "a&b".
    return singleLineText(text).replace(QLatin1Char('&'), QStringLiteral("&&"));
}

// The text broken into lines at blanks, none wider than the width where a break helps.
QString wrapped(const QString &text, const QFontMetrics &metrics, int width)
{
    // Greedy wrap: words are added to the line while it fits, and a break comes before the word
    // that overflows. The first word of a line is always taken, so a single word wider than the
    // width stays whole. For example, at width 100 with 40-pixel words, "aa bb cc" gives "aa bb"
    // then "cc".
    QStringList lines;
    QString line;
    for (const QString &word : vesk_constRange(text.split(QLatin1Char(' ')))) {
        const QString longer = line.isEmpty() ? word : line + QLatin1Char(' ') + word;
        if (!line.isEmpty() && metrics.horizontalAdvance(longer) > width) {
            lines << line;
            line = word;
        } else {
            line = longer;
        }
    }
    // The last line is always added, so empty text returns an empty string.
    lines << line;
    return lines.join(QLatin1Char('\n'));
}

// Long captions take more lines instead of the page a horizontal scroll bar: buttons do
// not wrap by themselves, so their text gets its breaks here. So do the captions beside a
// field: a form gives such a row the height the caption needs at its widest, and a caption
// wrapped by itself would lose the lines below the field's height.
void fitToWidth(QWidget *fields, int width)
{
    // Captions are gathered first, so only labels in a form's label column get hard breaks; all
    // other labels wrap by themselves.
    QSet<QLabel *> captions;
    for (QFormLayout *form : vesk_constRange(fields->findChildren<QFormLayout *>())) {
        form->setRowWrapPolicy(QFormLayout::WrapLongRows);
        for (int row = 0; row < form->rowCount(); ++row) {
            QLayoutItem *item = form->itemAt(row, QFormLayout::LabelRole);
            // Rows that span both columns have no label item, so the item can be null.
            if (auto *caption = item ? qobject_cast<QLabel *>(item->widget()) : nullptr)
                captions.insert(caption);
        }
    }
    // Half the page for a caption, the rest for its field.
    const int captionRoom = qMax(120, (width - 80) / 2);
    for (QLabel *label : vesk_constRange(fields->findChildren<QLabel *>())) {
        // Rich-text captions are left alone: inside HTML a "\n" is only a blank and would not
        // break the line.
        const bool caption = captions.contains(label) && label->textFormat() != Qt::RichText
            && !Qt::mightBeRichText(label->text());
        // A caption with hard breaks must not also wrap by itself, or the form would size its row
        // by the wrapped height.
        label->setWordWrap(!caption);
        if (caption)
            label->setText(wrapped(label->text(), label->fontMetrics(), captionRoom));
    }
    // Only these three kinds get new text; tool buttons and other buttons keep theirs.
    for (QAbstractButton *button : vesk_constRange(fields->findChildren<QAbstractButton *>())) {
        if (!qobject_cast<QCheckBox *>(button) && !qobject_cast<QRadioButton *>(button)
            && !qobject_cast<QPushButton *>(button))
            continue;
        // Room for the indicator, the group box's frame and the indent of dependent fields.
        const int room = width - 80;
        // When the page is 80 pixels or less, room is not positive and the text stays as it is.
        if (room > 0 && button->fontMetrics().horizontalAdvance(button->text()) > room)
            button->setText(wrapped(button->text(), button->fontMetrics(), room));
    }
}

int pageWidth()
{
    // The width the content frame offers now; a window not yet laid out offers the form's.
    QWidget *window = VeskSettingsManagerWindow::getInstance()->widget();
    auto *scroll = window ? window->findChild<QScrollArea *>() : nullptr;
    // A hidden window's viewport has no real width yet, so it counts as 0.
    const int width = scroll && window->isVisible() ? scroll->viewport()->width() : 0;
    // Any width up to 200 takes 400; a 150-pixel viewport, for example, lays the page out for 400.
    return width > 200 ? width : 400;
}

// Can be null; without it the stored values are simply not read in.
VeskSettingsManagerPrivate *settingsStore()
{
    return VeskSettingsManagerPrivate::settingsMgrPrivInstance;
}

// The GUI plug-in answers the buttons: without it there is none to show.
void appendGuiPluginButton(QList<VeskField> &fields, const QString &label, const QString &id,
                           VeskPluginAction::Member member)
{
    // With no GUI plug-in instance, the list comes back unchanged.
    if (VeskGuiPlugin *plugin = VeskGuiPlugin::instance)
        fields << VeskField::button(label, id, VeskPluginAction(plugin, member));
}

// The fields of "Look and Feel": the theme choices filled from the themes on disk, the
// removal question for the folders that are no valid theme, then the two buttons.
QList<VeskField> lookAndFeelFields(const QList<VeskField> &fields)
{
    VeskSettingsManagerWindow *window = VeskSettingsManagerWindow::getInstance();
    const QString themesDir = VeskSettingsManager::getInstance()->getVeskDataDir() + QStringLiteral("themes/");
    QList<VeskField> shown;
    // qt_style is kept as stored. Every other field is filled from the theme directory named by
    // its id without the last six characters: "icons_theme" reads "themes/icons". qMin keeps a
    // shorter id from being chopped past its start.
    for (const VeskField &field : fields) {
        if (field.getId() == QLatin1String("qt_style"))
            shown << field;
        else
            shown << window->readDirField(field,
                                          QDir(themesDir + field.getId().chopped(qMin(6, field.getId().size()))));
    }
    // The question comes each time the page is built while invalid folders remain.
    const QStringList invalid = window->getInvalidThemes();
    if (!invalid.isEmpty()) {
        QStringList escaped;
        for (const QString &path : invalid)
            escaped << singleLineText(path).toHtmlEscaped();
        // Rich text, so the names stand one to a line and come through as they are.
        const QString text = tr("Found themes invalid for this version of VeskNet: %1.\nDo you want to remove them?")
                                 .toHtmlEscaped()
                                 .arg(escaped.join(QLatin1Char('\n')))
                                 .replace(QLatin1Char('\n'), QStringLiteral("<br>"));
        const VeskLifeWatch watch(window);
        // The default answer is No, so dismissing the box removes nothing.
        const QMessageBox::StandardButton answer =
            VeskMessageBox::warning(tr("Invalid themes"), text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
        // Removal runs only if the window outlived the box, since the box lets events run.
        if (answer == QMessageBox::Yes && watch.isAlive())
            window->removeInvalidThemes();
    }
    appendGuiPluginButton(shown, tr("Install extension"), QStringLiteral("install_extension"),
                          static_cast<VeskPluginAction::Member>(&VeskGuiPlugin::installExtensionAction));
    appendGuiPluginButton(shown, tr("Change default font"), QStringLiteral("change_default_font"),
                          static_cast<VeskPluginAction::Member>(&VeskGuiPlugin::changeDefaultFontAction));
    return shown;
}

// The section's stored fields are not used: every field here comes from the registered protocols
// and the accounts.
QList<VeskField> associationFields()
{
    QList<VeskField> shown;
    appendGuiPluginButton(shown, tr("Associate Vesk extension files (jve) and Vesk plugins (jvx) with Vesk"),
                          QStringLiteral("associate_jve"),
                          static_cast<VeskPluginAction::Member>(&VeskGuiPlugin::associateJve));
    VeskAccountManager *accounts = VeskAccountManager::getInstance();
    for (VeskProtocol *protocol : vesk_constRange(VeskPluginManager::getInstance()->getRegisteredProtocols())) {
        // A protocol with no URL to claim gets no row.
        if (!protocol || protocol->getProtocolUrl().isEmpty())
            continue;
        const QString name = protocol->name();
        QStringList ids {QStringLiteral("disabled")};
        QStringList labels {tr("Disabled")};
        const QList<VeskAccountConnection *> own = accounts->getAccountsForProtocol(name);
        // "Ask" appears only with two or more accounts. One account gives [disabled, uid]; two
        // give [disabled, ask, uid1, uid2].
        if (own.size() >= 2) {
            ids << QStringLiteral("ask");
            labels << tr("Ask");
        }
        for (const VeskAccountConnection *account : own) {
            ids << account->getUid();
            labels << outsideLabel(account->getUid());
        }
        VeskField field =
            VeskField::comboBox(outsideLabel(name), QStringLiteral("proto_assign_") + name, ids, labels, ids.first());
        if (VeskSettingsManagerPrivate *store = settingsStore()) {
            // The stored choice is taken only while it is still offered. An account removed since
            // falls back to "disabled", the first id.
            const QString stored = store->readGlobalSetting(field).getSelectedId();
            if (ids.contains(stored))
                field.setSelectedId(stored);
        }
        shown << field;
    }
    QStringList ids {QStringLiteral("disabled")};
    QStringList labels {tr("Disabled")};
    // Mail offers only VeskNet accounts that are logged in, unlike the protocol rows, which list
    // every account.
    for (const VeskAccountConnection *account :
         vesk_constRange(accounts->getLoggedInAccountsForProtocol(QStringLiteral("VeskNet")))) {
        ids << account->getUid();
        labels << outsideLabel(account->getUid());
    }
    VeskField mail = VeskField::comboBox(tr("Mail"), QStringLiteral("mail_assign"), ids, labels, ids.first());
    // Shown with what is stored, as the protocols' choices are.
    if (VeskSettingsManagerPrivate *store = settingsStore()) {
        const QString stored = store->readGlobalSetting(mail).getSelectedId();
        if (ids.contains(stored))
            mail.setSelectedId(stored);
    }
    shown << mail;
    return shown;
}

QList<VeskField> statusFields(const QList<VeskField> &fields)
{
    QList<VeskField> boxes;
    for (const VeskAccountConnection *account : vesk_constRange(VeskAccountManager::getInstance()->getAccounts())) {
        const QString uid = account->getUid();
        const QString protocol = account->getProtocolName();
        // For uid "joe" on protocol "P", the id is "hide_account_joe@P", so a uid on two protocols
        // gets two boxes.
        boxes << VeskField::checkBox(outsideLabel(QStringLiteral("%1 (%2)").arg(uid, protocol)),
                                     QStringLiteral("hide_account_") + uid + QLatin1Char('@') + protocol, false,
                                     tr("don't show account icon"));
    }
    if (VeskSettingsManagerPrivate *store = settingsStore())
        boxes = store->readGlobalSettingsInOrder(boxes);
    return fields + boxes;
}
} // namespace

VeskSettingsPanel::VeskSettingsPanel(const QList<VeskField> &fields, const QString &title)
    : m_fields(fields)
    , m_title(title)
{ }

// A plug-in's preferences become m_fields, so hasFields, isChanged and the search all see them.
VeskSettingsPanel::VeskSettingsPanel(_VeskPluginData *pluginData)
    : m_fields(pluginData->preferences)
    , m_pluginData(pluginData)
{ }

// The frame is built here once. Since m_rebuildOnOpen is false, every build() returns this same
// frame.
VeskSettingsPanel::VeskSettingsPanel(QWidget *widget, const QString &title)
    : m_rebuildOnOpen(false)
    , m_title(title)
{
    auto *frame = new VeskSettingsFrame;
    Ui_Preferences_SettingsPanel_MainWindow *ui = frame->ui();
    ui->Preferences_SettingsPanel_Name->setText(title);
    ui->Preferences_SettingsPanel_Description->hide();
    ui->Preferences_SettingsPanel_ExtraInfoFrame->hide();
    // Listed once: plug-ins that come later are not named here while the window lasts.
    showConnections(frame, title);
    VeskUILoader::insertWidget(ui->Preferences_SettingsPanel_MainFrame, widget);
    m_frame = frame;
}

VeskSettingsPanel::~VeskSettingsPanel()
{
    // The pointer is null if Qt has already deleted the frame, and deleting null does nothing.
    delete m_frame.data();
}

VeskSettingsPanel *VeskSettingsPanel::of(const QStandardItem *item)
{
    // The panel is kept as a bare pointer in the item's data; the item does not own or delete it.
    return item ? static_cast<VeskSettingsPanel *>(item->data(panelRole).value<void *>()) : nullptr;
}

void VeskSettingsPanel::attach(QStandardItem *item, VeskSettingsPanel *panel)
{
    // An empty QVariant yields a null void pointer, so of() then returns null.
    item->setData(panel ? QVariant::fromValue<void *>(panel) : QVariant(), panelRole);
}

QWidget *VeskSettingsPanel::build()
{
    if (!m_rebuildOnOpen)
        return m_frame;
    // The flag is reset here because only fillPluginPage sets it, and only for the frame it builds
    // now.
    m_notLoadedNoticeShown = false;
    // The old frame and its field widget go before the new one is made; m_fieldWidget follows it
    // to null through its QPointer.
    delete m_frame.data();
    auto *frame = new VeskSettingsFrame;
    m_frame = frame;
    if (m_pluginData)
        fillPluginPage(frame);
    else if (!fillSectionPage(frame))
        return nullptr; // this page went with the window meanwhile
    VeskSettingsManagerWindow *window = VeskSettingsManagerWindow::getInstance();
    // The connection is made on every build, since each build has a new field widget. Whether
    // autosave is on is read only at build time.
    if (m_fieldWidget && window->autoSaveEnabled())
        QObject::connect(m_fieldWidget.data(), &VeskFieldWidget::widgetValueChanged, window,
                         &VeskSettingsManagerWindow::writeSettings);
    return frame;
}

void VeskSettingsPanel::fillPluginPage(VeskSettingsFrame *frame)
{
    Ui_Preferences_SettingsPanel_MainWindow *ui = frame->ui();
    const _VeskPluginData *data = m_pluginData;
    // Everything a plug-in says of itself is shown as plain text.
    for (QLabel *label : {ui->Preferences_SettingsPanel_Author, ui->Preferences_SettingsPanel_Version,
                          ui->Preferences_SettingsPanel_Name, ui->Preferences_SettingsPanel_Description})
        label->setTextFormat(Qt::PlainText);
    ui->Preferences_SettingsPanel_Author->setText(data->author);
    ui->Preferences_SettingsPanel_Email->setTextFormat(Qt::RichText);
    ui->Preferences_SettingsPanel_Email->setText(safeLink(QStringLiteral("mailto:") + data->email, data->email));
    ui->Preferences_SettingsPanel_Website->setTextFormat(Qt::RichText);
    ui->Preferences_SettingsPanel_Website->setText(safeLink(data->web, data->web));
    ui->Preferences_SettingsPanel_Version->setText(versionToString(data->version));
    ui->Preferences_SettingsPanel_Name->setText(data->friendlyName);
    ui->Preferences_SettingsPanel_Description->setText(data->description);
    ui->Preferences_SettingsPanel_Icon->setPixmap(QPixmap(data->iconMedium));

    // The page is no narrower than what a plug-in tells of itself: a pane too narrow even
    // for one column scrolls sideways rather than cutting its addresses.
    frame->fitInfoToWidth();

    // The license is looked up among the resources as ":/<name>_License.txt"; without that
    // resource the button is hidden.
    if (QFile::exists(QStringLiteral(":/") + data->name + QStringLiteral("_License.txt")))
        QObject::connect(ui->Preferences_SettingsPanel_License, &QAbstractButton::clicked,
                         VeskSettingsManagerWindow::getInstance(), &VeskSettingsManagerWindow::openLicense);
    else
        ui->Preferences_SettingsPanel_License->hide();

    QWidget *mainFrame = ui->Preferences_SettingsPanel_MainFrame;
    // Loaded with its own form: that form. Loaded without one: its preferences, or a notice that
    // none are needed. Not loaded with a form: a notice, and the flag is set. Not loaded with
    // declared preferences: those preferences, disabled. Otherwise the main area stays empty.
    if (data->loaded) {
        VeskPlugin *plugin = VeskPluginManager::getInstance()->getPluginByName(data->key());
        if (plugin && !plugin->getPluginSettingsUi().isEmpty()) {
            QWidget *form = VeskUILoader::getInstance()->loadUI(
                plugin->name() + QStringLiteral("_") + plugin->getPluginSettingsUi(), QString());
            // If the form fails to load, the main area stays empty.
            if (form) {
                VeskUILoader::insertWidget(mainFrame, form);
                plugin->setSttingsUi(form);
            }
        } else if (plugin) {
            const QList<VeskField> prefs = plugin->getPluginPrefs();
            if (prefs.isEmpty()) {
                auto *label = new QLabel(tr("No configuration required."));
                label->setAlignment(Qt::AlignCenter);
                VeskUILoader::insertWidget(mainFrame, label);
            } else {
                m_fieldWidget = new VeskFieldWidget(prefs, nullptr, VeskFieldWidget::Vertical);
                VeskUILoader::insertWidget(mainFrame, m_fieldWidget);
            }
        }
    } else if (data->hasSettingsUi) {
        auto *label = new QLabel(tr("This plugin must be loaded to view preferences"));
        label->setAlignment(Qt::AlignCenter);
        VeskUILoader::insertWidget(mainFrame, label);
        m_notLoadedNoticeShown = true;
    } else if (!data->preferences.isEmpty()) {
        m_fieldWidget = new VeskFieldWidget(data->preferences, nullptr, VeskFieldWidget::Vertical);
        m_fieldWidget->setEnabled(false);
        VeskUILoader::insertWidget(mainFrame, m_fieldWidget);
    }

    QList<_VeskPluginData *> all;
    if (pluginManager())
        all = pluginManager()->availablePlugins.values();
    QStringList depends;
    // A dependency is found by internal name and linked by friendly name; if several plug-ins
    // share the name, the last one found wins. An unknown dependency is shown as escaped text, not
    // as a link.
    for (const QString &dependency : data->dependencies) {
        QString found;
        for (const _VeskPluginData *other : qAsConst(all))
            if (other->name == dependency)
                found = other->friendlyName;
        depends << (found.isNull() ? tr("Plugin \"%1\" not found!").arg(dependency).toHtmlEscaped() : panelLink(found));
    }
    QStringList allows;
    // The reverse direction: every available plug-in that lists this one's name among its
    // dependencies.
    for (const _VeskPluginData *other : qAsConst(all))
        if (other->dependencies.contains(data->name))
            allows << panelLink(other->friendlyName);
    QStringList connections;
    for (const QString &tag : data->settingsTags)
        connections << panelLink(tag);
    QStringList links;
    // Only the first part of each settings link (the page name) is linked.
    for (const auto &link : data->settingsLinks)
        links << panelLink(link.first);
    setLinkList(ui->Preferences_SettingsPanel_DependsList, ui->Preferences_SettingsPanel_DependsLabel, depends);
    setLinkList(ui->Preferences_SettingsPanel_AllowsList, ui->Preferences_SettingsPanel_AllowsLabel, allows);
    setLinkList(ui->Preferences_SettingsPanel_ConnectionsList, ui->Preferences_SettingsPanel_ConnectionsLabel,
                connections);
    setLinkList(ui->Preferences_SettingsPanel_LinksList, ui->Preferences_SettingsPanel_LinksLabel, links);
    // The frame goes only when all four lists are empty; each empty list has already hidden its
    // own row.
    if (depends.isEmpty() && allows.isEmpty() && connections.isEmpty() && links.isEmpty())
        ui->Preferences_SettingsPanel_BottomFrame->hide();
}

bool VeskSettingsPanel::fillSectionPage(VeskSettingsFrame *frame)
{
    Ui_Preferences_SettingsPanel_MainWindow *ui = frame->ui();
    ui->Preferences_SettingsPanel_Name->setTextFormat(Qt::PlainText);
    ui->Preferences_SettingsPanel_Name->setText(m_title);
    ui->Preferences_SettingsPanel_Description->hide();
    ui->Preferences_SettingsPanel_ExtraInfoFrame->hide();
    // A section without fields shows an empty main area and only its Connections row.
    if (!m_fields.isEmpty()) {
        // The stored values go into m_fields itself, so the search and changedFields compare with
        // what is stored.
        if (VeskSettingsManagerPrivate *store = settingsStore())
            m_fields = store->readGlobalSettingsInOrder(m_fields);
        QList<VeskField> shown = m_fields;
        if (m_title == tr("Look and Feel")) {
            // The question box lets events run; the page may be gone when it returns.
            const QPointer<QWidget> guard(frame);
            shown = lookAndFeelFields(m_fields);
            if (!guard)
                return false;
        } else if (m_title == tr("Associations")) {
            shown = associationFields();
        } else if (m_title == tr("Status")) {
            shown = statusFields(m_fields);
        } else if (m_title == tr("General")) {
            // What counts is the desktop's autostart entry, not what the store says.
            for (VeskField &field : shown)
                if (field.getId() == QLatin1String("start_after_boot"))
                    field.setChecked(VeskDesktopAssociations::autostartEnabled());
        }
        m_fieldWidget = new VeskFieldWidget(shown, nullptr, VeskFieldWidget::Vertical);
        // Captions are wrapped before the widget is inserted, to the width the window's scroll
        // area offers now.
        fitToWidth(m_fieldWidget, pageWidth());
        VeskUILoader::insertWidget(ui->Preferences_SettingsPanel_MainFrame, m_fieldWidget);
    }

    showConnections(frame, m_title);
    return true;
}

void VeskSettingsPanel::leave()
{
    // Nothing to do once the frame is gone.
    if (!m_frame)
        return;
    if (m_rebuildOnOpen) {
        // A rebuilt page is thrown away, since the next build() makes a new one.
        delete m_frame.data();
        return;
    }
    // A ready widget's frame is kept: it is hidden and detached, so it outlives its removal from
    // the window and build() can return it again.
    m_frame->hide();
    m_frame->setParent(nullptr);
}

bool VeskSettingsPanel::matches(const QRegExp &pattern) const
{
    if (m_pluginData) {
        // exactMatch needs the whole text to match, so a pattern "font" does not match "Change
        // default font" unless it carries wildcards of its own.
        if (pattern.exactMatch(m_pluginData->name) || pattern.exactMatch(m_pluginData->description)
            || pattern.exactMatch(m_pluginData->author))
            return true;
    }
    // With fields, their labels decide and the frame is never searched. Frame labels count only
    // for panels without fields, using the last frame while it lives.
    if (!m_fields.isEmpty()) {
        for (const VeskField &field : m_fields)
            if (pattern.exactMatch(field.getLabel()))
                return true;
        return false;
    }
    return m_frame && labelsMatch(m_frame->children(), pattern);
}

bool VeskSettingsPanel::labelsMatch(const QObjectList &children, const QRegExp &pattern)
{
    for (const QObject *child : children) {
        // Only objects with no children are tested. Only the exact class QLabel counts, so
        // subclasses of QLabel, and labels that have children, are never matched.
        if (!child->children().isEmpty()) {
            if (labelsMatch(child->children(), pattern))
                return true;
        } else if (qstrcmp(child->metaObject()->className(), "QLabel") == 0
                   && pattern.exactMatch(static_cast<const QLabel *>(child)->text())) {
            return true;
        }
    }
    return false;
}

VeskFieldWidget *VeskSettingsPanel::fieldWidget() const
{
    return m_fieldWidget;
}

bool VeskSettingsPanel::isChanged() const
{
    // A panel without fields never reports changes, even if its page shows a plug-in's own form.
    return !m_fields.isEmpty() && m_fieldWidget && m_fieldWidget->isChanged();
}

QList<VeskField> VeskSettingsPanel::changedFields() const
{
    return m_fieldWidget ? m_fieldWidget->getChangedFields() : QList<VeskField>();
}

QList<VeskField> VeskSettingsPanel::currentFields() const
{
    return m_fieldWidget ? m_fieldWidget->getFields() : QList<VeskField>();
}

void VeskSettingsPanel::fillWithFields(const QList<VeskField> &fields)
{
    if (m_fieldWidget)
        m_fieldWidget->fillWithFields(fields);
}

void VeskSettingsPanel::clearChangedFields()
{
    if (m_fieldWidget)
        m_fieldWidget->clearChangedFields();
}

QWidget *VeskSettingsPanel::mainWidget() const
{
    auto *frame = qobject_cast<VeskSettingsFrame *>(m_frame.data());
    if (!frame)
        return nullptr;
    // The first item of the main area's layout is the widget inserted there, if any.
    QLayout *layout = frame->ui()->Preferences_SettingsPanel_MainFrame->layout();
    QLayoutItem *item = layout && layout->count() > 0 ? layout->itemAt(0) : nullptr;
    return item ? item->widget() : nullptr;
}

QString VeskSettingsPanel::panelLink(const QString &name)
{
    return QStringLiteral("<a href=\"%1%2\">%3</a>")
        .arg(linkScheme, QString::fromLatin1(QUrl::toPercentEncoding(name)), name.toHtmlEscaped());
}

QString VeskSettingsPanel::panelName(const QString &link)
{
    // A URL object cannot hold a blank in its host: such a link reaches the window as
    // "settingspanel:" and the encoded name.
    static const QString bareScheme = QStringLiteral("settingspanel:");
    QString name;
    // The "//" form is tested first, since the bare prefix is also a prefix of it. Both tests
    // ignore case.
    if (link.startsWith(linkScheme, Qt::CaseInsensitive))
        name = link.mid(linkScheme.size());
    else if (link.startsWith(bareScheme, Qt::CaseInsensitive))
        name = link.mid(bareScheme.size());
    else
        return QString();
    // "settingspanel:Look%20and%20Feel" gives "Look and Feel"; text that is no such link gives a
    // null string.
    return QUrl::fromPercentEncoding(name.toUtf8());
}
