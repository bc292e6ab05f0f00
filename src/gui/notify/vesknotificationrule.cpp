/*
 * Binds one event to one delivery method with a configuration made of the method's config fields.
 * setMethod rebuilds that configuration from the method's fields in their order, and setConfig
 * then overwrites the values of ids already present. getConfig returns the fields in the method's
 * order, and calling the rule hands that configuration to the method with the post's data.
 */
#include "vesknotificationrule.h"

#include "vesknotificationmethod.h"

VeskNotificationRule::VeskNotificationRule(VeskNotification *notification, VeskNotificationMethod *method,
                                           const QList<VeskField> &config)
    : notification(notification)
{
    // The method has to come first: setConfig only replaces ids that setMethod put in, so in the
    // other order every given field would be dropped.
    setMethod(method);
    setConfig(config);
}

void VeskNotificationRule::setMethod(VeskNotificationMethod *newMethod)
{
    // Anything from an earlier method is dropped, so a config never mixes two methods' fields.
    config.clear();
    order.clear();
    method = newMethod;
    if (!method)
        return;
    const QList<VeskField> fields = method->getNotificationsConfigFields();
    for (const VeskField &field : fields) {
        if (!config.contains(field.getId())) {
            config.insert(field.getId(), field);
            order.append(field.getId());
        }
    }
}

void VeskNotificationRule::setConfig(const QList<VeskField> &fields)
{
    for (const VeskField &field : fields) {
        const auto it = config.find(field.getId());
        if (it != config.end())
            it.value() = field;
    }
}

QList<VeskField> VeskNotificationRule::getConfig() const
{
    QList<VeskField> fields;
    fields.reserve(order.size());
    for (const QString &id : order)
        fields.append(config.value(id));
    return fields;
}

QString VeskNotificationRule::getActionName() const
{
    return method ? method->getActionName() : QString();
}

QString VeskNotificationRule::getActionIcon() const
{
    return method ? method->getActionIcon() : QString();
}

void VeskNotificationRule::operator()(unsigned int counter, const QString &title, const QString &text,
                                      const QString &icon, const QString &extra, const VeskPluginAction &action,
                                      const QList<VeskArg> &args)
{
    // A rule without a method does nothing when called.
    if (method)
        method->postNotification(counter, notification, title, text, icon, extra, getConfig(), action, args);
}
