/*
 * Runs the profile chooser as a loop of modal dialogs inside the constructor. The form comes from
 * the loader with its list, five buttons and a button box. The buttons start nested dialogs that
 * change the profiles through the profile manager and then refill the list. Accepting needs a
 * selected profile that passes unlocked. A wrong or cancelled password shows the chooser again,
 * and only a successful unlock sets result and profile. m_dialog is a QPointer checked after each
 * modal step, because the dialog may be gone once a nested modal call returns.
 */
#include "veskprofileswindow.h"

#include "veskconstrange.h"
#include "veskmessagebox.h"
#include "veskmodalrunner.h"
#include "veskprofilemanager.h"
#include "veskuiloader.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QInputDialog>
#include <QListWidget>

#include <openssl/crypto.h>

namespace {
QString tr(const char *text)
{
    return QCoreApplication::translate("translation", text, "nc");
}

const char *const buttonNames[] = {"Profiles_New", "Profiles_Rename", "Profiles_Remove", "Profiles_Password",
                                   "Profiles_Default"};
} // namespace

VeskProfilesWindow::VeskProfilesWindow(const QString &profileName)
{
    const QList<VeskUILoader::Part> parts {
        {"Profiles_List", &QListWidget::staticMetaObject},        {buttonNames[0], &QAbstractButton::staticMetaObject},
        {buttonNames[1], &QAbstractButton::staticMetaObject},     {buttonNames[2], &QAbstractButton::staticMetaObject},
        {buttonNames[3], &QAbstractButton::staticMetaObject},     {buttonNames[4], &QAbstractButton::staticMetaObject},
        {"Profiles_Buttons", &QDialogButtonBox::staticMetaObject}};
    m_dialog = qobject_cast<QDialog *>(
        VeskUILoader::getInstance()->loadUIWithParts(QStringLiteral("Profiles"), QDialog::staticMetaObject, parts));
    // Without a form the window leaves result at 0, and selectedProfile stays empty because m_list
    // is null.
    if (!m_dialog) {
        qWarning("vesk7: no usable profiles form");
        return;
    }
    m_list = m_dialog->findChild<QListWidget *>(QStringLiteral("Profiles_List"));
    // Index i matches the position in buttonNames, so the five connections below depend on that
    // order.
    const auto button = [this](int i) { return m_dialog->findChild<QAbstractButton *>(QLatin1String(buttonNames[i])); };
    connect(button(0), &QAbstractButton::clicked, this, &VeskProfilesWindow::newProfile);
    connect(button(1), &QAbstractButton::clicked, this, &VeskProfilesWindow::renameProfile);
    connect(button(2), &QAbstractButton::clicked, this, &VeskProfilesWindow::removeProfile);
    connect(button(3), &QAbstractButton::clicked, this, &VeskProfilesWindow::changePassword);
    connect(button(4), &QAbstractButton::clicked, this, &VeskProfilesWindow::toggleDefault);
    auto *box = m_dialog->findChild<QDialogButtonBox *>(QStringLiteral("Profiles_Buttons"));
    connect(box, &QDialogButtonBox::accepted, m_dialog.data(), &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, m_dialog.data(), &QDialog::reject);
    connect(m_list, &QListWidget::itemDoubleClicked, m_dialog.data(), &QDialog::accept);
    fill(profileName);

    // Until a profile is chosen with its password, or the window is closed.
    for (;;) {
        const int answer = VeskModalRunner::run(m_dialog);
        // A rejected or vanished dialog ends the loop with no profile.
        if (!m_dialog || answer != QDialog::Accepted)
            break;
        const QString chosen = selectedProfile();
        if (chosen.isEmpty()) {
            VeskMessageBox::warning(tr("Profiles"), tr("Choose a profile or make a new one first."));
            if (!m_dialog)
                break;
            continue;
        }
        if (unlocked(chosen)) {
            m_profile = chosen;
            m_result = 1;
            break;
        }
        // A failed unlock shows the chooser again, unless the dialog is gone.
        if (!m_dialog)
            break;
    }
}

VeskProfilesWindow::~VeskProfilesWindow()
{
    delete m_dialog;
}

bool VeskProfilesWindow::samePassword(const QString &given, const QString &stored)
{
    const QByteArray a = given.toUtf8();
    const QByteArray b = stored.toUtf8();
    // The length is no secret worth the trouble; the content is compared in full.
    return a.size() == b.size() && CRYPTO_memcmp(a.constData(), b.constData(), size_t(a.size())) == 0;
}

void VeskProfilesWindow::fill(const QString &selected)
{
    m_list->clear();
    const VeskProfileManager *profiles = VeskProfileManager::getInstance();
    const QString defaultProfile = profiles->getDefaultProfile();
    for (const QString &name : vesk_constRange(profiles->getProfilesList())) {
        auto *item = new QListWidgetItem(name, m_list);
        QFont font = item->font();
        // The default profile is bold, matched without regard to case, the same way as the
        // selection below.
        font.setBold(name.compare(defaultProfile, Qt::CaseInsensitive) == 0);
        item->setFont(font);
        if (name.compare(selected, Qt::CaseInsensitive) == 0)
            m_list->setCurrentItem(item);
    }
    // When nothing matched, for example after a removal, the first profile is selected.
    if (!m_list->currentItem() && m_list->count() > 0)
        m_list->setCurrentRow(0);
}

QString VeskProfilesWindow::selectedProfile() const
{
    const QListWidgetItem *item = m_list ? m_list->currentItem() : nullptr;
    return item ? item->text() : QString();
}

QString VeskProfilesWindow::askText(const QString &title, const QString &label, bool password, bool *accepted)
{
    QInputDialog input(m_dialog);
    input.setWindowTitle(title);
    input.setLabelText(label);
    input.setTextEchoMode(password ? QLineEdit::Password : QLineEdit::Normal);
    *accepted = VeskModalRunner::run(&input) == QDialog::Accepted;
    return *accepted ? input.textValue() : QString();
}

bool VeskProfilesWindow::unlocked(const QString &profile)
{
    const QString stored = VeskProfileManager::getInstance()->getProfilePassword(profile);
    // A profile without a stored password opens without being asked.
    if (stored.isEmpty())
        return true;
    bool accepted = false;
    const QString given =
        askText(tr("Profile password"), tr("Password of the profile %1:").arg(profile), true, &accepted);
    // A cancelled question fails quietly; only a wrong password gets a warning.
    if (!accepted)
        return false;
    if (samePassword(given, stored))
        return true;
    VeskMessageBox::warning(tr("Profiles"), tr("Wrong password."));
    return false;
}

void VeskProfilesWindow::newProfile()
{
    bool accepted = false;
    const QString typed = askText(tr("New profile"), tr("Name of the new profile:"), false, &accepted);
    if (!accepted || !m_dialog)
        return;
    const QString name = checkedName(typed);
    if (name.isNull())
        return;
    VeskProfileManager *profiles = VeskProfileManager::getInstance();
    profiles->addProfile(name);
    // Success is judged by the manager's list afterwards, without regard to case.
    if (!profiles->getProfilesList().contains(name, Qt::CaseInsensitive)) {
        VeskMessageBox::warning(tr("Profiles"), tr("A profile cannot have this name."));
        return;
    }
    fill(name);
}

void VeskProfilesWindow::renameProfile()
{
    const QString old = selectedProfile();
    // Renaming needs the current password first, so a protected profile cannot be renamed to get
    // around it.
    if (old.isEmpty() || !unlocked(old) || !m_dialog)
        return;
    bool accepted = false;
    const QString typed = askText(tr("Rename profile"), tr("New name of the profile:"), false, &accepted);
    if (!accepted || !m_dialog)
        return;
    const QString name = checkedName(typed);
    if (name.isNull())
        return;
    VeskProfileManager *profiles = VeskProfileManager::getInstance();
    profiles->renameProfile(old, name);
    // On failure the old name is selected again.
    if (!profiles->getProfilesList().contains(name)) {
        VeskMessageBox::warning(tr("Profiles"), tr("A profile cannot have this name."));
        fill(old);
        return;
    }
    fill(name);
}

QString VeskProfilesWindow::checkedName(const QString &typed)
{
    QString problem;
    const QString name = VeskProfileManager::usableProfileName(typed, &problem);
    // problem holds the reason the manager gave.
    if (name.isNull())
        VeskMessageBox::warning(tr("Profiles"), problem);
    return name;
}

void VeskProfilesWindow::removeProfile()
{
    const QString name = selectedProfile();
    if (name.isEmpty() || !unlocked(name) || !m_dialog)
        return;
    // Removing deletes the profile's files: no default answer.
    if (VeskMessageBox::question(
            tr("Profiles"), tr("Remove the profile %1 with all its settings and history?").arg(name.toHtmlEscaped()),
            QMessageBox::Yes | QMessageBox::No, QMessageBox::NoButton)
            != QMessageBox::Yes
        || !m_dialog)
        return;
    // This runs only after unlocking and an explicit Yes.
    VeskProfileManager::getInstance()->removeProfile(name);
    // A null name selects nothing, so fill falls back to the first row.
    fill(QString());
}

void VeskProfilesWindow::changePassword()
{
    const QString name = selectedProfile();
    // Changing the password needs the old one first.
    if (name.isEmpty() || !unlocked(name) || !m_dialog)
        return;
    bool accepted = false;
    const QString password = askText(tr("Profile password"), tr("New password (empty for none):"), true, &accepted);
    if (!accepted || !m_dialog)
        return;
    // An empty password removes the protection, since unlocked then asks nothing.
    VeskProfileManager::getInstance()->setProfilePassword(name, password);
}

void VeskProfilesWindow::toggleDefault()
{
    const QString name = selectedProfile();
    if (name.isEmpty())
        return;
    VeskProfileManager *profiles = VeskProfileManager::getInstance();
    const bool isDefault = profiles->getDefaultProfile().compare(name, Qt::CaseInsensitive) == 0;
    // No password is asked here: this only flips whether the profile is the default, and fill
    // shows the new bold state.
    profiles->setProfileDefault(name, !isDefault);
    fill(name);
}
