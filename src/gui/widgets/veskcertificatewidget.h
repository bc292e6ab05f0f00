#pragma once

#include "vesk_gui_widgets_export.h"

#include "veskpluginaction.h"

#include <QDialog>
#include <QList>
#include <QPointer>
#include <QSslCertificate>
#include <QString>

class QCheckBox;
class QPushButton;
class VeskActionGuard;
class VeskSocket;

// Tells the user that a server's identity could not be verified, shows its certificate
// chain and asks whether to connect anyway. "Continue" trusts that chain for that server
// name until the program ends, and for good when the user ticked "Always trust"; then the
// caller's action runs so that it can connect again. Cancelling stores and calls nothing.
// No button is default: a stray Return trusts nothing. An action whose plug-in is stopped
// meanwhile is dropped; the dialog closes once no action is left.
class VESK_GUI_WIDGETS_EXPORT VeskCertificateWidget : public QDialog
{
    Q_OBJECT

public:
    // Reads the socket's peer name and chain now; the socket is not used afterwards.
    VeskCertificateWidget(VeskSocket *socket, VeskPluginAction action, QWidget *parent = nullptr);
    ~VeskCertificateWidget() override;

    // True when an open dialog shows a certificate of the socket's peer chain.
    static bool isCertificateVisible(VeskSocket *socket);
    // The open dialog that shows a certificate of the socket's peer chain, or null.
    static VeskCertificateWidget *dialogShowing(VeskSocket *socket);

    // Another request about the same certificates: its action runs too when the user
    // continues (once, however often it was asked).
    void addWaitingAction(const VeskPluginAction &action);

protected:
    // A dialog that has been answered takes no further requests, even before it is gone.
    void hideEvent(QHideEvent *event) override;

protected slots:
    void showCertificate();
    void certificateAccepted();

private:
    struct Waiting
    {
        VeskPluginAction action;
        QPointer<VeskActionGuard> guard;
    };

    QWidget *buildPage(const QSslCertificate &certificate, const QString &iconPath);
    void fitAndCenter();
    void receiverGone(VeskActionGuard *guard);

    QString m_peerName;
    QList<QSslCertificate> m_chain;
    QList<Waiting> m_actions;
    QCheckBox *m_trustBox;
    QWidget *m_details;
    QPushButton *m_showButton;

    static QList<VeskCertificateWidget *> s_openDialogs;
};
