#pragma once

#include "vesk_gui_message_box_export.h"

#include "veskpluginaction.h"

#include <QMessageBox>
#include <QString>
#include <QStringList>

class VeskAccountConnection;
class VeskSocket;

// Message boxes, file choosers and the authorization question for code without windows of
// its own. Every box is a parentless top-level window. The plain forms return the outcome;
// the action forms hand it to a plug-in action as the first element(s) of its argument
// list, followed by the action's own bound data, before they return.
//
// Box texts are shown as the toolkit sees fit (rich text is recognised): callers escape
// ids, names and other remote text they put in (QString::toHtmlEscaped).
class VESK_GUI_MESSAGE_BOX_EXPORT VeskMessageBox
{
public:
    static QMessageBox::StandardButton critical(const QString &title, const QString &text,
                                                QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                                QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);
    static QMessageBox::StandardButton
    question(const QString &title, const QString &text,
             QMessageBox::StandardButtons buttons = QMessageBox::StandardButtons(QMessageBox::Yes | QMessageBox::No),
             QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);
    static QMessageBox::StandardButton information(const QString &title, const QString &text,
                                                   QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                                   QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);
    static QMessageBox::StandardButton warning(const QString &title, const QString &text,
                                               QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                               QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);

    // The action gets Int: the pressed QMessageBox::StandardButton.
    static void critical(const QString &title, const QString &text, QMessageBox::StandardButtons buttons,
                         QMessageBox::StandardButton defaultButton, VeskPluginAction action);
    static void question(const QString &title, const QString &text, QMessageBox::StandardButtons buttons,
                         QMessageBox::StandardButton defaultButton, VeskPluginAction action);
    static void information(const QString &title, const QString &text, QMessageBox::StandardButtons buttons,
                            QMessageBox::StandardButton defaultButton, VeskPluginAction action);
    static void warning(const QString &title, const QString &text, QMessageBox::StandardButtons buttons,
                        QMessageBox::StandardButton defaultButton, VeskPluginAction action);

    // Shows a box without blocking and returns at once: never modal, its text shown as plain
    // text, deleted when closed. The action gets Int: the pressed QMessageBox::StandardButton
    // (NoButton when the box closed without one), then its bound data. With an account,
    // the box closes unanswered when the account is deleted first.
    static QMessageBox *showWithoutBlocking(QMessageBox::Icon icon, const QString &title, const QString &text,
                                            QMessageBox::StandardButtons buttons,
                                            QMessageBox::StandardButton defaultButton, VeskPluginAction action,
                                            VeskAccountConnection *account = nullptr);

    // Empty when the user cancelled.
    static QString chooseFileToOpen(const QString &caption, const QString &dir, const QString &filter);
    static QStringList chooseFilesToOpen(const QString &caption, const QString &dir, const QString &filter);
    // Opens on the type `selectedFilter` when given; a name typed without an extension gets the
    // chosen type's.
    static QString chooseFileToSave(const QString &caption, const QString &dir, const QString &filter,
                                    const QString &selectedFilter = QString());
    static QString chooseDirectory(const QString &caption, const QString &dir);

    // The action gets String (StringList for several files), empty when cancelled.
    static void chooseFileToOpen(VeskPluginAction action, const QString &caption, const QString &dir,
                                 const QString &filter);
    static void chooseFilesToOpen(VeskPluginAction action, const QString &caption, const QString &dir,
                                  const QString &filter);
    static void chooseFileToSave(VeskPluginAction action, const QString &caption, const QString &dir,
                                 const QString &filter);
    static void chooseDirectory(VeskPluginAction action, const QString &caption, const QString &dir);

    // Asks, without blocking, whether uid may add this account to its contact list. The
    // action gets Bool granted, String uid, Account account. When a plug-in offering
    // "blocking" blocks uid, no box is shown and the action gets false before this returns.
    static void askForAuthorization(const QString &uid, VeskAccountConnection *account, VeskPluginAction action);

    // Asks, without blocking, whether to connect to a server whose certificate the socket
    // could not verify. The action runs (with its bound data) when the user continues,
    // never when the user cancels. A request about a certificate already being asked
    // about opens nothing: its action waits for that question's answer. The socket must
    // stay until the action has run or the question is gone.
    static void confirmSslCertificate(VeskSocket *socket, VeskPluginAction action);
};
