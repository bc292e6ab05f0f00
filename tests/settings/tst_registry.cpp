/*
 * Tests vesk_registryValue, which answers registry-style lookups from INI files in the generic
 * config folder. initTestCase writes NetPanel.ini there and Outside.ini one folder above it, then
 * each row asks for a key path and a value name and compares the bytes returned. The rows expect
 * both hives, spelled Software or SOFTWARE, to map to the same file, and a deeper key part to name
 * an INI group. They also expect a missing value or file, a hive alone, or a name with ".." or a
 * slash to give an empty array.
 */
#include "vesktest.h"

#include "veskregistry.h"

#include <QSettings>
#include <QStandardPaths>

class TestRegistry : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void values_data();
    void values();
};

void TestRegistry::initTestCase()
{
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    QSettings netPanel(config + QStringLiteral("/NetPanel.ini"), QSettings::IniFormat);
    netPanel.setValue(QStringLiteral("EUID"), QStringLiteral("7F3A-01"));
    netPanel.setValue(QStringLiteral("Client/Path"), QStringLiteral("C:\\Program Files\\Vesk"));
    netPanel.setValue(QStringLiteral("List"), QStringList {QStringLiteral("a"), QStringLiteral("b")});
    // Outside.ini sits where a key path containing ".." would lead; its value must never come
    // back.
    QSettings outside(config + QStringLiteral("/../Outside.ini"), QSettings::IniFormat);
    outside.setValue(QStringLiteral("EUID"), QStringLiteral("leaked"));
}

void TestRegistry::values_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("value");
    QTest::newRow("machine key") << "HKEY_LOCAL_MACHINE\\Software\\NetPanel"
                                 << "EUID" << QByteArray("7F3A-01");
    QTest::newRow("user key") << "HKEY_CURRENT_USER\\SOFTWARE\\NetPanel"
                              << "EUID" << QByteArray("7F3A-01");
    QTest::newRow("group") << "HKEY_LOCAL_MACHINE\\Software\\NetPanel\\Client"
                           << "Path" << QByteArray("C:\\Program Files\\Vesk");
    // A QStringList stored through QSettings is expected back as its items joined by commas.
    QTest::newRow("list") << "HKEY_LOCAL_MACHINE\\Software\\NetPanel"
                          << "List" << QByteArray("a,b");
    QTest::newRow("missing value") << "HKEY_LOCAL_MACHINE\\Software\\NetPanel"
                                   << "Other" << QByteArray();
    QTest::newRow("missing file") << "HKEY_LOCAL_MACHINE\\Software\\Nobody"
                                  << "EUID" << QByteArray();
    QTest::newRow("leaving the folder") << "HKEY_LOCAL_MACHINE\\Software\\..\\Outside"
                                        << "EUID" << QByteArray();
    QTest::newRow("slash in the name") << "HKEY_LOCAL_MACHINE\\Software\\../Outside"
                                       << "EUID" << QByteArray();
    QTest::newRow("hive only") << "HKEY_LOCAL_MACHINE\\Software"
                               << "EUID" << QByteArray();
}

void TestRegistry::values()
{
    QFETCH(QString, key);
    QFETCH(QString, name);
    QFETCH(QByteArray, value);
    QCOMPARE(vesk_registryValue(key, name), value);
}

VESK_TEST_MAIN(TestRegistry)
#include "tst_registry.moc"
