/*
 * Shows posted notifications as VeskNotifyWidget pop-ups after checking the global tooltip
 * switches and the rule's eliminate, sticky and group settings. m_widgets holds the open pop-ups
 * in stacking order, each new one placed after the last. m_keys holds title-plus-text keys used to
 * drop repeats. notifyClosed re-places later pop-ups and frees the keys of a pop-up that asks to
 * be removed.
 */
#include "veskhintnotificationmethod.h"

#include "vesknotification.h"
#include "vesknotifywidget.h"

#include "veskconstrange.h"
#include "veskguiutils.h"
#include "vesksettingsmanager.h"

#include <QCoreApplication>

namespace {

// The label is translated in the "translation" context; the id is what isOn looks up.
VeskField checkBox(const char *label, const char *comment, const char *id, bool checked)
{
    return VeskField::checkBox(QCoreApplication::translate("translation", label, comment), QLatin1String(id), checked);
}

VeskField sticky(bool on)
{
    return checkBox("Sticky", "sticky notification, stays visible until user accepts it", "sticky", on);
}

VeskField group(bool on)
{
    return checkBox("Group", "group similar notifications into one notification", "group", on);
}

// A rule without the field counts as off; the first field with the id decides.
bool isOn(const QList<VeskField> &config, const QString &id)
{
    for (const VeskField &field : config) {
        if (field.getId() == id)
            return field.isChecked();
    }
    return false;
}

} // namespace

// Eliminate starts on for every rule. The listed events get a default rule with sticky off, and
// only email hints group.
VeskHintNotificationMethod::VeskHintNotificationMethod()
{
    addNotificationConfigField(
        checkBox("Eliminate duplicated hints", "don't show same notifications at once", "eliminate", true));
    addNotificationConfigField(sticky(false));
    addNotificationConfigField(group(false));

    setDefaultNotificationConfig(QStringLiteral("message_received_initial"), {sticky(false), group(false)});
    setDefaultNotificationConfig(QStringLiteral("message_received_background"), {sticky(false), group(false)});
    setDefaultNotificationConfig(QStringLiteral("logged_in"), {sticky(false), group(false)});
    setDefaultNotificationConfig(QStringLiteral("info_notify"), {sticky(false), group(false)});
    setDefaultNotificationConfig(QStringLiteral("error_notify"), {sticky(false), group(false)});
    setDefaultNotificationConfig(QStringLiteral("email_notify"), {sticky(false), group(true)});
}

// Open pop-ups go with the method: nothing else would free them.
VeskHintNotificationMethod::~VeskHintNotificationMethod()
{
    // Iterates a copy with the list already empty, and cuts each widget's links to this first, so
    // neither remove nor destroyed reaches back into the list during the loop.
    const QList<VeskNotifyWidget *> open = m_widgets;
    m_widgets.clear();
    for (VeskNotifyWidget *widget : open) {
        disconnect(widget, nullptr, this, nullptr);
        delete widget;
    }
}

QString VeskHintNotificationMethod::getId() const
{
    return QStringLiteral("vesk_hint_notification_method");
}

QString VeskHintNotificationMethod::getActionName() const
{
    return QCoreApplication::translate("translation", "show baloon tip", "notify action name");
}

QString VeskHintNotificationMethod::getActionIcon() const
{
    return VeskSettingsManager::getInstance()->getCurrentThemeDir() + QStringLiteral("/icons/writing.png");
}

void VeskHintNotificationMethod::setTrayGeometry(const QRect &rect)
{
    m_tray = rect;
}

void VeskHintNotificationMethod::postNotification(unsigned int, VeskNotification *notification, const QString &title,
                                                  const QString &text, const QString &icon, const QString &extra,
                                                  const QList<VeskField> &config, const VeskPluginAction &action,
                                                  const QList<VeskArg> &args)
{
    VeskSettingsManager *settings = VeskSettingsManager::getInstance();
    // Both global reads fall back to the defaults given here: hints on, and not silenced in full
    // screen.
    if (!settings->readGlobalSetting(VeskField::checkBox(QString(), QStringLiteral("tooltip_enable"), true))
             .isChecked())
        return;
    if (settings->readGlobalSetting(VeskField::checkBox(QString(), QStringLiteral("fullscreen_tooltips_off"), false))
            .isChecked()
        && VeskGuiUtils::isFullScreenMode())
        return;

    const bool isSticky = isOn(config, QStringLiteral("sticky"));
    const bool eliminate = isOn(config, QStringLiteral("eliminate"));
    const bool isGroup = isOn(config, QStringLiteral("group"));
    const QString eventId = notification ? notification->getId() : QString();

    const QString key = title + text;
    // A repeat with eliminate off is still shown; its key is already in the set and is not added
    // twice.
    if (m_keys.contains(key)) {
        if (eliminate)
            return;
    } else {
        m_keys.insert(key);
    }

    // Only the first open pop-up of the same event takes the hint. The new widget goes to
    // mergeFrom and is neither listed nor shown here.
    if (isGroup) {
        for (VeskNotifyWidget *open : qAsConst(m_widgets)) {
            if (open->eventId() != eventId)
                continue;
            const QStringList dropped = open->mergeFrom(new VeskNotifyWidget(
                eventId, key, title, text, icon, extra, action, args, isSticky, isGroup, nullptr, m_tray));
            // A dropped page's key stays in the set while another page of the same pop-up still
            // holds it.
            for (const QString &gone : dropped) {
                if (!open->hintKeys().contains(gone))
                    m_keys.remove(gone);
            }
            return;
        }
    }
    // With none open, the previous is nullptr and the pop-up goes first.
    auto *widget = new VeskNotifyWidget(eventId, key, title, text, icon, extra, action, args, isSticky, isGroup,
                                        m_widgets.isEmpty() ? nullptr : m_widgets.last(), m_tray);
    m_widgets.append(widget);
    connect(widget, &VeskNotifyWidget::remove, this, &VeskHintNotificationMethod::notifyClosed);
    // A pop-up closed or deleted by someone else must not stay listed.
    connect(widget, &QObject::destroyed, this, [this, widget] { m_widgets.removeOne(widget); });
    widget->show();
}

void VeskHintNotificationMethod::notifyClosed(QString)
{
    // A sender not listed, or not a VeskNotifyWidget, returns early.
    auto *closing = qobject_cast<VeskNotifyWidget *>(sender());
    const int index = m_widgets.indexOf(closing);
    if (index < 0)
        return;
    // Later pop-ups are re-placed before the closing one leaves the list: with three open and the
    // middle one closing, the third is placed after the first.
    for (int c = index + 1; c < m_widgets.size(); ++c)
        m_widgets.at(c)->placeWidget(c >= 2 ? m_widgets.at(c - 2) : nullptr);
    m_widgets.removeAt(index);
    // Freeing all its keys lets the same hint be shown again.
    for (const QString &key : vesk_constRange(closing->hintKeys()))
        m_keys.remove(key);
}
