#pragma once

#include "veskactionrecorder.h"
#include "veskbuddycontact.h"
#include "veskguifixture.h"
#include "veskpluginlibrary.h"

#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

class QWidget;
class VeskAccountConnection;
class VeskChatWindow;
class VeskEditorGui;
class VeskPlugin;
class VeskPluginAction;
class VeskScriptedModals;

// The screen-shot sender loaded from its library beside the GUI plug-in's world, with a test
// protocol whose "picsend" service records each call and reads the picture file at once.
class CaptureRelayWorld
{
public:
    CaptureRelayWorld();
    ~CaptureRelayWorld();

    struct Sent
    {
        QString buddyId;
        QString path;
        QImage picture; // as read when the service ran
        QByteArray format;
    };

    VeskPlugin *plugin() const { return library->plugin(); }
    VeskBuddyContact addContact(const QString &id, const QString &meta = QString());
    // Shows the roster view's menu for the buddy and chooses the entry at the path (none when
    // empty); answers the texts of the "Send" submenu as shown. Boxes the entry shows are
    // answered by `answers` when given.
    QStringList menu(const VeskBuddy &buddy, const QStringList &path = QStringList(),
                     VeskScriptedModals *answers = nullptr);
    // The same for several buddies chosen together.
    QStringList menu(const QList<VeskBuddy> &buddies, const QStringList &path = QStringList(),
                     VeskScriptedModals *answers = nullptr);
    // The entries of the roster menu's "Send" submenu for the buddies, as "text", with "|off" when
    // disabled and "|" and the tip shown over it when it has one.
    QStringList sendStates(const QList<VeskBuddy> &buddies);
    // The same for the entries of a chat window's "send" tool-bar menu.
    static QStringList sendStates(VeskChatWindow *window);
    // The editors open now, oldest first.
    static QList<VeskEditorGui *> editors();
    // The visible top-level widget of that object name, or null.
    static QWidget *window(const QString &name);
    // Chooses the editor's entry of that text; false when it has none.
    static bool choose(VeskEditorGui *editor, const QString &label);
    // Triggers a chat window's tool-bar entry.
    static void trigger(VeskChatWindow *window, const QString &id);
    // The texts of a chat window's "send" tool-bar menu.
    static QStringList sendEntries(VeskChatWindow *window);

    std::unique_ptr<VeskGuiFixture> world;
    std::unique_ptr<VeskActionRecorder> picsend;
    std::unique_ptr<VeskPluginLibrary> library;
    VeskAccountConnection *me = nullptr;
    QList<Sent> sent;
};
