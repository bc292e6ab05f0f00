// The windows the main window opens: contact dialogs, chats and rooms, transfers, the about
// window with the other licences, and the periodic audience hit.

#include "veskmainwindowprivate.h"

#include "veskarchivewindow.h"
#include "veskbuddycontact.h"
#include "veskbuddydialog.h"
#include "veskchatmanager.h"
#include "veskchatmanager_p.h"
#include "veskchats.h"
#include "veskchatwindow.h"
#include "veskconstrange.h"
#include "veskformat.h"
#include "veskgemius.h"
#include "veskguiplugin.h"
#include "veskguipluginhelper.h"
#include "vesklicencepage.h"
#include "veskmodalrunner.h"
#include "veskrosterview.h"
#include "vesktransfersmanager.h"
#include "veskuiloader.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDate>
#include <QLabel>
#include <QLocale>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTextEdit>

namespace {

// Translates text in the "translation" context, with the comment argument telling apart equal
// source texts; "nc" is used when the caller gives none.
QString translated(const char *text, const char *comment = "nc")
{
    return QCoreApplication::translate("translation", text, comment);
}

} // namespace

void VeskMainWindowPrivate::addBuddyDialog()
{
    VeskBuddyDialog::addBuddyDialog(this);
}

void VeskMainWindowPrivate::editBuddy()
{
    // The roster's current entry is wrapped as a contact; when that contact is not valid, no
    // dialog opens, and a valid one gets its edit dialog with no parent window.
    const VeskBuddyContact contact(m_rosterView->currentBuddy());
    if (contact.isValid())
        VeskBuddyDialog::editBuddyDialog(contact, nullptr);
}

void VeskMainWindowPrivate::removeContacts()
{
    m_rosterView->removeContacts();
}

void VeskMainWindowPrivate::newChat()
{
    // When the chat manager's private instance does not exist yet, the command does nothing.
    if (VeskChatManagerPrivate::instance)
        VeskChatManagerPrivate::instance->newChat();
}

void VeskMainWindowPrivate::openLastClosedChat()
{
    VeskChatWindow::openLastClosed();
}

// The chat the user is typing in wins over the roster's selection.
void VeskMainWindowPrivate::openArchive()
{
    VeskArchiveWindow *archive = VeskArchiveWindow::getInstance();
    // Only a chat window that holds the focus counts, and null entries in the list are skipped;
    // the first focused one decides and the roster is not consulted.
    for (VeskChatWindow *window : vesk_constRange(VeskChatManager::getInstance()->getExistingChatWindows())) {
        if (window && window->hasFocus()) {
            archive->openBuddyArchive(window->getBuddy());
            return;
        }
    }
    const VeskBuddy entry = m_rosterView->currentBuddy();
    switch (entry.getType()) {
    case VeskBuddy::Contact:
    case VeskBuddy::Temporary:
    case VeskBuddy::Meta:
        archive->openBuddyArchive(entry);
        break;
    // Any other entry type opens the archive without a contact chosen.
    default:
        archive->openArchive();
        break;
    }
}

void VeskMainWindowPrivate::openTransfers()
{
    VeskTransfersManager::getInstance()->show();
}

void VeskMainWindowPrivate::openChats()
{
    // The favourite-room connection is made only when this call is the one that creates the chats
    // instance, so repeated calls never connect it twice.
    if (!VeskChats::instance) {
        connect(VeskChats::getInstance(), &VeskChats::favoriteRoomAdded, m_guiPlugin->helper,
                &VeskGuiPluginHelper::addChatRoomToRoster);
    }
    VeskChats *chats = VeskChats::getInstance();
    // Without an account the chats window stays hidden, and the error box runs through the modal
    // runner instead.
    if (chats->getAccount()) {
        chats->show();
        return;
    }
    QMessageBox box(QMessageBox::Critical, translated("Chats error", "vesk chats"),
                    translated("No account with chats support found", "vesk chats"), QMessageBox::Ok, this);
    VeskModalRunner::run(&box);
}

void VeskMainWindowPrivate::showAbout()
{
    // The window is loaded once and held in a QPointer, which goes null when the window is
    // destroyed, so the next call loads the form again.
    if (!m_aboutWindow) {
        QWidget *about = VeskUILoader::getInstance()->loadUI(QStringLiteral("AboutWindow"), QString());
        // A form that fails to load leaves the pointer null, so the next call tries again.
        if (!about)
            return;
        m_aboutWindow = about;
        // Parented with Qt::Window, it stays a top-level window yet is deleted together with the
        // main window.
        about->setParent(this, Qt::Window);
        if (auto *close = about->findChild<QAbstractButton *>(QStringLiteral("AboutWindow_CloseButton")))
            connect(close, &QAbstractButton::clicked, about, &QWidget::close);
        if (auto *licenses = about->findChild<QPushButton *>(QStringLiteral("AboutWindow_ThirdPartLicensesButton")))
            connect(licenses, &QPushButton::clicked, this, &VeskMainWindowPrivate::licensesClicked);
        if (auto *version = about->findChild<QLabel *>(QStringLiteral("AboutWindow_Version"))) {
            // The compiler's date is English ("Dec  5 2026"); shown in the user's language.
            const QDate built = QLocale::c().toDate(QString::fromLatin1(__DATE__).simplified(), QStringLiteral("MMM d yyyy"));
            // Appends to the form's own label text the version, then on a new line the build date
            // in the short local format and the build time.
            version->setText(version->text()
                             + QStringLiteral(" %1\n%2 %3")
                                   .arg(versionString(), QLocale().toString(built, QLocale::ShortFormat),
                                        QLatin1String(__TIME__)));
        }
    }
    m_aboutWindow->show();
}

void VeskMainWindowPrivate::licensesClicked()
{
    // A rich-text page, written as UTF-8: the names of some authors are not Latin-1 letters only.
    const QString page = VeskLicencePage::read(QStringLiteral(":/common/OtherLicenses.txt"));
    if (page.isEmpty())
        return;
    QWidget *window = VeskUILoader::getInstance()->loadUI(QStringLiteral("License"), QString());
    if (!window)
        return;
    auto *text = window->findChild<QTextEdit *>(QStringLiteral("License_Text"));
    // A form that lacks its text edit is deleted at once rather than left hidden.
    if (!text) {
        delete window;
        return;
    }
    // Each click makes a new window, which is deleted when it is closed.
    window->setAttribute(Qt::WA_DeleteOnClose);
    text->setHtml(page);
    window->show();
}

// Each call creates a new VeskGemius parented to this window.
void VeskMainWindowPrivate::gemiusTimeout()
{
    // Sends one hit and deletes itself.
    new VeskGemius(this);
}
