/*
 * Runs the updater's dialog sequence: changelog, download, installation, then summary. Each dialog
 * object controls a form loaded from the updater's resources and is deleted along with that form
 * when it closes. Each dialog creates the next one on its way out, handing over the same engine.
 * The download and install dialogs show the engine's progress signals, and the summary reports the
 * engine's result and can restart the application.
 */
#include "veskupdaterdialogs.h"

#include "veskupdaterengine.h"
#include "veskupdatermodals.h"
#include "veskuiform.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include <stdexcept>

// Q_INIT_RESOURCE may not be used inside a namespace, so the call is kept in this global function.
static void initUpdaterResources()
{
    Q_INIT_RESOURCE(updater);
}

namespace {

QString translated(const char *text)
{
    return QCoreApplication::translate("translation", text, "nc");
}

// Forms delete themselves when closed and take their controller along.
QWidget *openForm(QObject *controller, const QString &resource)
{
    initUpdaterResources();
    return VeskUiForm::open(controller, resource, "updater");
}

template<typename T> T *child(QWidget *form, const char *name)
{
    return VeskUiForm::child<T>(form, name, "updater");
}

} // namespace

QWidget *veskLoadUpdaterForm(const QString &resource)
{
    initUpdaterResources();
    return VeskUiForm::load(resource);
}

VeskChangelogDialog::VeskChangelogDialog(VeskUpdaterEngine *engine)
    : m_engine(engine)
{
    // Closing m_form deletes the form and this dialog together, so the dialog lives exactly as
    // long as its window.
    m_form = openForm(this, QStringLiteral(":/res/Changelog.ui"));
    m_link = child<QPushButton>(m_form, "Updater_Changelog_ViewChangelog");
    m_changelog = child<QPlainTextEdit>(m_form, "Updater_Changelog_Details");
    connect(m_link, &QPushButton::clicked, this, &VeskChangelogDialog::toggleChangelog);
    connect(child<QPushButton>(m_form, "Updater_Changelog_DownloadNow"), &QPushButton::clicked, this,
            &VeskChangelogDialog::downloadNow);
    connect(child<QPushButton>(m_form, "Updater_Changelog_DownloadLater"), &QPushButton::clicked, m_form,
            &QWidget::close);

    // The updates' texts are joined, each one separated from the next by a blank line.
    QString text;
    for (const UpdateInfo &update : engine->updates()) {
        if (!text.isEmpty())
            text += QStringLiteral("\n\n");
        text += QString::fromUtf8(update.description) + QLatin1Char('\n') + QStringLiteral("Zmiany w wersji ")
            + QString::fromUtf8(update.version) + QLatin1Char('\n') + QString::fromUtf8(update.changelog);
    }
    m_changelog->setPlainText(text);
    m_changelog->hide();
    // The form is sized after the changelog is hidden, so it first opens without the details.
    m_form->adjustSize();
    m_form->show();
}

void VeskChangelogDialog::toggleChangelog()
{
    if (m_changelog->isVisible()) {
        m_changelog->hide();
        m_link->setText(translated("Show changelog"));
    } else {
        m_changelog->show();
        m_link->setText(translated("Hide changelog"));
    }
    m_form->adjustSize();
}

void VeskChangelogDialog::downloadNow()
{
    // The engine pointer is copied first because closing the form deletes this dialog, and the
    // member would no longer be readable afterwards.
    VeskUpdaterEngine *engine = m_engine;
    m_form->close();
    new VeskDownloadDialog(engine);
}

VeskDownloadDialog::VeskDownloadDialog(VeskUpdaterEngine *engine)
    : m_engine(engine)
{
    m_form = openForm(this, QStringLiteral(":/res/Download.ui"));
    m_progress = child<QProgressBar>(m_form, "Updater_Download_Progress");
    QLabel *label = child<QLabel>(m_form, "Updater_Download_ProgressText");
    connect(engine, &VeskUpdaterEngine::downloadProgress, m_progress, &QProgressBar::setValue);
    connect(engine, &VeskUpdaterEngine::error, this, &VeskDownloadDialog::error);
    connect(engine, &VeskUpdaterEngine::downloadFile, label, &QLabel::setText);
    connect(engine, &VeskUpdaterEngine::downloadFinished, this, &VeskDownloadDialog::finished);
    QPushButton *cancel = child<QPushButton>(m_form, "Updater_Download_Cancel");
    // Cancel both stops the download and closes the form, which also deletes this dialog.
    connect(cancel, &QPushButton::clicked, engine, &VeskUpdaterEngine::abortDownload);
    connect(cancel, &QPushButton::clicked, m_form, &QWidget::close);
    m_form->show();
    // A zero-time single shot starts the download from the event loop, after the form is shown and
    // all signals are connected.
    QTimer::singleShot(0, engine, &VeskUpdaterEngine::beginDownload);
}

void VeskDownloadDialog::error(const QString &text)
{
    if (m_form)
        m_form->close();
    // The message box is shown after closing, using no member of the dialog.
    VeskUpdaterModals::show(QMessageBox::Critical, QCoreApplication::translate("VeskDownloadDialog", "Update"), text);
}

void VeskDownloadDialog::finished()
{
    // Copied before closing, for the same reason as in the changelog dialog.
    VeskUpdaterEngine *engine = m_engine;
    if (m_form)
        m_form->close();
    new VeskInstallDialog(engine);
}

VeskInstallDialog::VeskInstallDialog(VeskUpdaterEngine *engine)
    : m_engine(engine)
{
    m_form = openForm(this, QStringLiteral(":/res/Install.ui"));
    m_progress = child<QProgressBar>(m_form, "Updater_Install_Progress");
    connect(engine, &VeskUpdaterEngine::installProgress, m_progress, &QProgressBar::setValue);
    connect(engine, &VeskUpdaterEngine::installFile, child<QLabel>(m_form, "Updater_Install_ProgressText"),
            &QLabel::setText);
    connect(engine, &VeskUpdaterEngine::installFinished, this, &VeskInstallDialog::finished);
    m_form->show();
    // Unlike the download, the installation is started directly, once its signals are connected
    // and the form is shown.
    engine->installUpdates();
}

void VeskInstallDialog::finished()
{
    VeskUpdaterEngine *engine = m_engine;
    if (m_form)
        m_form->close();
    new VeskSummaryDialog(engine);
}

VeskSummaryDialog::VeskSummaryDialog(VeskUpdaterEngine *engine)
    : m_engine(engine)
{
    m_form = openForm(this, QStringLiteral(":/res/Summary.ui"));
    m_details = child<QPlainTextEdit>(m_form, "Updater_Summary_Details");
    m_details->setPlainText(engine->summary());
    // The form's texts are changed only on failure; a successful run keeps the ones in the form.
    if (!engine->success()) {
        child<QLabel>(m_form, "Updater_Summary_Status")->setText(translated("Installation failed"));
        child<QLabel>(m_form, "Updater_Summary_Instruction")
            ->setText(translated("Please reinstall application with package from official web page"));
    }
    connect(child<QAbstractButton>(m_form, "Updater_Summary_Restart"), &QAbstractButton::clicked, this,
            &VeskSummaryDialog::restartVesk);
    connect(child<QAbstractButton>(m_form, "Updater_Summary_ViewDetails"), &QAbstractButton::clicked, this,
            &VeskSummaryDialog::toggleDetails);
    m_form->show();
}

void VeskSummaryDialog::toggleDetails()
{
    // Details are shown or hidden without resizing the form.
    m_details->setVisible(!m_details->isVisible());
}

void VeskSummaryDialog::restartVesk()
{
    // With no known root nothing is started, and the updater just quits.
    const QString root = m_engine->root();
    if (!root.isEmpty())
        QProcess::startDetached(root + QStringLiteral("/vesk7"), QStringList());
    QCoreApplication::quit();
}
