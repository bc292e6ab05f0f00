#pragma once

#include "veskspellcheckerplugin.h"

#include <QTextCodec>

#include <memory>

class Hunspell;

// Checks words against the Polish Hunspell dictionary "pl_PL.aff"/"pl_PL.dic", taken from
// the application folder, else from the system's dictionary folder. Without a readable
// dictionary it marks nothing.
class VeskHunSpellCheckerPlugin : public VeskSpellCheckerPlugin
{
public:
    // Longer words get no suggestions: the search can take seconds on the GUI thread.
    static constexpr int MaxSuggestedWordLength = 64;

    VeskHunSpellCheckerPlugin();
    ~VeskHunSpellCheckerPlugin() override;

    QString name() const override;
    QString friendlyName() const override;
    QString icon(int size) const override;
    QString author() const override;
    QString description() const override;
    int version() const override;
    QString web() const override;
    QString email() const override;
    QList<VeskService> getProvidedServices() const override;

    bool load() override;
    void unload() override;

    bool check(const QString &word) override;
    QStringList suggest(const QString &word) override;

    // The folder searched when the application folder holds no dictionary; ends with "/".
    static QString systemDictionaryDir();
    // Tests point it elsewhere; an empty folder restores the system's.
    static void setSystemDictionaryDir(const QString &folder);

private:
    std::unique_ptr<Hunspell> dictionary;
    QTextCodec *codec = nullptr;
    std::unique_ptr<QTextCodec::ConverterState> encoderState;
};
