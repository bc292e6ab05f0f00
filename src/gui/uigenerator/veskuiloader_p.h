#pragma once

#include "vesk_uigenerator_export.h"

#include <QObject>
#include <QUiLoader>

// The form loader and the receiver of what every built form reports back: its show and
// close events (window geometry) and the moves of its splitters.
class VESK_UIGENERATOR_EXPORT VeskUILoaderPrivate : public QObject
{
    Q_OBJECT

public:
    VeskUILoaderPrivate();

    bool eventFilter(QObject *watched, QEvent *event) override;

    QUiLoader loader;

protected slots:
    void storeSplitter();

private:
    friend class VeskUILoader;
};
