#pragma once

#include <QMutex>
#include <QSet>
#include <QStringList>
#include <QTranslator>

// Notes each text the program looks up that no catalogue answers, while a test's windows run
// in Polish. Installed while it lives (a translator leaves at its end). The catalogues
// installed after it are asked first, so it hears only of the texts they lack, and of those
// they hold unfinished (the build leaves those out). Qt's own classes look theirs up in Qt's
// catalogue and are left to it. Make it before the catalogues; check missed() at the end.
class VeskCatalogueWatch : public QTranslator
{
public:
    VeskCatalogueWatch();

    bool isEmpty() const override { return false; }
    QString translate(const char *context, const char *sourceText, const char *disambiguation, int n) const override;

    // "context | text | comment" of each text missed, sorted.
    QStringList missed() const;
    // missed() one a line, for a failure's message.
    QString report() const;

private:
    mutable QMutex m_mutex;
    mutable QSet<QString> m_missed;
};

// The program's Polish catalogue for as long as it lives, watched: at its end the test
// function fails, listing each text looked up meanwhile that the catalogue lacks or holds
// unfinished.
class VeskPolishCatalogue
{
public:
    VeskPolishCatalogue();
    ~VeskPolishCatalogue();
    VeskPolishCatalogue(const VeskPolishCatalogue &) = delete;
    VeskPolishCatalogue &operator=(const VeskPolishCatalogue &) = delete;

    bool isLoaded() const { return m_loaded; }

private:
    VeskCatalogueWatch m_watch;
    QTranslator m_catalogue;
    bool m_loaded = false;
};
