/*
 * A test notification method that posts nothing and instead appends each call's counter, event id,
 * title and config to the public posts list, then runs onPost if one is set; tone() and titlesOf()
 * read that list back for assertions.
 */
#pragma once

#include "vesknotification.h"
#include "vesknotificationmethod.h"

#include <QStringList>

#include <functional>

// A notification method as a plug-in would write one: its configuration is a single line
// edit "tone", and it records every post it gets.
class RecordingMethod : public VeskNotificationMethod
{
public:
    struct Post
    {
        unsigned int counter;
        QString event;
        QString title;
        QList<VeskField> config;
    };

    // The constructor adds one line-edit config field; its id, tone, is the one tone() searches
    // for.
    explicit RecordingMethod(const QString &id = QStringLiteral("recording_method"))
        : m_id(id)
    {
        addNotificationConfigField(
            VeskField::lineEdit(QStringLiteral("Tone"), QStringLiteral("tone"), QStringLiteral("plain")));
    }

    using VeskNotificationMethod::setDefaultNotificationConfig;

    void postNotification(unsigned int counter, VeskNotification *notification, const QString &title, const QString &,
                          const QString &, const QString &, const QList<VeskField> &config, const VeskPluginAction &,
                          const QList<VeskArg> &) override
    {
        // Dereferences notification, so callers must pass a real one; the post is appended before
        // onPost runs, so the callback already sees it.
        posts.append({counter, notification->getId(), title, config});
        if (onPost)
            onPost();
    }
    QString getId() const override { return m_id; }
    QString getActionName() const override { return QStringLiteral("record"); }
    QString getActionIcon() const override { return QStringLiteral("record.png"); }

    // post must be a valid index into posts; a post whose config has no field with id tone gives
    // an empty string.
    QString tone(int post) const
    {
        for (const VeskField &field : posts.at(post).config) {
            if (field.getId() == QLatin1String("tone"))
                return field.getText();
        }
        return QString();
    }

    // Titles of the posts of one event, in order.
    QStringList titlesOf(const QString &event) const
    {
        QStringList titles;
        for (const Post &post : posts) {
            if (post.event == event)
                titles << post.title;
        }
        return titles;
    }

    QList<Post> posts;
    std::function<void()> onPost;

private:
    QString m_id;
};
