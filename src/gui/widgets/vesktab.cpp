/*
 * Builds a tab header: icon, title and a flat close button in a row with no margins or spacing.
 * The selected, blink and writing flags have no effect here but a repolish of the tab and its
 * direct children, so style rules keyed on them can restyle it. The displayed icon can be swapped
 * for a while; restoreIcon brings back the last one set with remember.
 */
#include "vesktab.h"

#include "veskconstrange.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>

VeskTab::VeskTab(const QString &title, QWidget *parent)
    : QFrame(parent)
    , m_selected(false)
    , m_blink(false)
    , m_writing(false)
    , m_layout(new QHBoxLayout(this))
    , m_title(new QLabel(title, this))
    , m_iconLabel(new QLabel(this))
    , m_closeButton(new QPushButton(this))
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);

    m_title->setTextFormat(Qt::PlainText);
    m_title->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_title->setAlignment(Qt::AlignCenter);

    // The object name lets style sheets address the close button.
    m_closeButton->setObjectName(QStringLiteral("VeskTab_CloseButton"));
    m_closeButton->setFlat(true);
    // Clicking it does not take the keyboard focus.
    m_closeButton->setFocusPolicy(Qt::NoFocus);
    connect(m_closeButton, &QPushButton::clicked, this, &VeskTab::closeTab);

    m_layout->addWidget(m_iconLabel);
    m_layout->addWidget(m_title);
    m_layout->addWidget(m_closeButton);
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Maximum);
}

VeskTab::~VeskTab() = default;

void VeskTab::setSelected(bool selected)
{
    // An unchanged value skips the repolish; setWriting repolishes every time.
    if (m_selected == selected)
        return;
    m_selected = selected;
    repolish();
}

void VeskTab::setBlink(bool blink)
{
    if (m_blink == blink)
        return;
    m_blink = blink;
    repolish();
}

void VeskTab::setWriting(bool writing)
{
    m_writing = writing;
    repolish();
}

QString VeskTab::text() const
{
    return m_title->text();
}

void VeskTab::setText(const QString &text)
{
    if (m_title->text() != text)
        m_title->setText(text);
}

void VeskTab::setTitleToolTip(const QString &text)
{
    // Escaped and wrapped in a paragraph, the title becomes rich text, so any markup in it shows
    // as typed.
    m_title->setToolTip(QLatin1String("<p>") + text.toHtmlEscaped() + QLatin1String("</p>"));
}

QString VeskTab::titleToolTip() const
{
    return m_title->toolTip();
}

void VeskTab::setDisplayedIcon(const QIcon &icon, bool remember)
{
    m_displayedIcon = icon;
    // Always drawn at 24 by 24, in normal mode and off state.
    m_iconLabel->setPixmap(icon.pixmap(QSize(24, 24), QIcon::Normal, QIcon::Off));
    if (remember)
        m_ownIcon = icon;
}

void VeskTab::restoreIcon()
{
    setDisplayedIcon(m_ownIcon, false);
}

void VeskTab::repolish()
{
    // Style-sheet rules that test the properties apply only after a new polish; the title
    // and button too, which take the tab's font only when they are polished.
    style()->unpolish(this);
    style()->polish(this);
    for (QWidget *child : vesk_constRange(findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))) {
        style()->unpolish(child);
        style()->polish(child);
    }
    update();
}
