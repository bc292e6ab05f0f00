#pragma once

#include "vesk_uigenerator_export.h"

#include <QString>

class QMainWindow;
class QWidget;
class VeskUILoaderPrivate;

// Builds windows from Qt Designer forms chosen by name: the current main theme's "ui/"
// folder first, then the forms compiled into the program. Every form gets the house rules:
// a default window icon, single-page stacked widgets emptied, splitters named
// "<form>_splitter_<n>" whose positions are kept, and its geometry kept under its name
// once a profile is loaded.
class VESK_UIGENERATOR_EXPORT VeskUILoader
{
public:
    static VeskUILoader *getInstance();
    ~VeskUILoader();

    VeskUILoader(const VeskUILoader &) = delete;
    VeskUILoader &operator=(const VeskUILoader &) = delete;

    // The form without a parent, or null when no form of that name could be built. A
    // non-empty `dir` is looked in instead of the theme.
    QWidget *loadUI(const QString &name, const QString &dir = QString());
    // The form inside `host`, which becomes a window named `name` sized to it. A form that
    // cannot be built gives an empty placeholder, never null.
    QWidget *loadUI(const QString &name, QWidget *host, const QString &dir);
    // The form as `window`'s central widget; an empty placeholder when it cannot be built.
    QWidget *loadUI(const QString &name, QMainWindow *window);

    // Lays `child` out alone inside `parent`, edge to edge.
    static void insertWidget(QWidget *parent, QWidget *child);

    static VeskUILoader *instance;

protected:
    VeskUILoader();

private:
    QWidget *loadOrPlaceholder(const QString &name, const QString &dir);

    VeskUILoaderPrivate *const d;
};
