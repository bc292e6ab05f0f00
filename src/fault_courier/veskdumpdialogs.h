#pragma once

#include <QObject>
#include <QString>

class QTextEdit;
class QWidget;

// The intro window: says what happened and what a report holds, takes the user's
// description. Deletes itself with its window.
class VeskDumpInfo : public QObject
{
    Q_OBJECT

public:
    VeskDumpInfo();

public slots:
    void sendDump();

private:
    QWidget *m_window = nullptr;
    QTextEdit *m_description = nullptr;
};

// The sending window: uploads the report once shown and then lets the user close it.
// Deletes itself with its window.
class VeskDumpSending : public QObject
{
    Q_OBJECT

public:
    explicit VeskDumpSending(const QString &comment);

signals:
    void infoChanged(const QString &text);
    void introChanged(const QString &text);
    void enabledClose(bool enabled);

public slots:
    void upload();

private:
    QString m_comment;
    QWidget *m_window = nullptr;
};

// Loads one of the uploader's forms; null when it cannot be read.
QWidget *veskLoadFaultCourierForm(const QString &resource);
