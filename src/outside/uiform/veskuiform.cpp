/*
 * Loads Designer forms from resources. An unreadable form or a missing widget becomes a
 * std::runtime_error that names the program.
 */
#include "veskuiform.h"

#include <QFile>
#include <QUiLoader>

#include <stdexcept>

namespace VeskUiForm {

QWidget *load(const QString &resource)
{
    QFile file(resource);
    if (!file.open(QIODevice::ReadOnly))
        return nullptr;
    QUiLoader loader;
    return loader.load(&file);
}

QWidget *open(QObject *controller, const QString &resource, const char *program)
{
    QWidget *form = load(resource);
    if (!form)
        throw std::runtime_error(std::string("the ") + program + "'s form cannot be read");
    form->setAttribute(Qt::WA_DeleteOnClose);
    // When the form is destroyed, its controller is deleted later, once control is back in the
    // event loop.
    QObject::connect(form, &QObject::destroyed, controller, &QObject::deleteLater);
    return form;
}

void lacks(const char *program, const char *name)
{
    throw std::runtime_error(std::string("the ") + program + "'s form lacks " + name);
}

} // namespace VeskUiForm
