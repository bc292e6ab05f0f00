#pragma once

#include "vesk_gui_utils_export.h"

#include <QObject>
#include <QString>
#include <QUrl>

// Opens the links of the schemes it is registered for with one chosen program, given the
// link as its only argument.
class VESK_GUI_UTILS_EXPORT VeskUrlHandler : public QObject
{
    Q_OBJECT

public:
    VeskUrlHandler(QObject *parent, const QString &program);

    QString program() const { return m_program; }

public slots:
    void openProgram(const QUrl &url);

private:
    QString m_program;
};
