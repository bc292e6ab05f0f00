/*
 * A non-modal dialog edits a room's topic as plain text and, on OK, hands the text to the
 * account's protocol before closing.
 */
#include "vesktopicchangewidget.h"

#include "veskaccountconnection.h"
#include "veskactionguard.h"
#include "veskprotocol.h"
#include "vesktextedit.h"

#include <QCoreApplication>
#include <QPushButton>
#include <QVBoxLayout>

VeskTopicChangeWidget::VeskTopicChangeWidget(VeskAccountConnection *account, const QString &roomId, QWidget *parent,
                                             const QString &topic)
    : QDialog(parent)
    , m_edit(new VeskTextEdit(this))
    , m_account(account)
    , m_roomId(roomId)
    , m_accountGuard(new VeskActionGuard(VeskPluginAction(), account, this))
{
    setWindowModality(Qt::NonModal);
    setWindowTitle(
        QCoreApplication::translate("translation", "Set new topic", "window title of 'set new topic' dialog"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto *layout = new QVBoxLayout(this);
    // Rich text is refused so pasted formatting never lingers in the edit; only the plain text is
    // sent anyway.
    m_edit->setAcceptRichText(false);
    m_edit->insertPlainText(topic);
    layout->addWidget(m_edit);
    auto *ok = new QPushButton(QCoreApplication::translate("translation", "ok", "nc"), this);
    layout->addWidget(ok);
    // Every way of closing, including done(0) in changeTopic, emits finished, so the dialog
    // deletes itself once control returns to the event loop.
    connect(this, &QDialog::finished, this, &QObject::deleteLater);
    connect(ok, &QPushButton::clicked, this, &VeskTopicChangeWidget::changeTopic);
    show();
}

VeskTopicChangeWidget::~VeskTopicChangeWidget() = default;

void VeskTopicChangeWidget::changeTopic()
{
    // The guard is asked first because m_account may point to an account already deleted; without
    // a protocol nothing is sent, and the dialog closes either way.
    if (m_accountGuard->isAlive() && m_account->getProtocol())
        m_account->getProtocol()->setConferenceTopic(m_account, m_roomId, m_edit->toPlainText());
    done(0);
}
