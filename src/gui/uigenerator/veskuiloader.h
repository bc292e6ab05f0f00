#pragma once

#include "vesk_uigenerator_export.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class QMainWindow;
struct QMetaObject;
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

    // A widget a window looks up in its form: its object name and the class it must be or
    // derive from.
    struct Part
    {
        const char *name;
        const QMetaObject *kind;
    };
    // What a window needs of its form beyond its parts: a text naming what is wrong, empty
    // when nothing is.
    using FormCheck = std::function<QString(QWidget *form)>;
    // The form of that name (theme first, as loadUI) when its top widget is a `kind` holding
    // every part; otherwise the lack is logged and the built-in form is taken, under the same
    // rule. Null when neither will do, so a caller never meets a missing part.
    QWidget *loadUIWithParts(const QString &name, const QMetaObject &kind, const QList<Part> &parts,
                             const FormCheck &check = FormCheck());
    // What the form lacks of those, one text per lack; empty when it has everything.
    static QStringList missingParts(QWidget *form, const QMetaObject &kind, const QList<Part> &parts,
                                    const FormCheck &check = FormCheck());

    // Where the form loader looks for Designer plug-ins.
    QStringList pluginPaths() const;

    // Lays `child` out alone inside `parent`, edge to edge.
    static void insertWidget(QWidget *parent, QWidget *child);

    static VeskUILoader *instance;

protected:
    VeskUILoader();

private:
    QWidget *loadOrPlaceholder(const QString &name, const QString &dir);

    VeskUILoaderPrivate *const d;
};
