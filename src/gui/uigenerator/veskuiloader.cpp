/*
 * Finds a Designer form by name, builds it with QUiLoader and applies the house rules before
 * handing it back. loadUI(name, dir) does the work. The two other loadUI overloads wrap it through
 * loadOrPlaceholder, so they never return null. loadUIWithParts checks its result with
 * missingParts and retries from the built-in folder if the form falls short. Built forms report
 * back to the single VeskUILoaderPrivate: splitter moves arrive through storeSplitter, and window
 * show and close events through its event filter. The instance must come from getInstance, so the
 * plug-in paths are set before the first load.
 */
#include "veskuiloader.h"
#include "veskuiloader_p.h"

#include "veskconstrange.h"
#include "veskguiutils.h"
#include "vesksettingsmanager.h"
#include "vesksettingsmanager_p.h"

#include <QEvent>
#include <QFile>
#include <QLoggingCategory>
#include <QMainWindow>
#include <QSplitter>
#include <QStackedWidget>
#include <QVBoxLayout>

Q_LOGGING_CATEGORY(lcVeskUiLoader, "vesk.gui.uiloader")

VeskUILoader *VeskUILoader::instance = nullptr;

namespace {

const char *const defaultWindowIcon = ":/windows/icons/veskico.png";

// Geometry is kept among the profile's global settings, which exist once a profile is loaded.
bool globalSettingsOpen()
{
    // The private instance is null until the settings manager exists, and globals stays null until
    // a profile is loaded. Either one missing means there is nowhere to keep geometry yet.
    const VeskSettingsManagerPrivate *settings = VeskSettingsManagerPrivate::settingsMgrPrivInstance;
    return settings && settings->globals;
}

// Lists the paths loadUI tries, in order. For name "chat", no dir and theme dir "/t/":
// /t/ui/chat.ui, then :/windows/ui/chat.ui, :/chat.ui and :/ui/chat.ui from the resources.
QStringList candidateFiles(const QString &name, const QString &dir)
{
    const QString file = name + QStringLiteral(".ui");
    QStringList candidates;
    if (!dir.isEmpty()) {
        candidates << dir + QLatin1Char('/') + file;
    } else {
        // No theme before the first profile load: a relative path would look in the working folder.
        const QString themeDir = VeskSettingsManager::getInstance()->getCurrentThemeDir();
        if (!themeDir.isEmpty())
            candidates << themeDir + QStringLiteral("ui/") + file;
    }
    // The resource paths always follow the first path, so a theme or caller folder that lacks the
    // form still falls back to the built-in one.
    candidates << QStringLiteral(":/windows/ui/") + file << QStringLiteral(":/") + file
               << QStringLiteral(":/ui/") + file;
    return candidates;
}

// Parents before their descendants, children in their order: the numbering stays the same
// each time a form is built.
void collectSplitters(const QObject *parent, QList<QSplitter *> *splitters)
{
    // Walks every QObject child depth first, not only widgets. A splitter is appended before its
    // own children are searched, so an outer splitter holding two inner ones gets 0 and the inner
    // ones get 1 and 2.
    for (QObject *child : parent->children()) {
        if (auto *splitter = qobject_cast<QSplitter *>(child))
            splitters->append(splitter);
        collectSplitters(child, splitters);
    }
}

// With a null parent, the caller must install the layout with setLayout.
QVBoxLayout *edgeToEdgeLayout(QWidget *parent)
{
    auto *layout = new QVBoxLayout(parent);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    return layout;
}

} // namespace

VeskUILoader::VeskUILoader()
    : d(new VeskUILoaderPrivate)
{ }

VeskUILoader::~VeskUILoader()
{
    // Clearing the static pointer lets a later getInstance build a fresh loader rather than hand
    // back a deleted one.
    delete d;
    if (instance == this)
        instance = nullptr;
}

VeskUILoader *VeskUILoader::getInstance()
{
    if (instance)
        return instance;
    instance = new VeskUILoader;
    // Designer plug-ins for the forms' own widget classes lie beside the program's plug-ins.
    VeskSettingsManager *settings = VeskSettingsManager::getInstance();
    // The paths are added once, when the instance is first made, so each appears once in
    // pluginPaths().
    instance->d->loader.addPluginPath(settings->getPluginsDir());
    instance->d->loader.addPluginPath(settings->getApplicationDir());
    return instance;
}

QStringList VeskUILoader::pluginPaths() const
{
    return d->loader.pluginPaths();
}

QWidget *VeskUILoader::loadUI(const QString &name, const QString &dir)
{
    QString path;
    // The first candidate that exists wins even if it later fails to open or parse; the remaining
    // candidates are not tried.
    for (const QString &candidate : vesk_constRange(candidateFiles(name, dir))) {
        if (QFile::exists(candidate)) {
            path = candidate;
            break;
        }
    }
    QFile file(path);
    // An empty path means no candidate existed. The error string is logged only when a file was
    // found but could not be opened.
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly)) {
        qCWarning(lcVeskUiLoader) << "no form" << name << (path.isEmpty() ? QString() : file.errorString());
        return nullptr;
    }
    // The form is built without a parent, so the caller owns it and must delete or reparent it.
    QWidget *form = d->loader.load(&file, nullptr);
    if (!form) {
        qCWarning(lcVeskUiLoader) << "cannot build the form" << path << d->loader.errorString();
        return nullptr;
    }

    // A form that sets its own icon in Designer keeps it.
    if (form->windowIcon().isNull())
        form->setWindowIcon(QIcon(QLatin1String(defaultWindowIcon)));

    // A single page is Designer's leftover: the window fills the stack itself. Qt's own
    // stacks inside its widgets (a tab widget's pages) are theirs to keep.
    const QList<QStackedWidget *> stacks = form->findChildren<QStackedWidget *>();
    for (QStackedWidget *stack : stacks) {
        // removeWidget takes the page out of the stack's layout without deleting it.
        if (stack->count() == 1 && !stack->objectName().startsWith(QLatin1String("qt_")))
            stack->removeWidget(stack->currentWidget());
    }

    QList<QSplitter *> splitters;
    collectSplitters(form, &splitters);
    // The index becomes part of the name, for example main_splitter_0 for the first splitter of
    // form "main". Adding or reordering splitters in the .ui file therefore maps saved states onto
    // different splitters.
    for (int i = 0; i < splitters.size(); ++i) {
        QSplitter *splitter = splitters.at(i);
        splitter->setObjectName(QStringLiteral("%1_splitter_%2").arg(name).arg(i));
        // The position is restored under the same name storeSplitter saves under, so the key stays
        // stable from run to run.
        VeskGuiUtils::loadSplitterState(splitter, splitter->objectName());
        QObject::connect(splitter, &QSplitter::splitterMoved, d, &VeskUILoaderPrivate::storeSplitter);
    }

    // The object name is the geometry key the event filter uses, and it replaces whatever name the
    // .ui file gave the top widget.
    form->setObjectName(name);
    // This is checked once, at load time. A form built before any profile is loaded never gets the
    // filter and keeps no geometry, even if it is shown later.
    if (globalSettingsOpen())
        form->installEventFilter(d);
    return form;
}

QWidget *VeskUILoader::loadOrPlaceholder(const QString &name, const QString &dir)
{
    if (QWidget *form = loadUI(name, dir))
        return form;
    // Callers use the form at once: an empty window is better than a crash.
    qCWarning(lcVeskUiLoader) << "showing an empty window in place of" << name;
    auto *placeholder = new QWidget;
    placeholder->setObjectName(name);
    return placeholder;
}

QWidget *VeskUILoader::loadUI(const QString &name, QWidget *host, const QString &dir)
{
    QWidget *form = loadOrPlaceholder(name, dir);
    // The layout is made without a parent because host->setLayout installs it.
    QVBoxLayout *layout = edgeToEdgeLayout(nullptr);
    layout->addWidget(form);
    host->setLayout(layout);
    // Turns host into a top-level window even if it was created with a parent. It is sized to the
    // form as built, or to the placeholder's default size.
    host->setWindowFlags(Qt::Window);
    host->resize(form->size());

    // The host is the window now: its geometry is kept under the form's name.
    form->removeEventFilter(d);
    host->setObjectName(name);
    if (globalSettingsOpen())
        host->installEventFilter(d);
    if (form->parentWidget() != host)
        form->setParent(host);
    return form;
}

QWidget *VeskUILoader::loadUI(const QString &name, QMainWindow *window)
{
    QWidget *form = loadOrPlaceholder(name, QString());
    window->setCentralWidget(form); // which makes the window its parent
    return form;
}

QStringList VeskUILoader::missingParts(QWidget *form, const QMetaObject &kind, const QList<Part> &parts,
                                       const FormCheck &check)
{
    // A null form, meaning nothing could be built, gives a single entry, so callers treat it like
    // any other lack.
    if (!form)
        return {QStringLiteral("the form")};
    QStringList missing;
    if (!form->metaObject()->inherits(&kind))
        missing << QStringLiteral("a top widget of the class %1").arg(QLatin1String(kind.className()));
    for (const Part &part : parts) {
        const QString name = QLatin1String(part.name);
        // findChild searches recursively by object name. A widget with the right name but the
        // wrong class counts as missing, just like an absent one.
        QWidget *found = form->findChild<QWidget *>(name);
        if (!found || !found->metaObject()->inherits(part.kind))
            missing << QStringLiteral("%1 (%2)").arg(name, QLatin1String(part.kind->className()));
    }
    // The custom check runs only when the top class and every part are present, so it may look
    // parts up and cast them without testing for null.
    if (check && missing.isEmpty()) {
        const QString wrong = check(form);
        if (!wrong.isEmpty())
            missing << wrong;
    }
    return missing;
}

QWidget *VeskUILoader::loadUIWithParts(const QString &name, const QMetaObject &kind, const QList<Part> &parts,
                                       const FormCheck &check)
{
    QWidget *form = loadUI(name);
    QStringList missing = missingParts(form, kind, parts, check);
    if (missing.isEmpty())
        return form;
    qCWarning(lcVeskUiLoader) << "the form" << name << "lacks" << missing.join(QStringLiteral(", "))
                              << "; the built-in form is used";
    // The rejected form has no parent, so it is deleted here. If nothing was built, the pointer is
    // null and the delete does nothing.
    delete form;
    // Passing the resource folder as dir skips the theme; the other resource paths still follow
    // it.
    form = loadUI(name, QStringLiteral(":/windows/ui"));
    missing = missingParts(form, kind, parts, check);
    if (missing.isEmpty())
        return form;
    qCWarning(lcVeskUiLoader) << "the built-in form" << name << "lacks" << missing.join(QStringLiteral(", "));
    delete form;
    // When both forms fail, the caller gets null and the reasons exist only in the log.
    return nullptr;
}

void VeskUILoader::insertWidget(QWidget *parent, QWidget *child)
{
    // parent is expected to have no layout yet, because a QWidget takes only one.
    QVBoxLayout *layout = edgeToEdgeLayout(parent);
    child->setParent(parent);
    layout->addWidget(child);
}

VeskUILoaderPrivate::VeskUILoaderPrivate() = default;

bool VeskUILoaderPrivate::eventFilter(QObject *watched, QEvent *event)
{
    // Only top-level widgets are handled. A filtered widget that has since become a child is
    // skipped.
    if (watched->isWidgetType()) {
        auto *widget = static_cast<QWidget *>(watched);
        if (widget->isWindow()) {
            if (event->type() == QEvent::Close)
                VeskGuiUtils::writeGeometry(widget->objectName(), widget);
            else if (event->type() == QEvent::Show)
                VeskGuiUtils::readGeometry(widget->objectName(), widget, QSize(-1, -1));
        }
    }
    // The base implementation does not consume the event, so every show and close still reaches
    // the widget.
    return QObject::eventFilter(watched, event);
}

void VeskUILoaderPrivate::storeSplitter()
{
    // sender() is the splitter whose splitterMoved fired. The cast turns a call that did not come
    // from a splitter into a no-op.
    if (auto *splitter = qobject_cast<QSplitter *>(sender()))
        VeskGuiUtils::saveSplitterState(splitter, splitter->objectName());
}
