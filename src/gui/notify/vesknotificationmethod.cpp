/*
 * Keeps a method's configuration fields in the order they were added, and its default
 * configurations keyed by event id. The registration hooks do nothing here.
 */
#include "vesknotificationmethod.h"

VeskNotificationMethod::VeskNotificationMethod() = default;
VeskNotificationMethod::VeskNotificationMethod(const VeskNotificationMethod &other) = default;
VeskNotificationMethod &VeskNotificationMethod::operator=(const VeskNotificationMethod &other) = default;
VeskNotificationMethod::~VeskNotificationMethod() = default;

QList<VeskField> VeskNotificationMethod::getNotificationsConfigFields() const
{
    return configFields;
}

QList<VeskField> VeskNotificationMethod::getDefaultNotificationConfig(const QString &eventId) const
{
    const auto it = defaultConfigs.constFind(eventId);
    if (it == defaultConfigs.constEnd())
        return {VeskField()};
    return it.value();
}

// No-op by default; subclasses override it.
void VeskNotificationMethod::registerNotification(VeskNotification *) { }

void VeskNotificationMethod::registerNotifications(const QList<VeskNotification *> &) { }

void VeskNotificationMethod::addNotificationConfigField(const VeskField &field)
{
    configFields.append(field);
}

void VeskNotificationMethod::setDefaultNotificationConfig(const QString &eventId, const QList<VeskField> &config)
{
    // A second call for the same event replaces the earlier list.
    defaultConfigs.insert(eventId, config);
}
