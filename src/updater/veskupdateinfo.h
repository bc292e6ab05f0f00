#pragma once

#include <QByteArray>

// One installed or offered component, each field UTF-8 as the server sent it.
struct ComponentInfo
{
    QByteArray project;
    QByteArray name;
    QByteArray type;
    QByteArray version;
    QByteArray description;
    QByteArray copyrights;
    QByteArray author;
    QByteArray webpage;
    QByteArray email;
};

struct UpdateInfo : ComponentInfo
{
    QByteArray changelog;
    QByteArray link;
    bool critical = false;
    quint32 timestamp = 0;
};
