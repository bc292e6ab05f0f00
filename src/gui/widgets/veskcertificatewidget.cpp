/*
 * Builds the dialog that asks whether to connect to a server whose certificate chain failed
 * verification. A static list of open dialogs lets a further request about a certificate already
 * shown join that dialog instead of opening another. Each request is kept as a plug-in action with
 * a VeskActionGuard; a guard reporting gone drops its action, and the dialog closes when none is
 * left. On Continue the chain captured at construction is trusted, and stored if ticked, then the
 * dialog closes and the surviving actions run in the order they were added. The details pane, one
 * page per chain certificate, starts hidden; the Show button toggles it and each toggle refits and
 * recenters the dialog.
 */
#include "veskcertificatewidget.h"

#include "veskactionguard.h"
#include "veskcertificatestore.h"
#include "veskriskybox.h"
#include "vesksettingsmanager.h"
#include "vesksocket.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHideEvent>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSplitter>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

// All texts share the "translation" context; the comment is the disambiguation passed to
// translate, so another comment makes a separate entry, as "nc" does for Continue.
QString certificateText(const char *source, const char *comment = "certificate verification")
{
    return QCoreApplication::translate("translation", source, comment);
}

// Certificate fields and server names come from outside: never read as markup.
QLabel *plainLabel(const QString &text)
{
    auto *label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    return label;
}

// A button takes "&" as the mark of its shortcut key: a name from outside doubles it to
// show as it is and to add no shortcut.
QString buttonLiteral(QString text)
{
    // Example: "A&B" becomes "A&&B", which the check box shows as "A&B" with no shortcut key.
    return text.replace(QLatin1Char('&'), QLatin1String("&&"));
}

// A field can hold several values, which are joined by a comma and a blank; no value gives an
// empty string.
QString commonName(const QStringList &values)
{
    return values.join(QStringLiteral(", "));
}

QGroupBox *nameBox(const QString &title, const QSslCertificate &certificate, bool issuer)
{
    // issuer picks which side of the certificate the six rows show, so the Subject and Issuer
    // boxes are built alike.
    const auto info = [&](QSslCertificate::SubjectInfo field) {
        return commonName(issuer ? certificate.issuerInfo(field) : certificate.subjectInfo(field));
    };
    auto *box = new QGroupBox(title);
    auto *form = new QFormLayout(box);
    form->setFormAlignment(Qt::AlignLeft | Qt::AlignTop);
    form->addRow(certificateText("Country:"), plainLabel(info(QSslCertificate::CountryName)));
    form->addRow(certificateText("State/Province:"), plainLabel(info(QSslCertificate::StateOrProvinceName)));
    form->addRow(certificateText("Locality:"), plainLabel(info(QSslCertificate::LocalityName)));
    form->addRow(certificateText("Organization:"), plainLabel(info(QSslCertificate::Organization)));
    form->addRow(certificateText("Organization Unit:"), plainLabel(info(QSslCertificate::OrganizationalUnitName)));
    form->addRow(certificateText("Common Name:"), plainLabel(info(QSslCertificate::CommonName)));
    return box;
}

} // namespace

// Holds a dialog from the end of its construction until the program hides it or it is destroyed;
// dialogShowing searches it.
QList<VeskCertificateWidget *> VeskCertificateWidget::s_openDialogs;

// Peer name and chain are copied first; the texts below and the trust decision use these copies,
// not the socket.
VeskCertificateWidget::VeskCertificateWidget(VeskSocket *socket, VeskPluginAction action, QWidget *parent)
    : QDialog(parent)
    , m_peerName(socket->peerName())
    , m_chain(socket->peerCertificateChain())
{
    // The first action goes through addWaitingAction like every later one, so it gets a guard too.
    addWaitingAction(action);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto *mainLayout = new QVBoxLayout(this);
    mainLayout->addWidget(plainLabel(certificateText("Can't verify identity of \"%1\"").arg(m_peerName)));
    QLabel *explanation = plainLabel(
        certificateText("The certficiate of the server %1 is not trusted, which means that the server's identity "
                        "cannot be automatically verified. Do you want to continue connecting?")
            .arg(m_peerName));
    explanation->setWordWrap(true);
    mainLayout->addWidget(explanation);
    mainLayout->addWidget(plainLabel(certificateText("For more information, click \"Show Certificate\".")));

    m_details = new QWidget;
    auto *detailsLayout = new QVBoxLayout(m_details);
    detailsLayout->setContentsMargins(0, 0, 0, 0);
    // The check box label goes through buttonLiteral because, unlike the plain labels, a check box
    // reads & as a shortcut mark.
    m_trustBox = new QCheckBox(
        certificateText("Always trust \"%1\" when connecting to \"%2\"")
            .arg(buttonLiteral(commonName(socket->peerCertificate().subjectInfo(QSslCertificate::CommonName))),
                 buttonLiteral(m_peerName)));
    detailsLayout->addWidget(m_trustBox);
    auto *splitter = new QSplitter(Qt::Vertical);
    // Neither the list nor the pages can be dragged down to nothing.
    splitter->setChildrenCollapsible(false);
    auto *list = new QListWidget;
    auto *pages = new QStackedWidget;
    splitter->addWidget(list);
    splitter->addWidget(pages);
    // Row i and page i are added together in chain order, so the row number selects the matching
    // page.
    connect(list, &QListWidget::currentRowChanged, pages, &QStackedWidget::setCurrentIndex);
    detailsLayout->addWidget(splitter);

    const QString iconPath = VeskSettingsManager::getInstance()->getCurrentThemeDir() + "icons/certificate.png";
    for (const QSslCertificate &certificate : qAsConst(m_chain)) {
        new QListWidgetItem(QIcon(iconPath), commonName(certificate.subjectInfo(QSslCertificate::CommonName)), list);
        auto *scroll = new QScrollArea;
        scroll->setWidgetResizable(true);
        scroll->setWidget(buildPage(certificate, iconPath));
        pages->addWidget(scroll);
    }
    // With an empty chain these select nothing and both widgets stay empty.
    list->setCurrentRow(0);
    pages->setCurrentIndex(0);
    // Hidden before it joins the layout, so the first adjustSize sizes only the question and the
    // buttons.
    m_details->hide();
    mainLayout->addWidget(m_details);

    auto *buttons = new QDialogButtonBox;
    m_showButton = buttons->addButton(certificateText("Show Certificate"), QDialogButtonBox::HelpRole);
    // Its accepted signal goes to certificateAccepted below, which closes the dialog itself.
    buttons->addButton(certificateText("Continue", "nc"), QDialogButtonBox::AcceptRole);
    QPushButton *cancel = buttons->addButton(QDialogButtonBox::Cancel);
    mainLayout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::helpRequested, this, &VeskCertificateWidget::showCertificate);
    connect(buttons, &QDialogButtonBox::accepted, this, &VeskCertificateWidget::certificateAccepted);
    // Cancel only closes: nothing is stored or trusted and no action runs.
    connect(buttons, &QDialogButtonBox::rejected, this, &QWidget::close);
    veskMakeRiskyBox(this, cancel);

    // Registered only once construction is complete, so dialogShowing never finds a half-built
    // dialog.
    s_openDialogs << this;
    fitAndCenter();
}

VeskCertificateWidget::~VeskCertificateWidget()
{
    // Needed for a dialog destroyed without being hidden; removeOne does nothing when hideEvent
    // has already removed it.
    s_openDialogs.removeOne(this);
}

QWidget *VeskCertificateWidget::buildPage(const QSslCertificate &certificate, const QString &iconPath)
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);

    auto *header = new QWidget;
    auto *grid = new QGridLayout(header);
    auto *picture = new QLabel;
    const QPixmap pixmap(iconPath);
    picture->setPixmap(pixmap);
    // A missing icon gives a null pixmap and a picture label left unsized, so the header still
    // lays out.
    if (!pixmap.isNull())
        picture->setFixedSize(pixmap.size());
    // The icon spans the three rows beside the name and the expiry line.
    grid->addWidget(picture, 0, 0, 3, 1);
    grid->addWidget(plainLabel(commonName(certificate.subjectInfo(QSslCertificate::CommonName))), 0, 1);
    grid->addWidget(plainLabel(certificateText("Expires: %1", "certificate expire date")
                                   .arg(QLocale().toString(certificate.expiryDate(), QLocale::ShortFormat))),
                    1, 1);
    layout->addWidget(header);
    layout->addWidget(nameBox(certificateText("Subject Name"), certificate, false));
    layout->addWidget(nameBox(certificateText("Issuer Name"), certificate, true));
    return page;
}

bool VeskCertificateWidget::isCertificateVisible(VeskSocket *socket)
{
    return dialogShowing(socket);
}

VeskCertificateWidget *VeskCertificateWidget::dialogShowing(VeskSocket *socket)
{
    const QList<QSslCertificate> chain = socket->peerCertificateChain();
    // One shared certificate is enough, so a new chain that reuses an intermediate or root of an
    // open dialog also matches; the first match in opening order wins.
    for (VeskCertificateWidget *dialog : qAsConst(s_openDialogs)) {
        for (const QSslCertificate &certificate : chain) {
            if (dialog->m_chain.contains(certificate))
                return dialog;
        }
    }
    return nullptr;
}

void VeskCertificateWidget::addWaitingAction(const VeskPluginAction &action)
{
    // Actions are compared for equality, so the same action asked for twice runs once.
    for (const Waiting &waiting : qAsConst(m_actions)) {
        if (waiting.action == action)
            return;
    }
    // The guard is kept with its action so that receiverGone can find the entry of the guard that
    // reports gone.
    auto *guard = new VeskActionGuard(action, nullptr, this);
    connect(guard, &VeskActionGuard::gone, this, [this, guard] { receiverGone(guard); });
    m_actions.append({action, guard});
}

void VeskCertificateWidget::receiverGone(VeskActionGuard *guard)
{
    // i-- after removeAt revisits the index the next entry has moved into.
    for (int i = 0; i < m_actions.size(); ++i) {
        if (m_actions.at(i).guard == guard)
            m_actions.removeAt(i--);
    }
    // Nobody waits for the answer any more.
    if (m_actions.isEmpty())
        close();
}

void VeskCertificateWidget::hideEvent(QHideEvent *event)
{
    // Only a hide the program causes, such as close, unregisters the dialog; a spontaneous one
    // from the window system, as when minimizing, keeps it taking requests.
    if (!event->spontaneous())
        s_openDialogs.removeOne(this);
    QDialog::hideEvent(event);
}

void VeskCertificateWidget::showCertificate()
{
    // Toggles from the pane's current visibility, so pane and button text always flip together.
    const bool show = !m_details->isVisible();
    m_details->setVisible(show);
    m_showButton->setText(show ? certificateText("Hide Certificate") : certificateText("Show Certificate"));
    // Refit after each toggle so the dialog grows or shrinks with the pane and stays centred.
    fitAndCenter();
}

void VeskCertificateWidget::certificateAccepted()
{
    // What is trusted is the chain the user was shown, even if the socket has connected
    // elsewhere since; and only for that server name.
    if (m_trustBox->isChecked())
        VeskCertificateStore::store(m_peerName, m_chain);
    VeskSocket::trustCertificates(m_peerName, m_chain);
    // Closed first: a request the actions cause gets a dialog of its own. The dialog is
    // only deleted later, but nothing of it is used after this.
    const QList<Waiting> actions = m_actions;
    close();
    for (Waiting waiting : actions) {
        // An earlier action may have stopped the plug-in of a later one.
        if (waiting.guard && waiting.guard->isAlive())
            waiting.action();
    }
}

void VeskCertificateWidget::fitAndCenter()
{
    // adjustSize comes first so that frameGeometry below has the new size.
    adjustSize();
    const QScreen *shown = screen();
    // Without a screen the position is left to the window system.
    if (!shown)
        return;
    QRect frame = frameGeometry();
    // The whole frame, decorations included, is centred: a 400×300 frame on an available area of
    // 1920×1040 at the origin gets its top-left at (760, 370).
    frame.moveCenter(shown->availableGeometry().center());
    move(frame.topLeft());
}
