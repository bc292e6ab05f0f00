/*
 * Builds the field lists of the settings pages from static tables. Each page function writes its
 * settings as Row values through the small helpers check, radio, spin, combo, row and button.
 * fields() then turns every Row into a VeskField, translating labels, suffixes and group headings
 * under the "translation" context. Rows refer to each other only by key, through the
 * comma-separated enables string. Button rows depend on VeskGuiPlugin::instance. privacy() also
 * reads the plug-in manager's available plug-ins, and defaultPrograms() asks the settings manager
 * for the current mail client and web browser.
 */
#include "vesksettingscatalogue_p.h"

#include "veskguiplugin.h"
#include "veskplugindata.h"
#include "veskpluginmanager_p.h"
#include "veskservice.h"
#include "vesksettingsmanager_p.h"

#include <QCoreApplication>
#include <QStringList>

#include <climits>

namespace {

// Translates under the fixed "translation" context. A null comment is sent as "nc", so a row
// without a comment looks up the same entry as one that passes "nc" explicitly, as the privacy
// groups do.
QString tr(const char *text, const char *comment = nullptr)
{
    return QCoreApplication::translate("translation", text, comment ? comment : "nc");
}

// Each kind maps to exactly one VeskField factory in fields(). Button is the only kind that can
// produce no field.
enum Kind { Check, Radio, Spin, Combo, Line, Password, File, Dir, Label, Button };
// Chooses how a spin box suffix is shown. AsIs keeps the Latin-1 text untouched ("ms", "px").
// Translated runs it through tr ("days"). SpaceTranslated puts a space before the translation, so
// "characters" becomes " " + tr("characters").
enum Suffix { AsIs, Translated, SpaceTranslated };

// A section heading and its translation comment. groupText passes the comment as it is, with no
// "nc" fallback.
struct Group
{
    // Source text looked up for the heading; rows that share a Group pointer get the same heading
    // string.
    const char *text;
    const char *comment;
};

// One entry of a combo box. The id becomes the stored value, and the label is what the user sees.
struct Choice
{
    const char *id;
    const char *label; // translated
    const char *comment;
};

// One setting of a page. `value` is the check state, the spin box's number or an edit's
// maximum length; `choices` ends with an entry whose id is null.
struct Row
{
    // Selects the branch in fields(), and so which of the other members are read at all.
    Kind kind;
    // Settings key, read as Latin-1. Other rows name this key in their enables lists.
    const char *key;
    const char *label;
    const char *comment;
    // For Check and Radio, any nonzero value means on. For Spin it is the initial number, for
    // Combo the index of the selected choice, and for Line and Password the maximum length. File,
    // Dir, Label and Button ignore it.
    int value;
    // minimum and maximum are only read for Spin rows; every other helper sets them to zero.
    int minimum;
    int maximum;
    const char *suffix;
    Suffix suffixMode;
    const Group *group;
    // Parsed in fields() by splitting on ',' with no trimming, so a space after a comma would
    // become part of the next key.
    const char *enables; // ids separated by ","
    // Only Combo reads this. A null pointer gives an empty combo, because the loop in fields()
    // tests the pointer before reading the id.
    const Choice *choices;
    // Only Button reads this, and only when a GUI plug-in instance exists to call it on.
    VeskPluginAction::Member action;
};

// Upper bound for spin boxes that have no practical maximum, such as chat_max_messages and
// descriptions_limit.
constexpr int noLimit = INT_MAX;
// Passed as the value of Line and Password rows, where fields() uses it as the edit's maximum
// length.
constexpr int textLimit = 32767;

// A false argument stores 0 in value and true stores 1. Every member that a Check row never reads
// is zeroed or null.
Row check(const char *key, const char *label, bool on, const Group *group, const char *enables = nullptr,
          const char *comment = nullptr)
{
    return {Check, key, label, comment, on, 0, 0, nullptr, AsIs, group, enables, nullptr, nullptr};
}

// Built exactly like check() except for the kind. Which radios belong together is decided by the
// VeskField factory, not here.
Row radio(const char *key, const char *label, bool on, const Group *group, const char *enables = nullptr,
          const char *comment = nullptr)
{
    return {Radio, key, label, comment, on, 0, 0, nullptr, AsIs, group, enables, nullptr, nullptr};
}

// The parameter order is value, minimum, maximum. fields() reorders them for VeskField::spinBox,
// so the table can stay in natural order.
Row spin(const char *key, const char *label, int value, int minimum, int maximum, const char *suffix,
         const Group *group, const char *comment = nullptr, Suffix mode = AsIs)
{
    return {Spin, key, label, comment, value, minimum, maximum, suffix, mode, group, nullptr, nullptr, nullptr};
}

// Covers Line, Password, File, Dir and Label rows. value only matters for Line and Password, which
// the tables call with textLimit.
Row row(Kind kind, const char *key, const char *label, const Group *group, const char *comment = nullptr, int value = 0)
{
    return {kind, key, label, comment, value, 0, 0, nullptr, AsIs, group, nullptr, nullptr, nullptr};
}

// selected is an index into choices. The default 0 picks the first entry; sounds() passes 2, which
// selects "buddies_only".
Row combo(const char *key, const char *label, const Choice *choices, const Group *group, const char *comment = nullptr,
          int selected = 0)
{
    return {Combo, key, label, comment, selected, 0, 0, nullptr, AsIs, group, nullptr, choices, nullptr};
}

// The group is optional: history() adds its import button with no group, so that field gets an
// empty group string.
Row button(const char *key, const char *label, VeskPluginAction::Member action, const Group *group = nullptr)
{
    return {Button, key, label, nullptr, 0, 0, 0, nullptr, AsIs, group, nullptr, nullptr, action};
}

// A null group gives an empty string. This is how rows such as download_dir and the sounds entries
// end up outside any section.
QString groupText(const Group *group)
{
    return group ? QCoreApplication::translate("translation", group->text, group->comment) : QString();
}

// The one place where the tables become fields.
QList<VeskField> fields(const QList<Row> &rows)
{
    // Every kind except Button appends exactly one field, so the output keeps the order of the
    // input rows. defaultPrograms() and associations() rely on that when they index the result.
    QList<VeskField> made;
    for (const Row &r : rows) {
        const QString key = QLatin1String(r.key);
        const QString label = tr(r.label, r.comment);
        const QString group = groupText(r.group);
        // Turns "a,b,c" into ["a","b","c"]. A null enables string gives an empty list rather than
        // a list with one empty key.
        const QStringList enables = r.enables ? QString::fromLatin1(r.enables).split(QLatin1Char(',')) : QStringList();
        switch (r.kind) {
        case Check:
            made << VeskField::checkBox(label, key, r.value != 0, group, enables);
            break;
        case Radio:
            made << VeskField::radioButton(label, key, r.value != 0, group, enables);
            break;
        case Spin: {
            // Starts from the raw Latin-1 suffix; the two branches below replace it only for the
            // translated modes.
            QString suffix = QString::fromLatin1(r.suffix);
            if (r.suffixMode == Translated)
                suffix = tr(r.suffix);
            else if (r.suffixMode == SpaceTranslated)
                suffix = QLatin1Char(' ') + tr(r.suffix);
            // spinBox takes the maximum before the minimum. For example, auto_hide_duration (300,
            // 0, 5000) is passed as 5000, 0, 300.
            made << VeskField::spinBox(label, key, r.maximum, r.minimum, r.value, group, suffix);
            break;
        }
        case Combo: {
            QStringList ids;
            QStringList labels;
            // Stops at the terminating entry whose id is null. emptyChoice has an empty but
            // non-null id, so it yields one item.
            for (const Choice *c = r.choices; c && c->id; ++c) {
                ids << QLatin1String(c->id);
                // An empty label is not sent to tr; it becomes an empty QString instead.
                labels << (*c->label ? tr(c->label, c->comment) : QString());
            }
            // ids.value returns an empty string when the index is out of range, so a bad selected
            // index gives no preselection rather than a crash.
            made << VeskField::comboBox(label, key, ids, labels, ids.value(r.value), group);
            break;
        }
        case Line:
            // Line and Password fields start with empty text; the stored value is expected to be
            // filled in elsewhere from the key.
            made << VeskField::lineEdit(label, key, QString(), r.value, group);
            break;
        case Password:
            made << VeskField::passwordEdit(label, key, QString(), r.value, group);
            break;
        case File:
            made << VeskField::fileEdit(label, key, QString(), group);
            break;
        case Dir:
            made << VeskField::dirEdit(label, key, QString(), group);
            break;
        case Label:
            made << VeskField::label(label, key, group);
            break;
        case Button:
            // The GUI plug-in answers the buttons: without it there is none to show.
            if (VeskGuiPlugin *plugin = VeskGuiPlugin::instance)
                made << VeskField::button(label, key, VeskPluginAction(plugin, r.action), group);
            break;
        }
    }
    return made;
}

// Lets button rows name VeskGuiPlugin members that take a QList<VeskArg>&. fields() pairs the
// converted pointer with VeskGuiPlugin::instance, so it is always called on that plug-in object.
VeskPluginAction::Member guiAction(void (VeskGuiPlugin::*member)(QList<VeskArg> &))
{
    return static_cast<VeskPluginAction::Member>(member);
}

// A single entry with an empty id and label, followed by the terminator. The three description
// combos in status() start from it.
const Choice emptyChoice[] = {{"", "", nullptr}, {nullptr, nullptr, nullptr}};

} // namespace

// download_dir has no group, so it sits outside the booting section.
QList<VeskField> VeskSettingsCatalogue::general()
{
    static const Group booting {"booting", "settings panel section name"};
    return fields({
        check("start_minimized", "start minimized", false, &booting),
        check("show_splash_screen", "show splash screen", true, &booting),
        check("exit_confirm", "Exit confirm", false, &booting),
        row(Dir, "download_dir", "download dir", nullptr, "download dir in settings"),
    });
}

// Builds a one-row list and returns its only field. The caller supplies the initial state, and the
// group repeats general()'s text and comment so both produce the same heading.
VeskField VeskSettingsCatalogue::startAfterBoot(bool on)
{
    static const Group booting {"booting", "settings panel section name"};
    return fields({check("start_after_boot", "start automatically after boot", on, &booting, nullptr,
                         "should application start after user login into system")})
        .constFirst();
}

// The enables lists chain together: snap_main_window controls auto_hide_window and snap_size, and
// auto_hide_window in turn controls auto_hide_duration.
QList<VeskField> VeskSettingsCatalogue::mainWindow()
{
    static const char *const comment = "main window perferences in settings panel";
    static const Group show {"show in main window", comment};
    static const Group options {"options", comment};
    return fields({
        check("show_buttons_menu", "buttons", true, &show, "show_add_button,show_search_button,show_mail_button"),
        check("show_add_button", "Show 'Add' button", true, &show),
        check("show_search_button", "Show 'Search' button", true, &show),
        check("show_mail_button", "Show 'Mail' button", true, &show),
        check("show_menu_mainwindow", "menu in main window (ctrl+alt+m)", true, &show),
        check("show_tabs", "tabs", true, &show),
        check("show_avatar_mainwindow", "avatar", true, &show),
        check("show_status_menu_mainwindow", "status menu", true, &show),
        check("show_description_mainwindow", "description frame", true, &show),
        check("show_scrollbars", "scrollbars", true, &show),
        check("main_window_simple", "simple window frame", false, &options),
        check("snap_main_window", "snap window to screen edges", false, &options, "auto_hide_window,snap_size"),
        check("auto_hide_window", "hide window at screen edges", false, &options, "auto_hide_duration"),
        spin("auto_hide_duration", "hide/show duration", 300, 0, 5000, "ms", &options),
        spin("snap_size", "snap size", 25, 1, 100, "px", &options),
        spin("icon_size_mainwindow", "Icon sizes", 0, 0, 256, "px", &options, "main window icon sizes"),
        check("text_under_icons_mainwindow", "text under icons", true, &options, nullptr, "main window icon sizes"),
        check("clear_filter_after_activating_contact", "clear filter after activating contact", true, &options),
    });
}

// Status rows are split between the status change and status icon sections by group pointer, not
// by their order in the list.
QList<VeskField> VeskSettingsCatalogue::status()
{
    static const char *const comment = "account presence preferences group in settings panel";
    static const Group change {"status change", comment};
    static const Group icon {"status icon", comment};
    // Used both as the key of its own row and as the enables target of three other rows, so the
    // key and those references cannot drift apart.
    static const char *const ask = "ask_startup_status_and_description";
    return fields({
        check("auto_hide_status", "Hide for hidden contacts", false, &change, ask),
        spin("change_to_away", "change status to away after (0 - to disable)", 1, 0, 60, "m", &change),
        spin("change_to_extended_away", "change status to extended away after (0 - to disable)", 5, 0, 60, "m",
             &change),
        check("auto_away_from_avail", "auto change status only from available", true, &change),
        check("time_in_description", "show time for status change to away in description", true, &change),
        check("max_presence", "show maximum presence", false, &icon, nullptr, "tray icon"),
        check("show_mail_status", "Notify about new mails", true, &icon, nullptr, "tray icon"),
        check("show_typing_status", "Notify when contacts is typing", false, &icon, nullptr, "tray icon"),
        combo("auto_away_description", "Auto away description", emptyChoice, &change),
        combo("auto_ext_away_description", "Auto extended away description", emptyChoice, &change),
        check("overwrite_auto_status", "Overwrite current description", false, &change, ask),
        combo("logout_description", "Logout description", emptyChoice, &change),
        button("edit_descriptions", "Edit descriptions", guiAction(&VeskGuiPlugin::setCustomDescription), &change),
        check("ask_startup_status", "Ask about status on startup", false, &change, ask),
        check(ask, "Ask about status and description on startup", false, &change),
        check("ask_exit_status", "Ask about description on exit", false, &change),
        check("keep_description_on_exit", "Keep description on exit", false, &change),
        check("keep_description_on_status_change", "Keep description during status change", true, &change),
        check("auto_dnd_status", "Change presence to 'Do not Disturb' after launching full screen application", false,
              &change, nullptr, "tray icon"),
        check("unified_presence", "show unified presence", false, &icon, nullptr, "tray icon"),
        check("tray_unified_presence", "show tray unified presence", false, &icon, nullptr, "tray icon"),
    });
}

// chat_show enables the three radios that decide how a new message window appears, and
// send_typing_notify enables its own pair of radios.
QList<VeskField> VeskSettingsCatalogue::chat()
{
    static const char *const comment = "chat settings group name";
    static const Group behaviour {"behaviour", comment};
    static const Group typing {"typing notify", comment};
    static const Group appearance {"appearance", comment};
    static const char *const tabs = "tabs setting";
    static const char *const notify = "send typing notify setting";
    static const char *const options = "chat window options";
    return fields({
        check("chat_tabs", "use tabs for new chat windows", true, &behaviour, "esc_hides_tabs,chat_active_tab",
              "enable/disable tabs in chat window settings option"),
        check("esc_hides_tabs", "key ESC only hides tabs", false, &behaviour, nullptr, tabs),
        check("chat_active_tab", "Chat window is active when its tab is active", false, &behaviour, nullptr, tabs),
        check("chat_show", "show chat window on new message", true, &behaviour,
              "chat_bring_to_front,show_minimalized_chat_window,chat_show_background",
              "open chat window with contact when received message"),
        radio("chat_bring_to_front", "bring chat window to front", false, &behaviour, nullptr,
              "bring chat window on top of all windows when received message"),
        radio("chat_show_background", "stay in background", true, &behaviour, nullptr, "show window in background"),
        radio("show_minimalized_chat_window", "show minimalized", false, &behaviour, nullptr,
              "show mimimalized chat window when received message"),
        check("chat_clear_ask", "Ask before clearing messages in chat window", true, &behaviour),
        check("prepend_pubdir_to_chat", "prepend a pubdir contacts info to chat window also for contacts in roster",
              false, &behaviour),
        check("send_typing_notify", "send typing notify", true, &typing,
              "send_typing_notify_all,send_typing_notify_roster", notify),
        radio("send_typing_notify_all", "send typing notify to all", true, &typing, nullptr, notify),
        radio("send_typing_notify_roster", "send typing notify only to buddies in roster", false, &typing, nullptr,
              notify),
        spin("new_message_close_time", "after this time you can close chat window after receiving new message", 900, 0,
             10000, "ms", &behaviour),
        check("change_buddy_meta_on_offline",
              "Use another protocol from meta contact if buddy changed status to offline", true, &behaviour, nullptr,
              "change meta buddy setting"),
        check("auto_scroll_on_send", "Auto scroll when sending message", true, &behaviour),
        check("auto_scroll_on_recv", "Auto scroll when receiving message", false, &behaviour),
        check("disable_chats_formatting", "Disable chats formatting", false, &behaviour),
        check("chat_change_all_accounts", "Show combobox with all accounts in chat window", false, &behaviour),
        check("show_avatar_in_chat_window", "show avatar in chat window", true, &appearance),
        check("chat_buttons", "show buttons toolbar", true, &appearance, nullptr, options),
        check("chat_send_button", "show send button", true, &appearance, nullptr, options),
        check("group_chat", "group chat", true, &appearance, nullptr, "message grouping in chat window style"),
        check("chat_show_emoticons", "show emoticons", true, &appearance, nullptr,
              "display emoticons in chat window option in settings panel"),
        row(Line, "chat_nick", "My nick", &appearance, "settings", textLimit),
        spin("chat_max_messages", "Show max messages in chat window", 50, 0, noLimit, "", &appearance),
        spin("chat_font_size", "Chat font size", 12, 0, noLimit, "", &appearance),
    });
}

// import_archive is a button row, so it disappears from the page when no GUI plug-in instance
// exists.
QList<VeskField> VeskSettingsCatalogue::history()
{
    static const char *const comment = "archive settings group name in preferences panel";
    static const Group add {"add to archive", comment};
    static const Group options {"options", comment};
    static const char *const prepend = "prepend previous conversation with contact in chat window";
    return fields({
        check("add_to_archive_chats", "chats", true, &add, nullptr, "should conversations be added to archive"),
        check("add_to_archive_conferences", "conferences/chats", false, &add, nullptr,
              "add conferences/chats to archive"),
        check("add_to_archive_sms", "SMSes", true, &add, nullptr, "should SMSes be added to archive"),
        check("add_to_archive_presences", "presence changes", false, &add, nullptr, "add presence changes to archive"),
        check("add_to_archive_descriptions", "description changes", false, &add, nullptr,
              "add description changes to archive"),
        check("archive_show_emoticons", "show emoticons", true, &options, nullptr,
              "display emoticons in archive window option"),
        spin("prepend_num_messages_last_chat", "prepend X messages from last chat", 4, 0, 100, "", &options, prepend),
        spin("prepend_not_older_last_chat", "don't prepend messages from chat older than", 60, 0, 365, "days", &options,
             prepend, Translated),
        spin("conversation_gap", "Time between messages to treat as new conversation", 30, 0, noLimit, "m", &options),
        check("unified_meta_history", "Unify meta contact history", false, &options),
        button("import_archive", "Import archive from old Vesk", guiAction(&VeskGuiPlugin::importArchive)),
    });
}

// proxy_enabled enables the four connection rows. The port is limited to 0–65535.
QList<VeskField> VeskSettingsCatalogue::proxy()
{
    static const Group proxy {"proxy", "proxy"};
    return fields({
        check("proxy_enabled", "Use proxy", false, &proxy, "proxy_server,proxy_port,proxy_user,proxy_password",
              "enable proxy"),
        row(Line, "proxy_server", "server", &proxy, "proxy", textLimit),
        spin("proxy_port", "port", 0, 0, 65535, "", &proxy, "proxy"),
        row(Line, "proxy_user", "user", &proxy, "proxy", textLimit),
        row(Password, "proxy_password", "password", &proxy, "proxy", textLimit),
    });
}

// Output order: the accept plug-in rows, then chats_deny and images_deny, then the deny plug-in
// rows, and finally the authorization row.
QList<VeskField> VeskSettingsCatalogue::privacy()
{
    static const Group accept {"accept from buddies from my list", "nc"};
    static const Group deny {"deny from buddies not from my list", "nc"};
    static const Group authorization {"authorization", "authorization preferences group in settings panel"};
    struct Policy
    {
        const char *id;
        const Group *group;
        bool on;
    };
    // Holds the default state for each policy. Plug-in rows start unchecked under accept and
    // checked under deny; images_deny also takes the deny default, but chats_deny is always false.
    const Policy policies[] = {{"accept", &accept, false}, {"deny", &deny, true}};
    QList<_VeskPluginData *> descriptions;
    // Without a plug-in manager instance the list stays empty and only the fixed rows are
    // produced.
    if (VeskPluginManagerPrivate::instance)
        descriptions = VeskPluginManagerPrivate::instance->availablePlugins.values();

    QList<VeskField> made;
    for (const Policy &policy : policies) {
        // The two fixed deny rows are added before that policy's plug-in rows, so they come first
        // in the deny section.
        if (qstrcmp(policy.id, "deny") == 0) {
            made << fields({check("chats_deny", "chats", false, policy.group, nullptr, "denny, allow chats"),
                            check("images_deny", "images", policy.on, policy.group, nullptr, "denny, allow images")});
        }
        for (const _VeskPluginData *data : qAsConst(descriptions)) {
            for (const VeskService &service : data->services) {
                // Only p2p services produce rows. The key is the plug-in name, '_' and the policy
                // id, so a plug-in named "abc" gives "abc_accept" and "abc_deny". Doubling '&' in
                // the name stops Qt from treating it as a mnemonic marker.
                if (service.getService() != QLatin1String("p2p"))
                    continue;
                // A friendly name is the plug-in's own text, shown as it is.
                made << VeskField::checkBox(QString(data->friendlyName).replace(QLatin1Char('&'), QStringLiteral("&&")),
                                            data->name + QLatin1Char('_') + QLatin1String(policy.id), policy.on,
                                            groupText(policy.group));
            }
        }
    }
    // Appended after both policy loops, so authorization always comes last on the page.
    made << fields({check("auto_request_authorization", "request authorization after adding user", true, &authorization,
                          nullptr, "when adding user to list, ask him for authorization")});
    return made;
}

// Each mail and browser "custom" radio enables its file row. The default radios are on initially.
QList<VeskField> VeskSettingsCatalogue::defaultPrograms()
{
    static const char *const comment = "default programs group name in preferences panel";
    static const Group mail {"default mail client", comment};
    static const Group web {"default web browser", comment};
    QList<VeskField> made = fields({
        radio("default_mail_program", "default", true, &mail, nullptr, "default program"),
        radio("internal_mail_program", "internal", false, &mail, nullptr, "custom program"),
        radio("custom_mail_program", "custom", false, &mail, "mail_program", "custom program"),
        row(File, "mail_program", "choose default mail program", &mail),
        radio("default_web_browser", "default", true, &web, nullptr, "default program"),
        radio("custom_web_browser", "custom", false, &web, "www_program", "custom program"),
        row(File, "www_program", "choose default web browser", &web),
    });
    // Indices 3 and 6 are the mail_program and www_program File rows. This only holds while
    // fields() keeps one field per row in order, so inserting a row above them would shift the
    // indices.
    made[3].setText(VeskSettingsManagerPrivate::getDefaultMailClient());
    made[6].setText(VeskSettingsManagerPrivate::getDefaultWebBrowser());
    return made;
}

// The combo has a single "disabled" choice, which is selected at index 0.
QList<VeskField> VeskSettingsCatalogue::associations()
{
    static const Choice disabled[] = {{"disabled", "Disabled", nullptr}, {nullptr, nullptr, nullptr}};
    QList<VeskField> made = fields({
        row(Label, "associations_label", "Associate IM protocol urls with VeskNet", nullptr, "associations label"),
        combo("proto_assign_VeskNet", "Vesk", disabled, nullptr),
    });
    // Replaces the label that fields() translated with the fixed text.
    made[1].setLabel(QStringLiteral("Vesk")); // not translated
    return made;
}

// Each combo starts with one choice whose label says that no device was found. One audio choice
// list serves both the recording and the playback combos.
QList<VeskField> VeskSettingsCatalogue::audioVideo()
{
    static const Group video {"video", "video settings group name"};
    static const Group audio {"audio", "audio settings group name"};
    static const Choice noVideo[] = {{"no_video_device", "No video device found", nullptr},
                                     {nullptr, nullptr, nullptr}};
    static const Choice noAudio[] = {{"no_audio_device", "No audio device found", nullptr},
                                     {nullptr, nullptr, nullptr}};
    return fields({
        combo("capture_device", "capture video device", noVideo, &video),
        combo("record_audio_device", "recording audio device", noAudio, &audio),
        combo("play_audio_device", "play audio device", noAudio, &audio),
    });
}

// The two limit spins share a label and differ only in their suffix. With SpaceTranslated they
// show as " characters" and " lines".
QList<VeskField> VeskSettingsCatalogue::roster()
{
    static const char *const comment = "contact list perferences in settings panel";
    static const Group roster {"roster", comment};
    static const Group avatars {"avatars", comment};
    return fields({
        check("show_protocol_icon", "show protocol icon", false, &roster),
        check("show_phone_icon", "show phone icon", false, &roster),
        check("show_descriptions", "show descriptions (ctrl+o)", true, &roster,
              "descriptions_limit,show_subcontact_description,descriptions_lines_limit"),
        check("show_subcontact_description", "show subcontact description", true, &roster),
        spin("descriptions_limit", "limit displayed descriptons to", 0, 0, noLimit, "characters", &roster, nullptr,
             SpaceTranslated),
        spin("descriptions_lines_limit", "limit displayed descriptons to", 0, 0, noLimit, "lines", &roster, nullptr,
             SpaceTranslated),
        check("show_roster_lines", "show line between contacts", true, &roster),
        check("show_roster_alternate", "show alternate colors", false, &roster),
        check("show_roster_bold", "bold online contacts", false, &roster),
        check("show_roster_middle", "show presence icon in the middle", true, &roster),
        check("show_avatar_middle", "show avatar in the middle", true, &roster),
        check("display_favorite_rooms_in_roster", "display favorite rooms in roster", true, &roster),
        check("filter_only_by_display", "filter only by display", true, &roster),
        check("show_avatars", "show avatars", true, &avatars,
              "show_default_avatar,show_online_avatars,avatar_size,frame_avatars,show_subcontact_avatar"),
        check("show_subcontact_avatar", "show subcontact avatars", true, &avatars),
        check("show_online_avatars", "show avatars only for online contacts", false, &avatars),
        check("show_default_avatar", "show default avatar for contacts without avatar", false, &avatars),
        check("frame_avatars", "frame avatars", false, &avatars),
        spin("avatar_size", "avatar size in roster", 40, 0, 128, "px", &avatars,
             "contact image size inside of contacts list option"),
    });
}

// tooltip_show enables eight rows through one concatenated literal; the first piece ends with a
// comma, so the split still yields separate keys.
QList<VeskField> VeskSettingsCatalogue::buddyTooltip()
{
    static const char *const comment = "tooltip settings group name";
    static const Group settings {"settings", comment};
    static const Group show {"Show in tooltip", comment};
    static const char *const tip = "tooltip settings";
    return fields({
        check("tooltip_show", "show tooltips", true, &settings,
              "tooltip_show_pubdir_info,tooltip_show_avatar,tooltip_show_protocol,tooltip_show_subscription,"
              "avatars_oryginal_size,tooltip_show_account,tooltip_show_id,tooltip_show_last_seen",
              tip),
        check("avatars_oryginal_size", "show avatars in oryginal size", false, &settings, nullptr, tip),
        check("tooltip_show_pubdir_info", "pubdir info", true, &show, nullptr, tip),
        check("tooltip_show_avatar", "avatar", true, &show, nullptr, tip),
        check("tooltip_show_protocol", "protocol", true, &show, nullptr, tip),
        check("tooltip_show_id", "id", true, &show, nullptr, tip),
        check("tooltip_show_account", "account", true, &show, nullptr, tip),
        check("tooltip_show_last_seen", "last seen", true, &show, nullptr, tip),
        check("tooltip_show_subscription", "subscription", true, &show, nullptr, tip),
    });
}

// Selected index 2 picks "buddies_only". All three rows have no group, so the page has no
// sections.
QList<VeskField> VeskSettingsCatalogue::sounds()
{
    static const Choice alerts[] = {
        {"never", "Mute", "turn off all"},
        {"always", "Notify always", "turn on all"},
        {"buddies_only", "Notify from buddies only", "turn on only from contacts at my list"},
        {nullptr, nullptr, nullptr}};
    return fields({
        combo("alerts", "alerts", alerts, nullptr, "sound alerts", 2),
        check("fullscreen_sounds_off", "Don't use sound notifications if there is a fullscreen application active",
              false, nullptr),
        check("mute", "mute all sounds (Ctrl+m)", false, nullptr, nullptr, "settings"),
    });
}

// The x and y spins allow negative values, as the label row explains. They are enabled only
// through tooltip_position and default to -10 and 10.
QList<VeskField> VeskSettingsCatalogue::tooltips()
{
    static const Group position {"position", "tooltip settings group"};
    static const Group options {"options", "options settings group"};
    static const char *const tip = "tooltip settings";
    return fields({
        row(Label, "tooltip_info",
            "You can choose to show tooltips next to tray or in x,y position. If X is negative the position is "
            "measured from right side, if Y is negative the position is measured from bottom side.",
            &position, tip),
        check("tooltip_position", "Manually specify tooltip position", false, &position,
              "tooltip_x_position,tooltip_y_position", tip),
        spin("tooltip_x_position", "X position", -10, -9999, 9999, "px", &position, tip),
        spin("tooltip_y_position", "Y position", 10, -9999, 9999, "px", &position, tip),
        spin("tooltip_show_time", "Hide tooltip after", 5, 1, 9999, "s", &options, tip),
        spin("duplicated_notifications_time", "time between duplicated notifications", 5, 0, 300, "s", &options),
        spin("tooltip_gap", "Gap between tooltips", 4, 0, 9999, "px", &options, tip),
        check("notify_show_message", "show messages in notifications", true, &options, nullptr,
              "display message text in notification"),
        check("fullscreen_tooltips_off", "Don't show tooltips if there is a fullscreen application active", false,
              &options),
        check("notify_about_new_messages_in_tray", "notify about new messages in tray", true, &options, nullptr,
              "enable notifications by system tray icon"),
        check("tooltip_enable", "Show tooltips", true, &options, nullptr, tip),
    });
}
