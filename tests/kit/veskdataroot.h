#pragma once

#include <QList>
#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

// A temporary data root for one test run. It points $APPDATA, $HOME and the XDG
// folders into a fresh temporary folder, so a test never reads or writes the user's
// own files. The folder goes away with the object and the variables get back the
// values they had before, so data roots can nest.
class VeskDataRoot
{
public:
    VeskDataRoot();
    ~VeskDataRoot();

    VeskDataRoot(const VeskDataRoot &) = delete;
    VeskDataRoot &operator=(const VeskDataRoot &) = delete;

    bool isValid() const;
    // The temporary folder that holds everything below.
    QString path() const;
    // What $APPDATA points to.
    QString appData() const;
    // A path below the temporary folder, made if it does not exist.
    QString subdir(const QString &name) const;

private:
    QTemporaryDir m_dir;
    struct SavedVariable
    {
        QByteArray name;
        QByteArray value;
        bool wasSet;
    };
    QList<SavedVariable> m_saved;
};
