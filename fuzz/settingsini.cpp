// The settings store reading a damaged INI file: fields of every kind, attributes, and an
// account file.
#include "veskfuzz.h"

#include "veskfield.h"
#include "veskprofilefixture.h"
#include "vesksettingsmanager.h"
#include "vesksettingsmanager_p.h"

#include <QDate>
#include <QFile>
#include <QSettings>

namespace {
QList<VeskField> templates()
{
    return {VeskField::comboBox("C", "combo", {"a", "b", "c"}, {"A", "B", "C"}, "a"),
            VeskField::checkBox("K", "check", false),
            VeskField::radioButton("R", "radio", true),
            VeskField::lineEdit("L", "line", "", 10),
            VeskField::dirEdit("D", "dir", "/"),
            VeskField::fileEdit("F", "file", "/"),
            VeskField::soundEdit("S", "sound", "/"),
            VeskField::passwordEdit("P", "password", "", 20),
            VeskField::textEdit("T", "text", ""),
            VeskField::spinBox("N", "spin", 100, 0, 1),
            VeskField::doubleSpinBox("X", "double", 10.0, 0.0, 1.0),
            VeskField::date("Day", "date", QDate(2000, 1, 1))};
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    vesk_fuzzInit();
    static VeskProfileFixture *profile = new VeskProfileFixture;
    static const QList<VeskField> fields = templates();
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
