/*
 * Prefills an edit with the first entry's tags joined by commas. On its button it parses the text
 * once with tagsFromText and rewrites each valid contact through VeskRoster::updateContact,
 * keeping its name, group, meta and extra info so that only the tags change.
 */
#include "veskchangetagswindow.h"

#include "veskbuddycontact.h"
#include "veskbuddymeta.h"
#include "veskpointerplacement_p.h"
#include "veskroster.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

VeskChangeTagsWindow::VeskChangeTagsWindow(const QList<VeskBuddy> &buddies, QWidget *parent)
    : QDialog(parent)
    , m_buddies(buddies)
{
    setWindowTitle(QCoreApplication::translate("translation", "Change tags", "nc"));
    auto *layout = new QVBoxLayout(this);
    m_tags = new QLineEdit(this);
    auto *button = new QPushButton(QCoreApplication::translate("translation", "ok", "nc"), this);

    if (!m_buddies.isEmpty()) {
        const VeskBuddyContact first(m_buddies.first());
        if (first.isValid())
            m_tags->setText(first.getTags().join(QLatin1Char(',')));
    }

    layout->addWidget(m_tags);
    layout->addWidget(button);
    connect(button, &QPushButton::clicked, this, &VeskChangeTagsWindow::clicked);
    setAttribute(Qt::WA_DeleteOnClose);
    vesk_showOnPointer(this);
}

VeskChangeTagsWindow::~VeskChangeTagsWindow() = default;

QStringList VeskChangeTagsWindow::tagsFromText(const QString &text)
{
    static const QRegularExpression blank(QStringLiteral("\\s"));
    QString joined = text;
    joined.remove(blank);
    // E.g. " a, b c,,d " gives a, bc, an empty piece, d; an empty text gives a list holding one
    // empty string.
    return joined.split(QLatin1Char(','), Qt::KeepEmptyParts);
}

void VeskChangeTagsWindow::clicked()
{
    const QStringList tags = tagsFromText(m_tags->text());
    VeskRoster *roster = VeskRoster::getInstance();
    for (const VeskBuddy &buddy : qAsConst(m_buddies)) {
        const VeskBuddyContact contact(buddy);
        // Entries that are not valid contacts are skipped without notice.
        if (!contact.isValid())
            continue;
        const VeskBuddy parent = contact.getParent();
        QString group;
        QString meta;
        // Under a meta entry, the group is the meta's group and the meta is its display; otherwise
        // the parent's display is the group and meta stays empty.
        if (parent.getType() == VeskBuddy::Meta) {
            group = VeskBuddyMeta(parent).getGroup().getDisplay();
            meta = parent.getDisplay();
        } else {
            group = parent.getDisplay();
        }
        roster->updateContact(contact, contact.getDisplay(), group, meta, contact.getExtraInfo(), tags);
    }
    done(0);
}
