#pragma once

#include "veskdataroot.h"

#include <QString>

// A data root of its own with the settings and profile managers made inside it, and a
// profile added and loaded unless the name given is empty. The managers go away with the
// fixture, so one test cannot see another's singletons.
class VeskProfileFixture
{
public:
    explicit VeskProfileFixture(const QString &profile = QStringLiteral("test"));
    ~VeskProfileFixture();

    VeskProfileFixture(const VeskProfileFixture &) = delete;
    VeskProfileFixture &operator=(const VeskProfileFixture &) = delete;

    // The data root the settings manager found: $APPDATA/VeskNet/.
    QString dataDir() const;
    VeskDataRoot &root() { return m_root; }

    // Deletes both managers and makes them again over the same data root, as a restart
    // of the program would; no profile is loaded afterwards.
    void restart();
    void deleteManagers();

private:
    VeskDataRoot m_root;
};
