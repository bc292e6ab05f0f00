/*
 * Creates tabs in a flow layout and remembers a current one, which it only picks when the first
 * tab arrives in an empty bar; the container changes the current tab afterwards through
 * setCurrentTab.
 */
#include "vesktabbar.h"

#include "veskflowlayout.h"
#include "vesktab.h"

VeskTabBar::VeskTabBar(QWidget *parent)
    : QFrame(parent)
    , m_layout(new VeskFlowLayout(this, 0, -1))
    , m_current(nullptr)
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
}

VeskTabBar::~VeskTabBar() = default;

VeskTab *VeskTabBar::addTab(const QString &title)
{
    return insertTab(-1, title);
}

VeskTab *VeskTabBar::insertTab(int index, const QString &title)
{
    auto *tab = new VeskTab(title, this);
    if (index == -1)
        m_layout->addWidget(tab);
    else
        m_layout->insertWidget(index, tab);
    // Later tabs start unselected, so only one tab carries the selected property.
    if (!m_current) {
        m_current = tab;
        tab->setSelected(true);
    } else {
        tab->setSelected(false);
    }
    return tab;
}

void VeskTabBar::takeTab(VeskTab *tab)
{
    m_layout->removeWidget(tab);
}
