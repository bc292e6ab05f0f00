/*
 * Builds the quick-search bar and drives its open and close animation: a QTimeLine runs frames
 * between 0 and the natural height, and each frame sets the widget's fixed height through
 * updateSize. Showing makes the widget visible first and runs the timeline forward. Hiding runs it
 * backward, and only finishAnimation then really hides the widget, drops focus and empties the
 * text. The line edit's text changes and Enter are passed on as textChanged and activated, and
 * every real hide emits hided.
 */
#include "veskmainsearchwidget.h"

#include "vesktimescale.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QTimeLine>
#include <QToolButton>

namespace {
// Milliseconds before VeskTimeScale scaling; this replaces the duration given to the timeline's
// constructor.
const int animationDuration = 300;
}

VeskMainSearchWidget::VeskMainSearchWidget(QWidget *parent)
    : QWidget(parent)
    , m_lineEdit(new QLineEdit(this))
    , m_clearButton(new QToolButton(this))
    , m_animation(new QTimeLine(500, this))
    , m_layout(new QHBoxLayout(this))
{
    // Only the vertical policy changes, so both children fill whatever height the animation gives
    // the widget while keeping their horizontal policy.
    m_lineEdit->setSizePolicy(m_lineEdit->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
    m_clearButton->setSizePolicy(m_clearButton->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
    m_layout->addWidget(m_lineEdit);
    m_layout->addWidget(m_clearButton);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    // Read once, after both children and the zero margins are in place, so the frame range ends at
    // the layout's full height.
    m_naturalHeight = sizeHint().height();
    setFixedHeight(m_naturalHeight);
    m_animation->setDuration(VeskTimeScale::interval(animationDuration));
    m_animation->setFrameRange(0, m_naturalHeight);

    // Focus given to the widget or to its clear button lands in the line edit.
    setFocusProxy(m_lineEdit);
    m_clearButton->setFocusProxy(m_lineEdit);

    // The clear button empties the text and then, through clear(), starts the closing animation.
    connect(m_clearButton, &QToolButton::clicked, m_lineEdit, &QLineEdit::clear);
    connect(m_clearButton, &QToolButton::clicked, this, &VeskMainSearchWidget::clear);
    connect(m_lineEdit, &QLineEdit::textChanged, this, &VeskMainSearchWidget::textChanged);
    connect(m_lineEdit, &QLineEdit::returnPressed, this, &VeskMainSearchWidget::textAccepted);
    connect(m_animation, &QTimeLine::frameChanged, this, &VeskMainSearchWidget::updateSize);
    connect(m_animation, &QTimeLine::finished, this, &VeskMainSearchWidget::finishAnimation);
}

VeskMainSearchWidget::~VeskMainSearchWidget() = default;

QString VeskMainSearchWidget::text() const
{
    return m_lineEdit->text();
}

void VeskMainSearchWidget::setText(const QString &text)
{
    m_lineEdit->setText(text);
}

bool VeskMainSearchWidget::clearButtonIsVisible() const
{
    // Asked relative to this widget, so the answer holds even while the search widget itself is
    // hidden or collapsed.
    return m_clearButton->isVisibleTo(this);
}

void VeskMainSearchWidget::setClearButtonVisible(bool visible)
{
    m_clearButton->setEnabled(visible);
    m_clearButton->setVisible(visible);
}

// A request that matches the current visibility while a run is going is dropped. Otherwise any run
// stops, and the timeline is set to the start that fits its direction: 0 for opening, the full
// duration for closing. A close therefore plays from the natural height down to 0.
void VeskMainSearchWidget::setVisible(bool visible)
{
    if (visible == isVisible() && m_animation->state() == QTimeLine::Running)
        return;
    m_animation->stop();
    if (visible) {
        // Opening needs the widget visible before frames grow its height; closing leaves it
        // visible until finishAnimation.
        QWidget::setVisible(true);
        m_animation->setDirection(QTimeLine::Forward);
    } else {
        m_animation->setDirection(QTimeLine::Backward);
    }
    // QTimeLine::start begins at the current time, which a backward run leaves at 0.
    m_animation->setCurrentTime(visible ? 0 : m_animation->duration());
    m_animation->start();
}

void VeskMainSearchWidget::hideImmediately()
{
    // Height 0 so a later animated show starts collapsed; no timeline runs here.
    setFixedHeight(0);
    QWidget::setVisible(false);
}

void VeskMainSearchWidget::clear()
{
    m_lineEdit->clear();
    hide();
}

void VeskMainSearchWidget::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // Emitted on every real hide, whether from hideImmediately, from the end of a closing run or
    // from a parent hiding.
    emit hided();
}

void VeskMainSearchWidget::updateSize(int height)
{
    setFixedHeight(height);
}

void VeskMainSearchWidget::finishAnimation()
{
    // Only a closing run really hides the widget; an opening run just ends at the natural height.
    if (m_animation->direction() == QTimeLine::Backward) {
        clearFocus();
        QWidget::setVisible(false);
        m_lineEdit->clear();
    }
    m_animation->stop();
}

void VeskMainSearchWidget::textAccepted()
{
    emit activated(text());
}
