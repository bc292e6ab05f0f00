#pragma once

#include "veskplugin.h"

#include <QList>
#include <QPointer>

#include <memory>

class QImage;
class QObject;
class QTemporaryDir;
class VeskContextMenu;

// Takes a picture of the screen (after a delay, a region or one window) or the clipboard's,
// lets the user work on it in the image editor and from there sends it to a contact, saves it
// or copies it. What a capture needs travels in its argument list, the origin: the roster
// entries of the menu it was started from, or the chat window (Pointer) of a tool-bar button.
// Not a QObject: the capture objects, dialogs and editors it opens are entered in a list of
// its own and closed at unload, so none calls into a released library.
class VeskCaptureRelay : public VeskPlugin
{
public:
    VeskCaptureRelay();
    ~VeskCaptureRelay() override;

    QString name() const override;
    QString friendlyName() const override;
    QString icon(int size) const override;
    QString author() const override;
    QString description() const override;
    int version() const override;
    QString web() const override;
    QString email() const override;
    QStringList getSearchPhrases() const override;

    bool load() override;
    void unload() override;

    // "context_menu_requested": (Pointer menu, Int, Int).
    void onContextMenuRequested(const QString &ownerId, QList<VeskArg> &args);
    // "chat_window_created": (Pointer window).
    void onChatWindowCreated(const QString &ownerId, QList<VeskArg> &args);

    // The four ways to a picture; args: the origin.
    void startRegionCapture(QList<VeskArg> &args);
    void startScreenCapture(QList<VeskArg> &args);
    void startWindowCapture(QList<VeskArg> &args);
    void captureClipboard(QList<VeskArg> &args);

    // Hands a new picture (taken over) to a new editor with the image menu of the origin.
    void editImage(QImage *image, const QList<VeskArg> &origin);
    // Send, save and copy entries, each run with the origin.
    VeskContextMenu *buildImageMenu(const QList<VeskArg> &origin);

    // The editor's entries: a Pointer to a new QImage first, which they take over.
    void sendToContact(QList<VeskArg> &args);
    // Then the chat window (Pointer).
    void sendToChatPeer(QList<VeskArg> &args);
    void saveToFile(QList<VeskArg> &args);
    void saveToClipboard(QList<VeskArg> &args);
    void showImageProperties(QList<VeskArg> &args);

    // A capture object, dialog or editor this plug-in opened; unload closes it if still open.
    void track(QObject *object);
    // False, after telling the user, where the desktop lets nothing capture the screen.
    bool captureAvailable();
    // Where pictures wait for the picture service; empty when it cannot be made.
    QString sendingFolder();

private:
    // "jpg" or "png", as the settings say.
    QString sendingFormat() const;
    QString saveForSending(const QImage &image);
    void tellUser(const QString &text);

    std::unique_ptr<QTemporaryDir> m_folder;
    QList<QPointer<QObject>> m_open;
    bool m_loaded = false;
};
