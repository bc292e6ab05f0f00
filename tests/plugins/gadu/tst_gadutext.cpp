/*
 * Checks the Gadu text helpers: escaping plain text into HTML, reducing HTML back to plain text,
 * the Windows-1250 round trip and the graphic status heading. Each escape row is also sent back
 * through the reducer, which must return the original text.
 */
#include "veskgadutext.h"
#include "vesktest.h"

class TestGaduText : public QObject
{
    Q_OBJECT

private slots:
    void escape_data();
    void escape();
    void incoming_data();
    void incoming();
    void windows1250();
    void graphicHeading();
};

void TestGaduText::escape_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("html");
    // An ampersand is escaped first, so text that looks like an entity is shown as typed.
    QTest::newRow("entity text stays visible") << "&lt;"
                                               << "&amp;lt;";
    QTest::newRow("brackets and apostrophe") << "<a href='x'>"
                                             << "&lt;a href=&apos;x&apos;&gt;";
    // Double quotes and newlines pass through unescaped.
    QTest::newRow("double quote and line break kept") << "say \"hi\"\nnow"
                                                      << "say \"hi\"\nnow";
}

void TestGaduText::escape()
{
    QFETCH(QString, text);
    QFETCH(QString, html);
    QCOMPARE(veskGaduEscapeHtml(text), html);
    // What we send comes back as the same text.
    QCOMPARE(veskGaduPlainFromHtml(veskGaduEscapeHtml(text)), text);
}

void TestGaduText::incoming_data()
{
    QTest::addColumn<QString>("html");
    QTest::addColumn<QString>("text");
    QTest::newRow("bold") << "<b>hi</b>"
                          << "hi";
    QTest::newRow("decoded brackets are not tags") << "&lt;b&gt;"
                                                   << "<b>";
    QTest::newRow("line break") << "a<br>b"
                                << "a\nb";
    // Only lowercase <br> becomes a line break; <BR> and <br/> are dropped like any other tag.
    QTest::newRow("upper-case BR is only a tag") << "a<BR>b"
                                                 << "ab";
    QTest::newRow("self-closing br is only a tag") << "a<br/>b"
                                                   << "ab";
    // A tag ends at the first '>', so a later '>' stays as text.
    QTest::newRow("tags are shortest runs") << "<span style=\"x\">a</span> > b"
                                            << "a > b";
    QTest::newRow("tag across lines") << "a<span\nx>b"
                                      << "ab";
    // Entities are decoded in a single pass, so "&amp;lt;" yields "&lt;" and not "<".
    QTest::newRow("entities in order") << "&amp;lt; &quot;&apos;"
                                       << "&lt; \"'";
    // Entities outside the handled set are left as written.
    QTest::newRow("other entities stay") << "a&nbsp;b"
                                         << "a&nbsp;b";
    QTest::newRow("picture only") << "<img name=\"0011223344556677\">"
                                  << "";
    // A '<' with no closing '>' is kept as text.
    QTest::newRow("unclosed tag stays") << "a<b"
                                        << "a<b";
}

void TestGaduText::incoming()
{
    QFETCH(QString, html);
    QFETCH(QString, text);
    QCOMPARE(veskGaduPlainFromHtml(html), text);
}

void TestGaduText::windows1250()
{
    const QString polish = QString::fromUtf8("zażółć gęślą jaźń");
    const QByteArray bytes = veskGaduToWindows1250(polish);
    QCOMPARE(bytes, QByteArray::fromHex("7a61bf f3b3e6 2067ea9c6cb9 206a619ff1"));
    QCOMPARE(veskGaduFromWindows1250(bytes), polish);
    // Characters the code page lacks become question marks, one per character.
    QCOMPARE(veskGaduToWindows1250(QString::fromUtf8("a€→😀b")), QByteArray("a\x80??b"));
}

void TestGaduText::graphicHeading()
{
    QCOMPARE(veskGaduGraphicStatusHeading(), QString("Graphic status:\n"));
}

VESK_TEST_MAIN(TestGaduText)
#include "tst_gadutext.moc"
