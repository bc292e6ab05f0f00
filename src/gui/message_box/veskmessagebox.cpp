/*
 * Turns each message box, file chooser and question into either a blocking call that returns the
 * outcome or a call that hands the outcome to a plug-in action. Blocking boxes run through
 * VeskModalRunner::run, and file choosers through VeskModalRunner::runFileDialog. The action forms
 * call their blocking twin and pass the result on through deliver. showWithoutBlocking and the
 * authorization question build heap boxes that delete themselves on close and leave the answer to
 * a VeskDialogReturn. The certificate question joins a dialog already open for the same socket
 * when there is one.
 */
#include "veskmessagebox.h"

#include "veskaccountconnection.h"
#include "veskaccountmanager.h"
#include "veskblockinginterface.h"
#include "veskcertificatewidget.h"
#include "veskdialogreturn.h"
#include "veskguiutils.h"
#include "veskmodalrunner.h"
#include "veskplugin.h"
#include "veskpluginmanager.h"
#include "veskriskybox.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFontMetrics>
#include <QPushButton>

namespace {

// QMessageBox's own static boxes, built here so they run through the modal runner.
QMessageBox::StandardButton showBox(QMessageBox::Icon icon, const QString &title, const QString &text,
                                    QMessageBox::StandardButtons buttons, QMessageBox::StandardButton defaultButton)
{
    // Made with no buttons, so the loop below adds them one at a time and can pick the default as
    // each one is added.
    QMessageBox box(icon, title, text, QMessageBox::NoButton);
    // Used only to read a button's role; when it is not found, no accepting button becomes the
    // default by itself.
    auto *buttonBox = box.findChild<QDialogButtonBox *>();
    // Walks the StandardButton bits from lowest to highest, so buttons are added, and the first
    // accepting one is found, in bit order. For Ok | Cancel, Ok comes first, has AcceptRole and
    // becomes the default.
    for (uint mask = QMessageBox::FirstButton; mask <= QMessageBox::LastButton; mask <<= 1) {
        const uint standard = buttons & mask;
        if (!standard)
            continue;
        // standard holds just the one bit, so it is a single StandardButton value.
        QPushButton *button = box.addButton(QMessageBox::StandardButton(standard));
        // Once a default is set, later buttons are only added.
        if (box.defaultButton())
            continue;
        // Without a given default the first accepting button is the default, as in QMessageBox.
        if ((defaultButton == QMessageBox::NoButton && buttonBox
             && buttonBox->buttonRole(button) == QDialogButtonBox::AcceptRole)
            || (defaultButton != QMessageBox::NoButton && standard == uint(defaultButton)))
            box.setDefaultButton(button);
    }
    // -1 from the runner is read as cancelled, whatever buttons the box had; any other code is
    // ignored and the clicked button decides.
    if (VeskModalRunner::run(&box) == -1)
        return QMessageBox::Cancel;
    return box.standardButton(box.clickedButton());
}

// Every chooser below is this one call with its own file mode and accept mode, and no parent.
QStringList runFileDialog(QFileDialog::FileMode mode, QFileDialog::AcceptMode acceptMode, const QString &caption,
                          const QString &dir, const QString &filter, const QString &selectedFilter = QString())
{
    return VeskModalRunner::runFileDialog(nullptr, mode, acceptMode, caption, dir, filter, selectedFilter);
}

// The outcome first, then the action's own bound data.
void deliver(VeskPluginAction &action, QList<VeskArg> outcome)
{
    // outcome is a copy, so the caller's list is untouched. For question() answered Yes, the
    // action gets Int Yes followed by its bound data.
    outcome.append(action.getActionData());
    action(outcome);
}

} // namespace

// The four blocking boxes differ only in the icon passed to showBox.
QMessageBox::StandardButton VeskMessageBox::critical(const QString &title, const QString &text,
                                                     QMessageBox::StandardButtons buttons,
                                                     QMessageBox::StandardButton defaultButton)
{
    return showBox(QMessageBox::Critical, title, text, buttons, defaultButton);
}

QMessageBox::StandardButton VeskMessageBox::question(const QString &title, const QString &text,
                                                     QMessageBox::StandardButtons buttons,
                                                     QMessageBox::StandardButton defaultButton)
{
    return showBox(QMessageBox::Question, title, text, buttons, defaultButton);
}

QMessageBox::StandardButton VeskMessageBox::information(const QString &title, const QString &text,
                                                        QMessageBox::StandardButtons buttons,
                                                        QMessageBox::StandardButton defaultButton)
{
    return showBox(QMessageBox::Information, title, text, buttons, defaultButton);
}

QMessageBox::StandardButton VeskMessageBox::warning(const QString &title, const QString &text,
                                                    QMessageBox::StandardButtons buttons,
                                                    QMessageBox::StandardButton defaultButton)
{
    return showBox(QMessageBox::Warning, title, text, buttons, defaultButton);
}

// The action forms block like the plain ones, then call the action before returning, with the
// button as an Int.
void VeskMessageBox::critical(const QString &title, const QString &text, QMessageBox::StandardButtons buttons,
                              QMessageBox::StandardButton defaultButton, VeskPluginAction action)
{
    deliver(action, {VeskArg(int(critical(title, text, buttons, defaultButton)))});
}

void VeskMessageBox::question(const QString &title, const QString &text, QMessageBox::StandardButtons buttons,
                              QMessageBox::StandardButton defaultButton, VeskPluginAction action)
{
    deliver(action, {VeskArg(int(question(title, text, buttons, defaultButton)))});
}

void VeskMessageBox::information(const QString &title, const QString &text, QMessageBox::StandardButtons buttons,
                                 QMessageBox::StandardButton defaultButton, VeskPluginAction action)
{
    deliver(action, {VeskArg(int(information(title, text, buttons, defaultButton)))});
}

void VeskMessageBox::warning(const QString &title, const QString &text, QMessageBox::StandardButtons buttons,
                             QMessageBox::StandardButton defaultButton, VeskPluginAction action)
{
    deliver(action, {VeskArg(int(warning(title, text, buttons, defaultButton)))});
}

QString VeskMessageBox::chooseFileToOpen(const QString &caption, const QString &dir, const QString &filter)
{
    // value(0) gives the first path, or an empty string when the list is empty.
    return runFileDialog(QFileDialog::ExistingFile, QFileDialog::AcceptOpen, caption, dir, filter).value(0);
}

QStringList VeskMessageBox::chooseFilesToOpen(const QString &caption, const QString &dir, const QString &filter)
{
    return runFileDialog(QFileDialog::ExistingFiles, QFileDialog::AcceptOpen, caption, dir, filter);
}

QString VeskMessageBox::chooseFileToSave(const QString &caption, const QString &dir, const QString &filter,
                                         const QString &selectedFilter)
{
    // Only this chooser passes a selected filter on; the others leave it empty.
    return runFileDialog(QFileDialog::AnyFile, QFileDialog::AcceptSave, caption, dir, filter, selectedFilter).value(0);
}

QString VeskMessageBox::chooseDirectory(const QString &caption, const QString &dir)
{
    // A directory chooser gets no filter.
    return runFileDialog(QFileDialog::Directory, QFileDialog::AcceptOpen, caption, dir, QString()).value(0);
}

void VeskMessageBox::chooseFileToOpen(VeskPluginAction action, const QString &caption, const QString &dir,
                                      const QString &filter)
{
    deliver(action, {VeskArg(chooseFileToOpen(caption, dir, filter))});
}

void VeskMessageBox::chooseFilesToOpen(VeskPluginAction action, const QString &caption, const QString &dir,
                                       const QString &filter)
{
    // The whole list goes to the action as one argument.
    deliver(action, {VeskArg(chooseFilesToOpen(caption, dir, filter))});
}

void VeskMessageBox::chooseFileToSave(VeskPluginAction action, const QString &caption, const QString &dir,
                                      const QString &filter)
{
    deliver(action, {VeskArg(chooseFileToSave(caption, dir, filter))});
}

void VeskMessageBox::chooseDirectory(VeskPluginAction action, const QString &caption, const QString &dir)
{
    deliver(action, {VeskArg(chooseDirectory(caption, dir))});
}

QMessageBox *VeskMessageBox::showWithoutBlocking(QMessageBox::Icon icon, const QString &title, const QString &text,
                                                 QMessageBox::StandardButtons buttons,
                                                 QMessageBox::StandardButton defaultButton, VeskPluginAction action,
                                                 VeskAccountConnection *account)
{
    // Built on the heap with the given buttons; deletion on close and the VeskDialogReturn below
    // end its life, not the caller.
    auto *box = new QMessageBox(icon, title, text, buttons);
    // The text may carry a peer's words: never markup.
    box->setTextFormat(Qt::PlainText);
    box->setWindowModality(Qt::NonModal);
    box->setAttribute(Qt::WA_DeleteOnClose);
    // NoButton leaves the box to pick its own default.
    if (defaultButton != QMessageBox::NoButton)
        box->setDefaultButton(defaultButton);
    // Not kept: the return object watches the box, hands the action the pressed button first and
    // the action data after it, and deletes itself.
    new VeskDialogReturn(box, action, action.getActionData(), account, VeskDialogReturn::PressedButton);
    return box;
}

void VeskMessageBox::askForAuthorization(const QString &uid, VeskAccountConnection *account, VeskPluginAction action)
{
    // A blocked peer gets false at once, in the same argument order as a real answer, and no box
    // is made.
    if (VeskBlockingInterface::blockedByAnyPlugin(account, uid)) {
        deliver(action, {VeskArg(false), VeskArg(uid), VeskArg(account)});
        return;
    }

    // The peer's id on one line: its own line breaks or direction marks would put words of
    // its choosing beside the buttons.
    const QString shownUid = VeskGuiUtils::singleLineRemoteText(uid, QFontMetrics(QApplication::font("QMessageBox")));
    // Without an account, the title has an empty protocol name and the second text form an empty
    // account id.
    const QString protocolName = account ? account->getProtocolName() : QString();
    const QString title = QCoreApplication::translate("translation", "%1 - Authorization request",
                                                      "someone asked us for authorization, %1 = protocol name")
                              .arg(protocolName);
    // With exactly one account there is no need to say which one was asked; with none or several,
    // the account id is named.
    const QString text = VeskAccountManager::getInstance()->getAccounts().size() == 1
        ? QCoreApplication::translate("translation", "User '%1' wants to add you to his/her contact list.",
                                      "%1 = user id")
              .arg(shownUid)
        : QCoreApplication::translate("translation", "User '%1' wants to add '%2' to his/her contact list.",
                                      "%1 = user id, %2 = our account id")
              // Both at once: a "%1" inside the peer's id must stay as it is.
              .arg(shownUid, account ? account->getUid() : QString());

    auto *box = new QMessageBox(QMessageBox::Question, title, text, QMessageBox::NoButton);
    // The id comes from the peer: shown as it is, never as markup.
    box->setTextFormat(Qt::PlainText);
    // A request from outside must not lock the user's other windows.
    box->setWindowModality(Qt::NonModal);
    // Nothing refers to the box once it has answered.
    box->setAttribute(Qt::WA_DeleteOnClose);
    // Custom buttons with roles, so the labels read Deny and Authorize; Deny is kept for
    // veskMakeRiskyBox.
    QPushButton *deny =
        box->addButton(QCoreApplication::translate("translation", "Deny", "dont authorize"), QMessageBox::RejectRole);
    box->addButton(QCoreApplication::translate("translation", "Authorize", "allow authorization"),
                   QMessageBox::AcceptRole);
    box->setDefaultButton(static_cast<QPushButton *>(nullptr));
    // One stray Return must not let a stranger in.
    veskMakeRiskyBox(box, deny);

    // The stored list is uid, account, then the action's data; VeskDialogReturn puts Bool accepted
    // in front of it.
    QList<VeskArg> args {VeskArg(uid), VeskArg(account)};
    args.append(action.getActionData());
    new VeskDialogReturn(box, action, args, account);
}

void VeskMessageBox::confirmSslCertificate(VeskSocket *socket, VeskPluginAction action)
{
    // One dialog per socket: a second request queues its action on the open dialog instead of
    // asking again.
    if (VeskCertificateWidget *shown = VeskCertificateWidget::dialogShowing(socket)) {
        shown->addWaitingAction(action);
        return;
    }
    // Parentless and deleted on close; the action travels with the dialog.
    auto *dialog = new VeskCertificateWidget(socket, action, nullptr);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->show();
}
