/*
 * Drives VeskDesktopAssociations against a new VeskDataRoot in each test and checks what it leaves
 * on disk. On disk that means the autostart desktop entry under the config home, and the scheme
 * handler entry together with the user's mimeapps.list. The helpers read files back whole and
 * parse an entry's Exec value the way a desktop reads it, so a test can demand that an awkward
 * program path comes back as exactly one argument. The mimeapps tests compare whole files byte for
 * byte, so any reordering, reformatting or stray line fails them. The bad-scheme rows require that
 * a refused call creates neither file.
 */
#include "vesktest.h"

#include "veskconstrange.h"
#include "veskdesktopassociations.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// Gives an empty array when the file can't be opened, so a missing file compares as empty content
// instead of failing here.
QByteArray content(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void write(const QString &path, const QByteArray &bytes)
{
    // Creates the parent directories first, since a new root may have no config directory yet; a
    // failed QVERIFY records the failure but returns only from this helper, so the caller goes on.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QString configHome()
{
    // Read at each call, so every path follows whatever XDG_CONFIG_HOME holds at that moment.
    return QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME"));
}

QString mimeapps()
{
    return configHome() + QStringLiteral("/mimeapps.list");
}

// The value of a key in the "[Desktop Entry]" group.
QString entryValue(const QByteArray &entry, const QString &key)
{
    // Scans every line regardless of group and returns the rest of the first one starting with key
    // and '=': for "Exec=a b" and key Exec that is "a b"; an absent key yields a null string.
    for (const QString &line : vesk_constRange(QString::fromUtf8(entry).split(QLatin1Char('\n'))))
        if (line.startsWith(key + QLatin1Char('=')))
            return line.mid(key.size() + 1);
    return QString();
}

// The arguments of an Exec value read as the freedesktop.org desktop entry format reads them: first the
// string escapes of the file format, then the quoting rules of Exec, "%%" standing for "%".
QStringList execArguments(const QString &value)
{
    // First pass: a backslash takes the next character, turning s, n, t and r into space, newline,
    // tab and carriage return and keeping any other character as is, so two backslashes become
    // one; a lone trailing backslash is kept.
    QString unescaped;
    for (int i = 0; i < value.size(); ++i) {
        if (value.at(i) == QLatin1Char('\\') && i + 1 < value.size()) {
            const QChar next = value.at(++i);
            if (next == QLatin1Char('s'))
                unescaped += QLatin1Char(' ');
            else if (next == QLatin1Char('n'))
                unescaped += QLatin1Char('\n');
            else if (next == QLatin1Char('t'))
                unescaped += QLatin1Char('\t');
            else if (next == QLatin1Char('r'))
                unescaped += QLatin1Char('\r');
            else
                unescaped += next;
        } else {
            unescaped += value.at(i);
        }
    }
    QStringList arguments;
    QString current;
    bool quoted = false;
    bool any = false;
    // Second pass: unquoted spaces split arguments, and inside double quotes a backslash keeps the
    // next character literally; any records that a quote was opened, so "" still yields an empty
    // argument while runs of spaces yield none.
    for (int i = 0; i < unescaped.size(); ++i) {
        const QChar c = unescaped.at(i);
        if (quoted) {
            if (c == QLatin1Char('\\') && i + 1 < unescaped.size()) {
                current += unescaped.at(++i);
            } else if (c == QLatin1Char('"')) {
                quoted = false;
            } else {
                current += c;
            }
        } else if (c == QLatin1Char('"')) {
            quoted = true;
            any = true;
        } else if (c == QLatin1Char(' ')) {
            if (any || !current.isEmpty())
                arguments << current;
            current.clear();
            any = false;
        } else {
            current += c;
        }
    }
    if (any || !current.isEmpty())
        arguments << current;
    // Done last and per argument, so "%%u" ends as the literal text "%u".
    for (QString &argument : arguments)
        argument.replace(QStringLiteral("%%"), QStringLiteral("%"));
    return arguments;
}

} // namespace

// The desktop entries and the mimeapps.list that tie the program to the user's desktop:
// the autostart entry and the URL scheme handlers, each in its own data root.
class TestDesktopAssociations : public QObject
{
    Q_OBJECT

private slots:
    void autostartFollowsTheEntry();
    void schemeHandlersKeepForeignLines();
    void removingLeavesOtherProgramsDefaults_data();
    void removingLeavesOtherProgramsDefaults();
    void badSchemesWriteNothing_data();
    void badSchemesWriteNothing();
};

void TestDesktopAssociations::autostartFollowsTheEntry()
{
    VeskDataRoot root;
    const QString path = VeskDesktopAssociations::autostartPath();
    QCOMPARE(path, configHome() + QStringLiteral("/autostart/vesknet.desktop"));
    QVERIFY(!VeskDesktopAssociations::autostartEnabled());
    // Off without an entry is no error.
    QVERIFY(VeskDesktopAssociations::setAutostart(false, QStringLiteral("/opt/a b/v%7")));
    QVERIFY(!QFileInfo::exists(path));

    // The space must come back inside the one argument instead of splitting it, and the percent
    // must survive as itself.
    const QString program = QStringLiteral("/opt/a b/v%7");
    QVERIFY(VeskDesktopAssociations::setAutostart(true, program));
    QVERIFY(VeskDesktopAssociations::autostartEnabled());
    QCOMPARE(execArguments(entryValue(content(path), QStringLiteral("Exec"))), QStringList {program});

    // On again after the program moved: the entry names the new place.
    const QString moved = QStringLiteral("/srv/\"q\" $x `y` \\z/vesk7");
    QVERIFY(VeskDesktopAssociations::setAutostart(true, moved));
    QCOMPARE(execArguments(entryValue(content(path), QStringLiteral("Exec"))), QStringList {moved});

    // Turning autostart off needs no program and removes the entry file.
    QVERIFY(VeskDesktopAssociations::setAutostart(false));
    QVERIFY(!QFileInfo::exists(path));
    QVERIFY(!VeskDesktopAssociations::autostartEnabled());

    // A path no entry can carry is refused and leaves nothing behind.
    QVERIFY(!VeskDesktopAssociations::setAutostart(true, QStringLiteral("/x\ny")));
    QVERIFY(!QFileInfo::exists(path));
}

void TestDesktopAssociations::schemeHandlersKeepForeignLines()
{
    VeskDataRoot root;
    // A comment line, blank separator lines and other programs' entries in all three groups, all
    // of which must survive untouched.
    const QByteArray foreign = "# chosen by hand\n[Added Associations]\ntext/plain=editor.desktop;\n\n"
                               "[Default Applications]\ntext/html=browser.desktop\n\n[Removed Associations]\n"
                               "image/png=viewer.desktop;\n";
    write(mimeapps(), foreign);

    QVERIFY(VeskDesktopAssociations::addSchemeHandler(QStringLiteral("test"), QStringLiteral("/opt/a b/v%7")));
    QVERIFY(VeskDesktopAssociations::addSchemeHandler(QStringLiteral("mailto")));
    // New defaults are appended at the end of the Default Applications group, before its blank
    // separator, in the order added, as bare vesk.desktop with no trailing semicolon.
    QCOMPARE(content(mimeapps()),
             QByteArray("# chosen by hand\n[Added Associations]\ntext/plain=editor.desktop;\n\n"
                        "[Default Applications]\ntext/html=browser.desktop\nx-scheme-handler/test=vesk.desktop\n"
                        "x-scheme-handler/mailto=vesk.desktop\n\n[Removed Associations]\nimage/png=viewer.desktop;\n"));
    const QByteArray entry = content(VeskDesktopAssociations::schemeEntryPath());
    // The program's own scheme comes first, then the added ones in order, each closed by a
    // semicolon.
    QCOMPARE(entryValue(entry, QStringLiteral("MimeType")),
             QStringLiteral("x-scheme-handler/vesk;x-scheme-handler/test;x-scheme-handler/mailto;"));
    // The mailto call passed no program, yet Exec still holds the path given with test, followed
    // by the %u URL field code.
    QCOMPARE(execArguments(entryValue(entry, QStringLiteral("Exec"))),
             (QStringList {QStringLiteral("/opt/a b/v%7"), QStringLiteral("%u")}));

    // Twice changes nothing.
    QVERIFY(VeskDesktopAssociations::addSchemeHandler(QStringLiteral("test")));
    // Byte for byte, so a repeated add may not rewrite or reorder the entry.
    QCOMPARE(content(VeskDesktopAssociations::schemeEntryPath()), entry);

    QVERIFY(VeskDesktopAssociations::removeSchemeHandler(QStringLiteral("test")));
    QVERIFY(VeskDesktopAssociations::removeSchemeHandler(QStringLiteral("mailto")));
    // Removing both restores the user's file exactly, blank lines included.
    QCOMPARE(content(mimeapps()), foreign);
    // The program's own scheme stays listed after the added ones are gone.
    QCOMPARE(entryValue(content(VeskDesktopAssociations::schemeEntryPath()), QStringLiteral("MimeType")),
             QStringLiteral("x-scheme-handler/vesk;"));
}

void TestDesktopAssociations::removingLeavesOtherProgramsDefaults_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("after");

    // Each row is a whole mimeapps.list before and after removing the mailto handler; identical
    // columns assert that nothing was touched.
    QTest::newRow("another program's") << QByteArray("[Default Applications]\nx-scheme-handler/mailto=mail.desktop\n")
                                       << QByteArray("[Default Applications]\nx-scheme-handler/mailto=mail.desktop\n");
    // Only vesk.desktop leaves the list, and the single remaining name is written back without its
    // trailing semicolon.
    QTest::newRow("ours before another")
        << QByteArray("[Default Applications]\nx-scheme-handler/mailto=vesk.desktop;mail.desktop;\n")
        << QByteArray("[Default Applications]\nx-scheme-handler/mailto=mail.desktop\n");
    // Only the Default Applications group is edited; Added Associations keeps its vesk.desktop
    // entry.
    QTest::newRow("ours in another group only")
        << QByteArray("[Added Associations]\nx-scheme-handler/mailto=vesk.desktop;\n")
        << QByteArray("[Added Associations]\nx-scheme-handler/mailto=vesk.desktop;\n");
    // Names are matched whole, not by their ending.
    QTest::newRow("a name that only ends like ours")
        << QByteArray("[Default Applications]\nx-scheme-handler/mailto=notvesk.desktop\n")
        << QByteArray("[Default Applications]\nx-scheme-handler/mailto=notvesk.desktop\n");
}

void TestDesktopAssociations::removingLeavesOtherProgramsDefaults()
{
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);
    VeskDataRoot root;
    write(mimeapps(), before);
    // Succeeds in every row, including those with nothing of ours to remove.
    QVERIFY(VeskDesktopAssociations::removeSchemeHandler(QStringLiteral("mailto")));
    QCOMPARE(content(mimeapps()), after);
}

void TestDesktopAssociations::badSchemesWriteNothing_data()
{
    QTest::addColumn<QString>("scheme");
    // Rows cover a blank with a slash, an empty scheme, a leading digit, and line breaks that
    // would add a key or open a group in the files.
    QTest::newRow("blank and slash") << QStringLiteral("bad scheme/x");
    QTest::newRow("empty") << QString();
    QTest::newRow("leading digit") << QStringLiteral("1x");
    QTest::newRow("line break") << QStringLiteral("x\nMimeType=text/plain");
    QTest::newRow("group") << QStringLiteral("x]\n[Default Applications");
}

void TestDesktopAssociations::badSchemesWriteNothing()
{
    QFETCH(QString, scheme);
    VeskDataRoot root;
    QVERIFY(!VeskDesktopAssociations::validScheme(scheme));
    QVERIFY(!VeskDesktopAssociations::addSchemeHandler(scheme));
    // Removal is refused too, unlike removing a valid scheme that has no entry, which succeeds.
    QVERIFY(!VeskDesktopAssociations::removeSchemeHandler(scheme));
    // Neither file may exist afterwards, so the check happens before anything is created.
    QVERIFY(!QFileInfo::exists(mimeapps()));
    QVERIFY(!QFileInfo::exists(VeskDesktopAssociations::schemeEntryPath()));
    // A leading letter followed by '-', '+' and '.' passes, bounding the refused rows from the
    // other side.
    QVERIFY(VeskDesktopAssociations::validScheme(QStringLiteral("x-vesk+a.b")));
}

VESK_TEST_MAIN(TestDesktopAssociations)
#include "tst_desktopassociations.moc"
