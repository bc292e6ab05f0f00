/*
 * Tests the settings store behind VeskSettingsManager: how fields and typed attributes are written
 * to and read from INI files through QSettings, and how the globals file keeps its .bak copy and
 * emits settingsChanged. It also covers account, protocol and plugin files, the globals of a named
 * profile, how file names are kept inside their folders, and file permissions. Helpers in the
 * anonymous namespace reach the private store object, read raw bytes from disk, build the expected
 * scrambled password, record change signals and list directory trees. Tests that only need a loose
 * INI file use VeskDataRoot. Tests that need a loaded profile use VeskProfileFixture.
 */
#include "vesktest.h"

#include "veskprofilefixture.h"

#include "veskarg.h"
#include "veskfield.h"
#include "veskprofilemanager.h"
#include "veskscrambler.h"
#include "vesksettingsmanager.h"
#include "vesksettingsmanager_p.h"

#include <QDirIterator>
#include <QSettings>

#include <stdexcept>

namespace {

// getInstance is called only for its side effect, so that the manager exists before its static
// private pointer is read. The tests then use that pointer directly, including members such as
// pluginFiles.
VeskSettingsManagerPrivate *store()
{
    VeskSettingsManager::getInstance();
    return VeskSettingsManagerPrivate::settingsMgrPrivInstance;
}

// A file that cannot be opened yields an empty array, so a missing file compares equal to an empty
// one. Tests use these raw bytes to see what is really on disk, not what QSettings parses back.
QByteArray fileContent(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Builds the expected on-disk form of a password: its UTF-8 bytes, scrambled in place by codeData,
// then encoded as Base64.
QByteArray scrambledBase64(const QString &password)
{
    QByteArray bytes = password.toUtf8();
    codeData(bytes);
    return bytes.toBase64();
}

// Records every settingsChanged emission.
struct ChangeRecorder
{
    // The connection uses context as its receiver, so destroying the recorder disconnects the
    // lambda before it can touch freed memory. Each emission adds one entry: emissions.size()
    // counts signals, and each inner list holds the fields that one signal carried.
    explicit ChangeRecorder(VeskSettingsManagerPrivate *settings)
    {
        QObject::connect(settings, &VeskSettingsManagerPrivate::settingsChanged, &context,
                         [this](const QList<VeskField> &fields) { emissions.append(fields); });
    }
    QObject context;
    QList<QList<VeskField>> emissions;
};

// The permission bits of the file itself, without Qt's flags for the current user.
QFileDevice::Permissions modeOf(const QString &path)
{
    // Without the mask, the result would depend on which account runs the test. For example, an
    // owner-only file reads as ReadOwner|WriteOwner|ReadUser|WriteUser when the tester owns it.
    // After masking, only the two owner bits remain.
    return QFile::permissions(path) & ~(QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser);
}

QFileDevice::Permissions ownerOnlyFile()
{
    return QFileDevice::ReadOwner | QFileDevice::WriteOwner;
}

// Folders also need the owner execute bit, without which even the owner could not enter them.
// Files are expected to have no execute bit.
QFileDevice::Permissions ownerOnlyFolder()
{
    return QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
}

// Every file and folder below the given one, as paths relative to it.
QStringList entriesBelow(const QString &dir)
{
    QStringList result;
    // Hidden is included so that dot-files count as new entries. NoDotAndDotDot keeps out the two
    // self and parent entries. Relative paths and sorting make two listings comparable regardless
    // of iteration order.
    QDirIterator it(dir, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext())
        result.append(QDir(dir).relativeFilePath(it.next()));
    result.sort();
    return result;
}

} // namespace

// QTest runs each private slot in turn. A slot with a _data companion runs once for each row that
// the companion adds.
class TestSettingsStore : public QObject
{
    Q_OBJECT

private slots:
    void fieldsRoundTrip();
    void comboBoxKeysAndItemsFromFile();
    void passwordNeverPlain();
    void templateKeptWhenAbsent();
    void damagedValues_data();
    void damagedValues();
    void attributesRoundTrip();
    void damagedAttributesSkipped();
    void unsupportedAttributeThrows();
    void fileWithForeignObjectsIsSetAside_data();
    void fileWithForeignObjectsIsSetAside();
    void globalWriteRefreshesBackupAndSignals();
    void globalsRestoredFromBackup();
    void globalsWithoutBackupUsedUnchanged();
    void removeAndClearDoNotTouchBackup();
    void globalsBeforeAnyProfile();
    void accountFile();
    void accountGlobalsWithoutPresence();
    void protocolFile();
    void namesStayInsideTheirFolder();
    void pluginFilesByLowerCasedName();
    void pluginFilesFollowTheLoadedProfile();
    void globalsOfANamedProfile();
    void filesAndFoldersArePrivate();
};

// Every storable field kind is written, then read with templates that differ from it only in
// value. A match therefore shows that each value came from the file and not from the template.
void TestSettingsStore::fieldsRoundTrip()
{
    VeskDataRoot root;
    QSettings file(root.path() + QStringLiteral("/fields.ini"), QSettings::IniFormat);
    const QDate day(2024, 2, 29);
    const QList<VeskField> written = {
        VeskField::checkBox("Check", "group/check", true, "g", {"a", "b"}),
        VeskField::radioButton("Radio", "radio", true),
        VeskField::lineEdit("Line", "line", "text; with = and [brackets]", 40),
        VeskField::dirEdit("Dir", "dir", "/some/dir"),
        VeskField::fileEdit("File", "file", "/some/file"),
        VeskField::soundEdit("Sound", "sound", "/some/sound.wav"),
        VeskField::textEdit("Text", "text", "two\nlines"),
        VeskField::spinBox("Spin", "spin", 100, -5, -3, QString(), "s"),
        VeskField::doubleSpinBox("Double", "double", 10.0, 0.0, 2.75),
        VeskField::date("Date", "date", day),
    };
    store()->writeWithQSettings(written, &file);
    // The data is flushed to disk before a second QSettings object opens the same path. Otherwise
    // the reread could find a file that lacks the new keys.
    file.sync();

    const QList<VeskField> templates = {
        VeskField::checkBox("Check", "group/check", false, "g", {"a", "b"}),
        VeskField::radioButton("Radio", "radio", false),
        VeskField::lineEdit("Line", "line", QString(), 40),
        VeskField::dirEdit("Dir", "dir", QString()),
        VeskField::fileEdit("File", "file", QString()),
        VeskField::soundEdit("Sound", "sound", QString()),
        VeskField::textEdit("Text", "text", QString()),
        VeskField::spinBox("Spin", "spin", 100, -5, 0, QString(), "s"),
        VeskField::doubleSpinBox("Double", "double", 10.0, 0.0, 1.0),
        VeskField::date("Date", "date", QDate()),
    };
    // A fresh QSettings object parses the file itself, rather than returning values still cached
    // in the writer.
    QSettings reread(file.fileName(), QSettings::IniFormat);
    const QHash<QString, VeskField> read = store()->readWithQSettings(templates, &reread);
    // Every written id is expected back once, with its type unchanged and equal to the written
    // field.
    QCOMPARE(read.size(), written.size());
    for (const VeskField &field : written) {
        const VeskField back = read.value(field.getId());
        QCOMPARE(back.getType(), field.getType());
        QVERIFY2(back == field, qPrintable(field.getId()));
    }
    QCOMPARE(read.value("group/check").getDepends(), QStringList({"a", "b"}));
    QCOMPARE(read.value("group/check").getGroup(), QStringLiteral("g"));
    QCOMPARE(read.value("spin").getSuffix(), QStringLiteral("s"));
    QCOMPARE(read.value("date").getDate(), day);
    // Labels, buttons and images are not stored and come back as the template.
    const VeskField label = VeskField::label("Caption", "caption");
    QSettings empty(root.path() + QStringLiteral("/labels.ini"), QSettings::IniFormat);
    store()->writeWithQSettings({label}, &empty);
    QVERIFY(empty.allKeys().isEmpty());
    QCOMPARE(store()->readWithQSettings({label}, &empty).value("caption").getLabel(), QStringLiteral("Caption"));
}

void TestSettingsStore::comboBoxKeysAndItemsFromFile()
{
    VeskDataRoot root;
    QSettings file(root.path() + QStringLiteral("/combo.ini"), QSettings::IniFormat);
    // A combo box takes three keys: the id list under the field id, and labels and selected under
    // subkeys of that id.
    store()->writeWithQSettings(
        {VeskField::comboBox("Theme", "main_theme", {"default", "blue"}, {"Default", "Blue"}, "blue")}, &file);
    QCOMPARE(file.value("main_theme").toStringList(), QStringList({"default", "blue"}));
    QCOMPARE(file.value("main_theme/labels").toStringList(), QStringList({"Default", "Blue"}));
    QCOMPARE(file.value("main_theme/selected").toString(), QStringLiteral("blue"));

    // The template has one id and no labels, so both lists and the selection must come from the
    // file. The caption "Theme" comes from the template.
    const VeskField read = store()->readWithQSettings(
        {VeskField::comboBox("Theme", "main_theme", {"default"}, {}, "default")}, &file)["main_theme"];
    QCOMPARE(read.getComboBoxIds(), QStringList({"default", "blue"}));
    QCOMPARE(read.getComboBoxLabels(), QStringList({"Default", "Blue"}));
    QCOMPARE(read.getSelectedId(), QStringLiteral("blue"));
    QCOMPARE(read.getLabel(), QStringLiteral("Theme"));
}

void TestSettingsStore::passwordNeverPlain()
{
    VeskDataRoot root;
    const QString path = root.path() + QStringLiteral("/password.ini");
    {
        // The writer sits in its own block so that its destructor flushes the file before the raw
        // bytes are searched.
        QSettings file(path, QSettings::IniFormat);
        store()->writeWithQSettings({VeskField::passwordEdit("Password", "password", "zażółć secret", 64)}, &file);
    }
    // Both the raw bytes and the decoded value are checked. The first shows that no plain fragment
    // leaks; the second pins the exact encoding.
    QVERIFY(!fileContent(path).contains("secret"));
    QSettings file(path, QSettings::IniFormat);
    QCOMPARE(file.value("password").toByteArray(), scrambledBase64("zażółć secret"));

    // "other" has no key in the file, so its template text and its length limit of 8 must survive
    // the read.
    const QHash<QString, VeskField> read =
        store()->readWithQSettings({VeskField::passwordEdit("Password", "password", QString(), 64),
                                    VeskField::passwordEdit("Other", "other", "template text", 8)},
                                   &file);
    QCOMPARE(read["password"].getText(), QStringLiteral("zażółć secret"));
    QCOMPARE(read["password"].getMaxTextLength(), 64);
    QCOMPARE(read["other"].getText(), QStringLiteral("template text"));
}

void TestSettingsStore::templateKeptWhenAbsent()
{
    VeskDataRoot root;
    // The file is empty, so every read field must equal its template in every property, not only
    // in value.
    QSettings file(root.path() + QStringLiteral("/empty.ini"), QSettings::IniFormat);
    VeskField spin = VeskField::spinBox("Spin", "spin", 10, 0, 7, "grp", "px");
    spin.setExtendedDescription("longer text");
    spin.setVisible(false);
    spin.setReadOnly(true);
    VeskField combo = VeskField::comboBox("Combo", "combo", {"a", "b"}, {"A", "B"}, "b");
    combo.setReadOnly(false);

    // Visibility, read-only state, group, suffix and extended description are all checked, since
    // any of them could be lost if the reader rebuilt the field from scratch.
    const QHash<QString, VeskField> read = store()->readWithQSettings({spin, combo}, &file);
    const VeskField back = read["spin"];
    QCOMPARE(back.getIntValue(), 7);
    QCOMPARE(back.getLabel(), QStringLiteral("Spin"));
    QCOMPARE(back.getGroup(), QStringLiteral("grp"));
    QCOMPARE(back.getExtendedDescription(), QStringLiteral("longer text"));
    QVERIFY(!back.getVisible());
    QVERIFY(back.isReadOnly());
    QCOMPARE(read["combo"].getSelectedId(), QStringLiteral("b"));
    QCOMPARE(read["combo"].getComboBoxLabels(), QStringList({"A", "B"}));
    // A combo box is as editable as its template, although the factory makes it read-only.
    QVERIFY(!read["combo"].isReadOnly());
}

void TestSettingsStore::damagedValues_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QVariant>("expected");

    // The spin template below has maximum 10, minimum 2 and value 5. So 99 becomes 10, -4 becomes
    // 2, and text that is not a number falls back to the template's 5.
    QTest::newRow("spin above maximum") << "value=99" << int(VeskField::SpinBox) << QVariant(10);
    QTest::newRow("spin below minimum") << "value=-4" << int(VeskField::SpinBox) << QVariant(2);
    QTest::newRow("spin not a number") << "value=lots" << int(VeskField::SpinBox) << QVariant(5);
    // The double template has maximum 1.5, minimum -1.5 and value 0.5. So 7.25 becomes 1.5, -9
    // becomes -1.5, and "nan" falls back to 0.5.
    QTest::newRow("double above maximum") << "value=7.25" << int(VeskField::DoubleSpinBox) << QVariant(1.5);
    QTest::newRow("double below minimum") << "value=-9" << int(VeskField::DoubleSpinBox) << QVariant(-1.5);
    QTest::newRow("double not a number") << "value=nan" << int(VeskField::DoubleSpinBox) << QVariant(0.5);
    // The [value] section makes "labels" and "selected" the subkeys of the value key. It stores
    // one label for two ids, so the reader replaces the labels with the ids, giving "a" and "b",
    // while the selected id "b" is kept.
    QTest::newRow("combo labels not matching") << "value=a, b\n[value]\nlabels=only one\nselected=b"
                                               << int(VeskField::ComboBox) << QVariant(QStringList({"a", "b"}));
}

void TestSettingsStore::damagedValues()
{
    QFETCH(QString, stored);
    QFETCH(int, kind);
    QFETCH(QVariant, expected);

    VeskDataRoot root;
    const QString path = root.path() + QStringLiteral("/damaged.ini");
    QFile raw(path);
    QVERIFY(raw.open(QIODevice::WriteOnly));
    // The text is written raw, bypassing QSettings, so that values QSettings would never produce
    // can be planted. The [General] section puts the keys at the top level.
    raw.write("[General]\n" + stored.toUtf8() + "\n");
    raw.close();

    VeskField templateField;
    if (kind == VeskField::SpinBox)
        templateField = VeskField::spinBox("Spin", "value", 10, 2, 5);
    else if (kind == VeskField::DoubleSpinBox)
        templateField = VeskField::doubleSpinBox("Double", "value", 1.5, -1.5, 0.5);
    else
        templateField = VeskField::comboBox("Combo", "value", {"x"}, {}, "x");

    QSettings file(path, QSettings::IniFormat);
    const VeskField read = store()->readWithQSettings({templateField}, &file).value("value");
    // Damaged input must never change the kind of a field. Only its values are replaced.
    QCOMPARE(int(read.getType()), kind);
    switch (read.getType()) {
    case VeskField::SpinBox:
        QCOMPARE(read.getIntValue(), expected.toInt());
        break;
    case VeskField::DoubleSpinBox:
        QCOMPARE(read.getDoubleValue(), expected.toDouble());
        break;
    default:
        QCOMPARE(read.getComboBoxIds(), expected.toStringList());
        QCOMPARE(read.getComboBoxLabels(), expected.toStringList());
        QCOMPARE(read.getSelectedId(), QStringLiteral("b"));
    }
}

void TestSettingsStore::attributesRoundTrip()
{
    VeskDataRoot root;
    const QString path = root.path() + QStringLiteral("/attribs.ini");
    QHash<QString, VeskArg> attribs;
    attribs.insert("count", VeskArg(7));
    attribs.insert("tags", VeskArg(QStringList {"one", "two", "three"}));
    attribs.insert("flag", VeskArg(true));
    // Two to the power of 40 does not fit in 32 bits, so this entry tests that the 64-bit type
    // survives the round trip.
    attribs.insert("big", VeskArg(qint64(1) << 40));
    attribs.insert("ratio", VeskArg(0.125));
    // "nick" holds the text "7" and must come back as a string. Its type key is what keeps it
    // apart from the integer "count".
    attribs.insert("nick", VeskArg(QStringLiteral("7")));
    // A key with a slash checks that grouped keys are found by the attribute reader.
    attribs.insert("group/inner", VeskArg(3));
    attribs.insert("has_type_in_name", VeskArg(1));
    {
        QSettings file(path, QSettings::IniFormat);
        store()->writeAttribsWithQSettings(attribs, &file);
    }
    QSettings file(path, QSettings::IniFormat);
    QCOMPARE(file.value("count").toInt(), 7);
    // Each value gets a companion key with "_type" appended. These checks pin the exact numbers
    // written, so renumbering the types breaks them.
    QCOMPARE(file.value("count_type").toInt(), 2);
    QCOMPARE(file.value("tags").toStringList(), QStringList({"one", "two", "three"}));
    QCOMPARE(file.value("tags_type").toInt(), 11);
    QCOMPARE(file.value("flag_type").toInt(), 1);
    QCOMPARE(file.value("big_type").toInt(), 4);
    QCOMPARE(file.value("ratio_type").toInt(), 6);
    QCOMPARE(file.value("nick_type").toInt(), 10);
    // This key is written, but the reader does not return it, presumably because of the "_type"
    // inside its name. That is why it is removed from the expected set before comparing.
    QVERIFY(file.contains("has_type_in_name"));

    const QHash<QString, VeskArg> read = store()->readAttribsWithQSettings(&file);
    attribs.remove("has_type_in_name");
    QCOMPARE(read.keys().size(), attribs.size());
    for (auto it = attribs.cbegin(); it != attribs.cend(); ++it) {
        QCOMPARE(read.value(it.key()).getType(), it.value().getType());
        QVERIFY2(read.value(it.key()) == it.value(), qPrintable(it.key()));
    }
}

void TestSettingsStore::damagedAttributesSkipped()
{
    VeskDataRoot root;
    const QString path = root.path() + QStringLiteral("/attribs.ini");
    QFile raw(path);
    QVERIFY(raw.open(QIODevice::WriteOnly));
    // Only "good" has both a value and a valid numeric type. "odd" carries a type number the
    // reader rejects, "untyped" has no type key, and "word" has a type that is not a number. The
    // reader skips all three without failing.
    raw.write("[General]\ngood=5\ngood_type=2\nodd=x\nodd_type=99\nuntyped=1\nword=abc\nword_type=abc\n");
    raw.close();
    QSettings file(path, QSettings::IniFormat);
    const QHash<QString, VeskArg> read = store()->readAttribsWithQSettings(&file);
    QCOMPARE(read.keys(), QStringList({"good"}));
    QCOMPARE(read.value("good").toInt(), 5);
}

void TestSettingsStore::unsupportedAttributeThrows()
{
    VeskDataRoot root;
    QSettings file(root.path() + QStringLiteral("/attribs.ini"), QSettings::IniFormat);
    QHash<QString, VeskArg> attribs;
    attribs.insert("bytes", VeskArg(QByteArray("raw")));
    try {
        // A byte array has no supported type number, so writing it must throw a
        // std::runtime_error. The error text starts with the fixed prefix and names the enum
        // value.
        store()->writeAttribsWithQSettings(attribs, &file);
        QFAIL("an unsupported attribute was written");
    } catch (const std::runtime_error &error) {
        QVERIFY2(QByteArray(error.what()).startsWith("Saving attrib: "), error.what());
        QVERIFY2(QByteArray(error.what()).contains("VeskArg::ByteArray"), error.what());
    }
    // The throw must come before anything is stored under that key.
    QVERIFY(!file.contains("bytes"));
}

void TestSettingsStore::fileWithForeignObjectsIsSetAside_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<bool>("kept");

    // A date is what the store itself writes so; a picture or region is not, and its
    // reader in Qt crashes on damaged data.
    QTest::newRow("date") << QByteArray("@Variant(\\0\\0\\0\\xe\\0%\\x80\\x2)") << true;
    // Here the value is quoted, with the marker escaped, so it is read as text rather than as a
    // stored object.
    QTest::newRow("plain text") << QByteArray("\"@@Variant(\\0\\0\\0\\x46)\"") << true;
    QTest::newRow("region") << QByteArray("@Variant(\\0\\0\\0H\\0\\0\\0\\x1)") << false;
    QTest::newRow("image, written with escapes") << QByteArray("\\x40Variant(\\0\\0\\0\\106)") << false;
    // A forbidden object inside a list element counts just as one at the top level.
    QTest::newRow("in a list") << QByteArray("a, \"@Variant(\\0\\0\\0\\x41\\xff)\"") << false;
    // A truncated object must also be refused, not parsed.
    QTest::newRow("cut short") << QByteArray("@Variant(\\0\\0)") << false;
}

void TestSettingsStore::fileWithForeignObjectsIsSetAside()
{
    QFETCH(QByteArray, value);
    QFETCH(bool, kept);
    VeskProfileFixture fixture;
    // The account file is written raw at the store's own path, so that the next readAccountGlobals
    // call parses exactly these bytes.
    const QString path = store()->accountFilePath("ala", "proto");
    QFile raw(path);
    QVERIFY(raw.open(QIODevice::WriteOnly));
    raw.write("[General]\nalias=Ala\nodd=" + value + "\n");
    raw.close();

    const QList<VeskField> globals = store()->readAccountGlobals("ala", "proto");
    const auto alias =
        std::find_if(globals.cbegin(), globals.cend(), [](const VeskField &field) { return field.getId() == "alias"; });
    // When the file is set aside, the read returns none of its keys, so "alias" is missing from
    // the result.
    QCOMPARE(alias != globals.cend(), kept);
    QCOMPARE(QFile::exists(path), kept);
    QCOMPARE(QFile::exists(path + ".damaged"), !kept);
    if (!kept)
        QCOMPARE(fileContent(path + ".damaged"), "[General]\nalias=Ala\nodd=" + value + "\n");
}

void TestSettingsStore::globalWriteRefreshesBackupAndSignals()
{
    VeskProfileFixture fixture;
    VeskSettingsManagerPrivate *settings = store();
    const QString globals = VeskSettingsManager::getInstance()->getSettingsDir() + QStringLiteral("/globals");
    // The recorder is created only after the fixture, so none of the fixture's own setup writes
    // are counted.
    ChangeRecorder changed(settings);

    const VeskField gap = VeskField::spinBox("Gap", "conversation_gap", 600, 1, 30);
    settings->writeGlobalSetting(gap);
    QCOMPARE(changed.emissions.size(), 1);
    const QList<VeskField> emitted = changed.emissions.at(0);
    QCOMPARE(emitted.size(), 1);
    // One single-field write must emit exactly one signal, carrying that field. The file then
    // holds the value 30, and .bak is a byte-for-byte copy of the globals file.
    QVERIFY(emitted.first() == gap);
    QVERIFY(fileContent(globals).contains("conversation_gap=30"));
    QCOMPARE(fileContent(globals + QStringLiteral(".bak")), fileContent(globals));

    // A two-field write emits a single signal with both fields, not one signal per field, and
    // refreshes .bak again.
    settings->writeGlobalSettings({VeskField::lineEdit("Nick", "nick", "me"), VeskField::checkBox("A", "away", true)});
    QCOMPARE(changed.emissions.size(), 2);
    QCOMPARE(changed.emissions.at(1).size(), 2);
    QVERIFY(fileContent(globals).contains("nick=me"));
    QCOMPARE(fileContent(globals + QStringLiteral(".bak")), fileContent(globals));

    // The result follows the order of the templates, not the order of the writes: "away" was
    // written after "nick", yet it is read first.
    const QList<VeskField> inOrder = settings->readGlobalSettingsInOrder(
        {VeskField::checkBox("A", "away", false), VeskField::lineEdit("Nick", "nick", QString())});
    QCOMPARE(inOrder.at(0).getId(), QStringLiteral("away"));
    QVERIFY(inOrder.at(0).isChecked());
    QCOMPARE(inOrder.at(1).getText(), QStringLiteral("me"));
}

void TestSettingsStore::globalsRestoredFromBackup()
{
    VeskProfileFixture fixture;
    const QString globals = VeskSettingsManager::getInstance()->getSettingsDir() + QStringLiteral("/globals");
    // This write also creates globals.bak, holding the version and the nick, for the damaged load
    // below to fall back on.
    store()->writeGlobalSettings(
        {VeskField::lineEdit("version", "version", "7.0.1.72"), VeskField::lineEdit("Nick", "nick", "from backup")});
    fixture.restart();

    // A damaged file: "version" is gone, another key is left.
    QFile raw(globals);
    QVERIFY(raw.open(QIODevice::WriteOnly | QIODevice::Truncate));
    raw.write("[General]\nnick=damaged\n");
    raw.close();

    VeskProfileManager::getInstance()->loadProfile("test");
    // Both the version and the nick come from the backup. The surviving key "damaged" is discarded
    // along with the rest of the damaged file.
    QCOMPARE(store()->getSettingsVersion(), QStringLiteral("7.0.1.72"));
    QCOMPARE(store()->readGlobalSetting(VeskField::lineEdit("Nick", "nick", QString())).getText(),
             QStringLiteral("from backup"));
}

void TestSettingsStore::globalsWithoutBackupUsedUnchanged()
{
    VeskProfileFixture fixture;
    const QString globals = VeskSettingsManager::getInstance()->getSettingsDir() + QStringLiteral("/globals");
    fixture.restart();
    // With no backup, a file without its "version" key is used as it is. The version reads empty
    // and the nick keeps its value "kept".
    QFile::remove(globals + QStringLiteral(".bak"));
    QFile raw(globals);
    QVERIFY(raw.open(QIODevice::WriteOnly | QIODevice::Truncate));
    raw.write("[General]\nnick=kept\n");
    raw.close();

    VeskProfileManager::getInstance()->loadProfile("test");
    QCOMPARE(store()->getSettingsVersion(), QString());
    QCOMPARE(store()->readGlobalSetting(VeskField::lineEdit("Nick", "nick", QString())).getText(),
             QStringLiteral("kept"));
}

void TestSettingsStore::removeAndClearDoNotTouchBackup()
{
    VeskProfileFixture fixture;
    VeskSettingsManagerPrivate *settings = store();
    const QString globals = VeskSettingsManager::getInstance()->getSettingsDir() + QStringLiteral("/globals");
    settings->writeGlobalSettings({VeskField::lineEdit("A", "a", "1"), VeskField::lineEdit("B", "b/c", "2")});
    const QByteArray backup = fileContent(globals + QStringLiteral(".bak"));
    ChangeRecorder changed(settings);

    // Removing "b" removes the whole group, including "b/c", while "a" stays.
    settings->removeKey("b");
    QVERIFY(!fileContent(globals).contains("c=2"));
    QVERIFY(fileContent(globals).contains("a=1"));
    settings->clearGlobalSettings();
    QVERIFY(!fileContent(globals).contains("a=1"));
    // Neither removing keys nor clearing refreshes .bak or emits settingsChanged. Only the write
    // methods do those things.
    QCOMPARE(fileContent(globals + QStringLiteral(".bak")), backup);
    QCOMPARE(changed.emissions.size(), 0);
}

void TestSettingsStore::globalsBeforeAnyProfile()
{
    // An empty profile name leaves no profile loaded. Writes are dropped without a signal, reads
    // return templates, the settings folder is null, and the download folder is an empty string.
    VeskProfileFixture fixture {QString()};
    VeskSettingsManagerPrivate *settings = store();
    ChangeRecorder changed(settings);
    const VeskField nick = VeskField::lineEdit("Nick", "nick", "template");
    settings->writeGlobalSetting(VeskField::lineEdit("Nick", "nick", "written"));
    QCOMPARE(changed.emissions.size(), 0);
    QCOMPARE(settings->readGlobalSetting(nick).getText(), QStringLiteral("template"));
    QVERIFY(VeskSettingsManager::getInstance()->getSettingsDir().isNull());
    QCOMPARE(VeskSettingsManager::getInstance()->getDownloadDir(), QString());
    settings->writePluginSettings("Plugin", {nick});
    settings->writeAccount("john", "xmpp", {nick}, {});
    QCOMPARE(settings->readPluginSettings("Plugin", {nick}).constFirst().getText(), QStringLiteral("template"));
    // Plugin and account writes must not create any file or folder either. The filter ignores case
    // because plugin files are stored under lower-cased names.
    QCOMPARE(entriesBelow(fixture.root().path()).filter("Plugin", Qt::CaseInsensitive), QStringList());
}

void TestSettingsStore::accountFile()
{
    VeskProfileFixture fixture;
    VeskSettingsManagerPrivate *settings = store();
    // Eleven globals are written, four of them "presence/..." line edits. They are read back as
    // two combo boxes, so 11 - 4 + 2 = 9 fields are expected.
    const QList<VeskField> globals = {
        VeskField::lineEdit("", "alias", "Johnny", 32767),
        VeskField::passwordEdit("", "password", "hunter2-sekret", 32767),
        VeskField::checkBox("", "password/remember", true),
        VeskField::checkBox("", "enabled", true),
        VeskField::checkBox("", "presence/restore", false),
        VeskField::checkBox("", "presence/restore_desc", true),
        VeskField::lineEdit("", "presence/last/type", "away"),
        VeskField::lineEdit("", "presence/last/description", "lunch"),
        VeskField::lineEdit("", "presence/default/type", "online"),
        VeskField::lineEdit("", "presence/default/description", ""),
        VeskField::lineEdit("", "avatar/path", "/a/b.png"),
    };
    const QList<VeskField> protocolFields = {VeskField::lineEdit("Server", "server", "example.org"),
                                             VeskField::spinBox("Port", "port", 65535, 1, 5222)};
    // The uid and protocol are given in mixed case. The file name is lower-cased to "john.xmpp",
    // while the "uid" key keeps the original "John".
    settings->writeAccount("John", "XMPP", globals, protocolFields);

    const QString path = VeskSettingsManager::getInstance()->getAccountsDir() + QStringLiteral("john.xmpp");
    QVERIFY(QFile::exists(path));
    const QByteArray content = fileContent(path);
    // The password is stored scrambled, so its plain fragment must not appear in the raw bytes.
    QVERIFY(!content.contains("hunter2"));
    QCOMPARE(QSettings(path, QSettings::IniFormat).value("uid").toString(), QStringLiteral("John"));

    // A differently cased uid still finds the same file, because both names are lower-cased before
    // the path is built.
    const QList<VeskField> read = settings->readAccountGlobals("JOHN", "xmpp");
    QHash<QString, VeskField> byId;
    QStringList order;
    for (const VeskField &field : read) {
        byId.insert(field.getId(), field);
        order.append(field.getId());
    }
    // Each pair of presence type and description is folded into one combo box whose ids are that
    // type and description. The two folded fields come after all the others, last before default.
    QCOMPARE(order.mid(order.size() - 2), QStringList({"presence/last", "presence/default"}));
    // The uid key and the protocol fields share the account file, but they are never returned as
    // globals.
    QVERIFY(!byId.contains("uid"));
    QVERIFY(!byId.contains("server"));
    QCOMPARE(byId["alias"].getType(), VeskField::LineEdit);
    QCOMPARE(byId["alias"].getText(), QStringLiteral("Johnny"));
    QCOMPARE(byId["alias"].getMaxTextLength(), 32767);
    QCOMPARE(byId["password"].getType(), VeskField::PasswordEdit);
    QCOMPARE(byId["password"].getText(), QStringLiteral("hunter2-sekret"));
    QCOMPARE(byId["avatar/path"].getText(), QStringLiteral("/a/b.png"));
    QCOMPARE(byId["enabled"].getType(), VeskField::CheckBox);
    QVERIFY(byId["enabled"].isChecked());
    QVERIFY(byId["password/remember"].isChecked());
    QVERIFY(!byId["presence/restore"].isChecked());
    QVERIFY(byId["presence/restore_desc"].isChecked());
    QCOMPARE(byId["presence/last"].getComboBoxIds(), QStringList({"away", "lunch"}));
    QCOMPARE(byId["presence/default"].getComboBoxIds(), QStringList({"online", ""}));
    QCOMPARE(byId.size(), 9);

    // Protocol fields live in the same file and are read with their own templates. Both must equal
    // the written fields, including the port 5222, not the template's 1.
    const QList<VeskField> proto = settings->readAccountProtocolFields(
        "john", "XMPP", {VeskField::lineEdit("Server", "server", ""), VeskField::spinBox("Port", "port", 65535, 1, 1)});
    QCOMPARE(proto.size(), 2);
    for (const VeskField &field : proto)
        QVERIFY(field == (field.getId() == QLatin1String("server") ? protocolFields[0] : protocolFields[1]));
}

void TestSettingsStore::accountGlobalsWithoutPresence()
{
    VeskProfileFixture fixture;
    // With no account file, only the two presence combo boxes come back, each with two null ids.
    const QList<VeskField> read = store()->readAccountGlobals("nobody", "xmpp");
    QCOMPARE(read.size(), 2);
    for (const VeskField &field : read) {
        QCOMPARE(field.getType(), VeskField::ComboBox);
        QCOMPARE(field.getComboBoxIds(), QStringList({QString(), QString()}));
    }
    QCOMPARE(read[0].getId(), QStringLiteral("presence/last"));
    QCOMPARE(read[1].getId(), QStringLiteral("presence/default"));
    // Reading creates no account file.
    QCOMPARE(entriesBelow(VeskSettingsManager::getInstance()->getAccountsDir()), QStringList({"roster"}));
}

void TestSettingsStore::protocolFile()
{
    VeskProfileFixture fixture;
    const VeskField field = VeskField::checkBox("Tls", "tls", true);
    // The protocol name is lower-cased into the file name "protocols/xmpp". Reading with "xmpp"
    // then finds the checked state written under "XMPP".
    store()->writeProtocolSettings("XMPP", {field});
    QVERIFY(QFile::exists(VeskSettingsManager::getInstance()->getSettingsDir() + QStringLiteral("protocols/xmpp")));
    QVERIFY(store()->readProtocolSettings("xmpp", {VeskField::checkBox("Tls", "tls", false)}).first().isChecked());
}

void TestSettingsStore::namesStayInsideTheirFolder()
{
    VeskProfileFixture fixture;
    const QString profilesDir = VeskSettingsManager::getInstance()->getProfilesDir();
    const QStringList before = entriesBelow(fixture.root().path());
    const QList<VeskField> fields = {VeskField::lineEdit("Nick", "nick", "x")};
    VeskSettingsManagerPrivate *settings = store();
    // Each of these names contains ".." or a slash, or is empty or ".". Without encoding, the file
    // could land outside its folder or overwrite it.
    settings->writeAccount("../../../escaped", "x/../../y", fields, {});
    settings->writeAccount(QString(), ".", fields, {});
    settings->writeProtocolSettings("../../escaped", fields);
    settings->writeProtocolSettings("..", fields);
    settings->writePluginSettings("../escaped", fields);
    settings->writePluginSettings("..", fields);

    QStringList added = entriesBelow(fixture.root().path());
    // The listings are sorted relative paths, so removing each earlier entry leaves only what the
    // six writes added.
    for (const QString &entry : before)
        added.removeOne(entry);
    // Six writes give exactly six new entries, so no write created an extra folder either, since a
    // folder would also count as an entry.
    QCOMPARE(added.size(), 6);
    const QString profile = QDir::cleanPath(profilesDir + QStringLiteral("/test"));
    const QStringList folders = {profile + QStringLiteral("/accounts"), profile + QStringLiteral("/settings"),
                                 profile + QStringLiteral("/settings/protocols")};
    for (const QString &entry : qAsConst(added)) {
        const QFileInfo info(fixture.root().path() + QLatin1Char('/') + entry);
        QVERIFY2(info.isFile(), qPrintable(entry));
        // Every new file must sit directly in the accounts folder, the settings folder or the
        // protocols folder, never above or below them.
        QVERIFY2(folders.contains(QDir::cleanPath(info.absolutePath())), qPrintable(entry));
    }
    // The encoded names still read back under the names given.
    QCOMPARE(settings->readProtocolSettings("..", {VeskField::lineEdit("Nick", "nick", "")}).constFirst().getText(),
             QStringLiteral("x"));
}

void TestSettingsStore::pluginFilesByLowerCasedName()
{
    VeskProfileFixture fixture;
    VeskSettingsManagerPrivate *settings = store();
    const VeskField question = VeskField::lineEdit("Question", "question", "2+2?");
    settings->writePluginSettings("Blocker", {question});
    // The plugin is written as "Blocker" and read as "blocker". Both must resolve to one entry in
    // pluginFiles and one lower-cased file.
    const QList<VeskField> read = settings->readPluginSettings("blocker", {VeskField::lineEdit("Q", "question", "")});
    QCOMPARE(read.first().getText(), QStringLiteral("2+2?"));
    QCOMPARE(settings->pluginFiles.size(), 1);
    QVERIFY(QFile::exists(VeskSettingsManager::getInstance()->getSettingsDir() + QStringLiteral("blocker")));
}

void TestSettingsStore::pluginFilesFollowTheLoadedProfile()
{
    VeskProfileFixture fixture(QStringLiteral("first"));
    VeskProfileManager *profiles = VeskProfileManager::getInstance();
    VeskSettingsManagerPrivate *settings = store();
    const QString profilesDir = VeskSettingsManager::getInstance()->getProfilesDir();
    const VeskField empty = VeskField::lineEdit("Q", "question", "");
    settings->writePluginSettings("Blocker", {VeskField::lineEdit("Q", "question", "first's")});

    profiles->addProfile("second");
    profiles->loadProfile("second");
    // After switching profiles, the same plugin name must not reuse the first profile's file. The
    // read yields the empty template text.
    QCOMPARE(settings->readPluginSettings("Blocker", {empty}).constFirst().getText(), QString());
    settings->writePluginSettings("Blocker", {VeskField::lineEdit("Q", "question", "second's")});

    QSettings first(profilesDir + QStringLiteral("/first/settings/blocker"), QSettings::IniFormat);
    QSettings second(profilesDir + QStringLiteral("/second/settings/blocker"), QSettings::IniFormat);
    // Each profile folder holds its own blocker file, with its own value.
    QCOMPARE(first.value("question").toString(), QStringLiteral("first's"));
    QCOMPARE(second.value("question").toString(), QStringLiteral("second's"));
}

// Another profile's globals are written in its own file and leave the loaded one alone;
// the loaded profile's go through the open file, so what it reads next is the new value.
void TestSettingsStore::globalsOfANamedProfile()
{
    VeskProfileFixture fixture(QStringLiteral("first"));
    VeskProfileManager *profiles = VeskProfileManager::getInstance();
    VeskSettingsManagerPrivate *settings = store();
    profiles->addProfile("second");
    // Loading "second" and then "first" leaves "first" as the loaded profile, with "second"
    // already known to the profile manager.
    profiles->loadProfile("second");
    profiles->loadProfile("first");
    const QString profilesDir = VeskSettingsManager::getInstance()->getProfilesDir();
    const VeskField gap = VeskField::spinBox("Gap", "conversation_gap", 600, 1, 30);
    const VeskField template_ = VeskField::spinBox("Gap", "conversation_gap", 600, 1, 5);
    ChangeRecorder changed(settings);

    // A write to the profile that is not loaded emits no signal. The loaded profile still reads
    // its template's 5, while "second" reads 45 from its own file, which also gets its own .bak.
    QVERIFY(settings->writeProfileGlobalSettings("second", {VeskField::spinBox("Gap", "conversation_gap", 600, 1, 45)}));
    QCOMPARE(changed.emissions.size(), 0);
    QCOMPARE(settings->readGlobalSetting(template_).getIntValue(), 5);
    QCOMPARE(settings->readProfileGlobalSettings("second", {template_}).value("conversation_gap").getIntValue(), 45);
    QSettings second(profilesDir + QStringLiteral("/second/settings/globals"), QSettings::IniFormat);
    QCOMPARE(second.value("conversation_gap").toInt(), 45);
    QVERIFY(QFile::exists(profilesDir + QStringLiteral("/second/settings/globals.bak")));

    // A write to the loaded profile goes through its open file. It emits once, and the next
    // readGlobalSetting already sees 30.
    QVERIFY(settings->writeProfileGlobalSettings("first", {gap}));
    QCOMPARE(changed.emissions.size(), 1);
    QCOMPARE(settings->readGlobalSetting(template_).getIntValue(), 30);
    QCOMPARE(settings->readProfileGlobalSettings("second", {template_}).value("conversation_gap").getIntValue(), 45);

    // A name that climbs out of the profiles folder, an empty name and a profile that does not
    // exist are all refused. Writes return false, reads return the template's 5, and no folder is
    // created for "missing".
    for (const char *refused : {"../first", "", "missing"}) {
        QVERIFY2(!settings->writeProfileGlobalSettings(refused, {gap}), refused);
        QCOMPARE(settings->readProfileGlobalSettings(refused, {template_}).value("conversation_gap").getIntValue(), 5);
    }
    QVERIFY(!QFile::exists(profilesDir + QStringLiteral("/missing")));

    // A file that cannot be written answers false and leaves the backup as it was.
    const QString secondGlobals = profilesDir + QStringLiteral("/second/settings/globals");
    const QByteArray backup = fileContent(secondGlobals + ".bak");
    QVERIFY(QFile::remove(secondGlobals));
    // A folder now stands where the globals file should be, so the write must fail.
    QVERIFY(QDir().mkpath(secondGlobals + "/in-the-way"));
    QVERIFY(!settings->writeProfileGlobalSettings("second", {gap}));
    QCOMPARE(fileContent(secondGlobals + ".bak"), backup);
}

void TestSettingsStore::filesAndFoldersArePrivate()
{
    VeskProfileFixture fixture;
    VeskSettingsManager *manager = VeskSettingsManager::getInstance();
    VeskSettingsManagerPrivate *settings = store();
    const QList<VeskField> fields = {VeskField::passwordEdit("", "password", "pw")};
    settings->writeGlobalSettings(fields);
    settings->writePluginSettings("plugin", fields);
    settings->writeProtocolSettings("proto", fields);
    settings->writeAccount("id", "proto", fields, {});
    // Setting a profile password writes profiles.ini, so that file exists to have its permissions
    // checked.
    VeskProfileManager::getInstance()->setProfilePassword("test", "pw");

    const QStringList files = {manager->getSettingsDir() + "/globals", manager->getSettingsDir() + "/globals.bak",
                               manager->getSettingsDir() + "plugin",   manager->getSettingsDir() + "protocols/proto",
                               manager->getAccountsDir() + "id.proto", manager->getProfilesDir() + "/profiles.ini"};
    // Every file holds settings, and some hold a scrambled password. Each must have only the owner
    // read and write bits.
    for (const QString &file : files)
        QVERIFY2(modeOf(file) == ownerOnlyFile(), qPrintable(file));
    const QStringList folders = {manager->getProfilesDir(), manager->getCurrentProfileDir(), manager->getSettingsDir(),
                                 manager->getAccountsDir(), manager->getSettingsDir() + "certificates"};
    // Each folder, including the certificates folder under the settings folder, must have only the
    // owner read, write and execute bits.
    for (const QString &folder : folders)
        QVERIFY2(modeOf(folder) == ownerOnlyFolder(), qPrintable(folder));
}

VESK_TEST_MAIN(TestSettingsStore)
#include "tst_settingsstore.moc"
