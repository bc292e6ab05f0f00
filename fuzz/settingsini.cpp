// The settings store reading a damaged INI file: fields of every kind, attributes, and an
// account file.
#include "veskfuzz.h"
#include "veskfuzzfields.h"

#include "veskfield.h"
#include "veskprofilefixture.h"
#include "vesksettingsmanager.h"
#include "vesksettingsmanager_p.h"

#include <QFile>
#include <QSettings>


extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    vesk_fuzzInit();
    static VeskProfileFixture *profile = new VeskProfileFixture;
    static const QList<VeskField> fields = vesk_fuzzStoredFieldTemplates();
    static int accounts = 0;
    VeskSettingsManagerPrivate *store = VeskSettingsManagerPrivate::getInstance();

    const QString path = vesk_fuzzFile(data, size, profile->root().path());
    // As the store opens every file it reads.
    VeskSettingsManagerPrivate::checkSettingsFile(path);
    {
        QSettings file(path, QSettings::IniFormat);
        store->readWithQSettings(fields, &file);
        store->readAttribsWithQSettings(&file);
    }
    QFile::remove(path);
    QFile::remove(path + QStringLiteral(".damaged"));

    // Each input an account of its own, so no cached file is read back.
    const QString id = QStringLiteral("fuzz%1").arg(++accounts);
    const QString account = store->accountFilePath(id, QStringLiteral("proto"));
    QFile file(account);
    if (file.open(QIODevice::WriteOnly)) {
        file.write(vesk_fuzzBytes(data, size));
        file.close();
        store->readAccountGlobals(id, QStringLiteral("proto"));
        store->readAccountProtocolFields(id, QStringLiteral("proto"), fields);
    }
    QFile::remove(account);
    QFile::remove(account + QStringLiteral(".damaged"));
    return 0;
}
