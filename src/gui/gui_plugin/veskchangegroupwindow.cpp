/*
 * Offers the roster's group names in an editable combo box and preselects the first entry's group.
 * On its button it moves every given entry to the combo's current text through
 * VeskRoster::changeGroup.
 */
#include "veskchangegroupwindow.h"

#include "veskbuddyfunctions.h"
#include "veskbuddygroup.h"
#include "veskpointerplacement_p.h"
#include "veskroster.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QPushButton>
#include <QVBoxLayout>

VeskChangeGroupWindow::VeskChangeGroupWindow(const QList<VeskBuddy> &buddies, QWidget *parent)
    : QDialog(parent)
    , m_buddies(buddies)
{
    setWindowTitle(QCoreApplication::translate("translation", "Change group", "nc"));
    auto *layout = new QVBoxLayout(this);
    m_groups = new QComboBox(this);
    auto *button = new QPushButton(QCoreApplication::translate("translation", "ok", "nc"), this);

    m_groups->addItems(VeskRoster::getInstance()->getGroupsNames());
    m_groups->setEditable(true);
    if (!m_buddies.isEmpty()) {
        // Only an exact match preselects; otherwise the combo keeps its first name, or none when
        // the roster has no groups.
        const int index = m_groups->findText(buddyGroup(m_buddies.first()).getDisplay(), Qt::MatchExactly);
        if (index >= 0)
            m_groups->setCurrentIndex(index);
    }

    layout->addWidget(m_groups);
    layout->addWidget(button);
    connect(button, &QPushButton::clicked, this, &VeskChangeGroupWindow::clicked);
    setAttribute(Qt::WA_DeleteOnClose);
    vesk_showOnPointer(this);
}

VeskChangeGroupWindow::~VeskChangeGroupWindow() = default;

void VeskChangeGroupWindow::clicked()
{
    // Typed text counts as well as a picked name, and it is passed on unchanged, even when empty.
    const QString name = m_groups->currentText();
    VeskRoster *roster = VeskRoster::getInstance();
    for (const VeskBuddy &buddy : qAsConst(m_buddies))
        roster->changeGroup(buddy, name);
    // Because WA_DeleteOnClose is set, done() also deletes the dialog.
    done(0);
}
