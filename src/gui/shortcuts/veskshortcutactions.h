#pragma once

#include <QString>
#include <QtGlobal>

// One action that windows register with VeskShortcutsManager: its name and the key its
// window starts with. The English name is the one registered and stored (the user's keys are
// kept under it); lists show its translation (context "translation", comment "nc").
struct VeskShortcutAction
{
    struct Text
    {
        const char *source;
        const char *comment;
    } name;
    const char *defaultKey;

    QString storedName() const { return QString::fromLatin1(name.source); }
};

// The actions of the program's windows, so every window registers a name the same way.
namespace VeskShortcutActions {
inline constexpr VeskShortcutAction Quit {QT_TRANSLATE_NOOP3("translation", "quit", "nc"), "Ctrl+Q"};
inline constexpr VeskShortcutAction NewChat {QT_TRANSLATE_NOOP3("translation", "new chat", "nc"), "Ctrl+N"};
inline constexpr VeskShortcutAction OpenSettings {QT_TRANSLATE_NOOP3("translation", "open settings", "nc"), "Ctrl+U"};
inline constexpr VeskShortcutAction OpenEmail {QT_TRANSLATE_NOOP3("translation", "open email", "nc"), "Ctrl+P"};
inline constexpr VeskShortcutAction OpenArchive {QT_TRANSLATE_NOOP3("translation", "open archive", "nc"), "Ctrl+H"};
inline constexpr VeskShortcutAction AddContact {QT_TRANSLATE_NOOP3("translation", "add contact", "nc"), "Ctrl+D"};
inline constexpr VeskShortcutAction RemoveContacts {QT_TRANSLATE_NOOP3("translation", "remove contacts", "nc"), "Del"};
inline constexpr VeskShortcutAction OpenLastClosedChat {
    QT_TRANSLATE_NOOP3("translation", "open last closed chat", "nc"), "Ctrl+R"};
inline constexpr VeskShortcutAction OpenTransfers {QT_TRANSLATE_NOOP3("translation", "open transfers", "nc"), "Ctrl+T"};
inline constexpr VeskShortcutAction ComposeMail {QT_TRANSLATE_NOOP3("translation", "Compose mail", "nc"), "Ctrl+L"};
inline constexpr VeskShortcutAction Mute {QT_TRANSLATE_NOOP3("translation", "mute", "nc"), "Ctrl+m"};
inline constexpr VeskShortcutAction ToggleDescriptions {
    QT_TRANSLATE_NOOP3("translation", "show/hide descriptions in roster", "nc"), "Ctrl+o"};
inline constexpr VeskShortcutAction NextFilter {QT_TRANSLATE_NOOP3("translation", "next filter", "nc"), "Ctrl+Tab"};
inline constexpr VeskShortcutAction PreviousFilter {QT_TRANSLATE_NOOP3("translation", "previous filter", "nc"),
                                                    "Ctrl+Shift+Tab"};
inline constexpr VeskShortcutAction ShowMenu {QT_TRANSLATE_NOOP3("translation", "show menu", "nc"), "Ctrl+Alt+m"};
inline constexpr VeskShortcutAction EditContact {QT_TRANSLATE_NOOP3("translation", "edit contact", "nc"), "Ctrl+e"};
inline constexpr VeskShortcutAction Close {QT_TRANSLATE_NOOP3("translation", "close", "nc"), "Ctrl+W"};
inline constexpr VeskShortcutAction Minimize {QT_TRANSLATE_NOOP3("translation", "minimize", "nc"), "Ctrl+M"};
// The chat and conference windows send with Ctrl+S, the chat tab container with Alt+S.
inline constexpr VeskShortcutAction SendMessage {QT_TRANSLATE_NOOP3("translation", "send message", "nc"), "Ctrl+S"};
inline constexpr VeskShortcutAction SendMessageInTabs {QT_TRANSLATE_NOOP3("translation", "send message", "nc"),
                                                       "Alt+S"};
inline constexpr VeskShortcutAction Rename {QT_TRANSLATE_NOOP3("translation", "rename", "nc"), "Ctrl+Shift+R"};
inline constexpr VeskShortcutAction FindNext {QT_TRANSLATE_NOOP3("translation", "Find next", "nc"), "F3"};

// Every action above, for showing their names.
inline constexpr const VeskShortcutAction *All[] = {
    &Quit,          &NewChat,        &OpenSettings,   &OpenEmail,
    &OpenArchive,   &AddContact,     &RemoveContacts, &OpenLastClosedChat,
    &OpenTransfers, &ComposeMail,    &Mute,           &ToggleDescriptions,
    &NextFilter,    &PreviousFilter, &ShowMenu,       &EditContact,
    &Close,         &Minimize,       &SendMessage,    &SendMessageInTabs,
    &Rename,        &FindNext};
} // namespace VeskShortcutActions
