#pragma once

#include <QObject>
#include <QPointer>

class QLabel;
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QWidget>
class VeskUpdaterEngine;

// The updater's four windows, one after another: changelog, download, install, summary.
// Each controller loads its form from the updater's resources, shows it and deletes itself
// when the form goes; each window opens the next one and closes itself.

class VeskChangelogDialog : public QObject
{
    Q_OBJECT

public:
    explicit VeskChangelogDialog(VeskUpdaterEngine *engine);
    QWidget *form() const { return m_form; }

private slots:
    void toggleChangelog();
    void downloadNow();

private:
    VeskUpdaterEngine *m_engine;
    QPointer<QPlainTextEdit> m_changelog;
    QPointer<QPushButton> m_link;
    QPointer<QWidget> m_form;
};

class VeskDownloadDialog : public QObject
{
    Q_OBJECT

public:
    explicit VeskDownloadDialog(VeskUpdaterEngine *engine);
    QWidget *form() const { return m_form; }

private slots:
    void error(const QString &text);
    void finished();

private:
    VeskUpdaterEngine *m_engine;
    QPointer<QProgressBar> m_progress;
    QPointer<QWidget> m_form;
};

class VeskInstallDialog : public QObject
{
    Q_OBJECT

public:
    explicit VeskInstallDialog(VeskUpdaterEngine *engine);

private slots:
    void finished();

private:
    VeskUpdaterEngine *m_engine;
    QPointer<QWidget> m_form;
    QPointer<QProgressBar> m_progress;
};

class VeskSummaryDialog : public QObject
{
    Q_OBJECT

public:
    explicit VeskSummaryDialog(VeskUpdaterEngine *engine);
    QWidget *form() const { return m_form; }

private slots:
    void restartVesk();
    void toggleDetails();

private:
    VeskUpdaterEngine *m_engine;
    QPointer<QWidget> m_form;
    QPointer<QPlainTextEdit> m_details;
};

// Loads one of the updater's forms (":/res/<name>.ui"); null when it cannot be read.
QWidget *veskLoadUpdaterForm(const QString &resource);
