/*
 * Tests the network-free parts of the update protocol. It parses the server's XML answer into
 * UpdateInfo records, reads answers in chunks through VeskUpdateAnswerReader, checks the link
 * rules and verifies detached package signatures. parse takes a whole answer, fills a vector and
 * returns Complete, Incomplete or Invalid; the reader reports the same states after each append.
 * The link rules are applied during parsing, so a record with a refused link is dropped.
 * Signatures come from a test signer and are checked against its public key in PEM form, either on
 * byte arrays or on a file and its signature file.
 */
#include "vesktest.h"

#include "vesktestsigner.h"
#include "veskupdateanswer.h"
#include "veskupdatesignature.h"

// The update server's answer, the request cut from the query output, the link rules and
// the package signatures: everything of the update protocol that needs no network.
class TestUpdateAnswer : public QObject
{
    Q_OBJECT

private slots:
    void recordsAndMarkers();
    void fieldValues();
    void completeOnlyWithTheLastSegment();
    void refusedAnswers();
    void cutRequest_data();
    void cutRequest();
    void links_data();
    void links();
    void signatures();
};

void TestUpdateAnswer::recordsAndMarkers()
{
    const QByteArray answer = "<?xml version='1.0'?><answer><group>"
                              "<request project='vesk' name='core' type='app'><latest/></request>"
                              "<request name='a'><noSuchUpdate/></request>"
                              "<request name='b'><noSuchComponent/></request>"
                              "<request name='c'><latest/><version>9</version>"
                              "<link>https://h/c.zip</link></request>"
                              "<request project='p' name='first' type='plugin'><version>2</version>"
                              "<link>https://h/first.zip</link></request></group>"
                              "<request name='second'><link>https://h/dir/second.zip</link></request>"
                              "</answer>";
    QVector<UpdateInfo> records;
    // Only requests with a link and none of the latest, noSuchUpdate or noSuchComponent markers
    // become records; "c" has a link but also latest and is dropped. Requests outside the group
    // element count too, as "second" shows. Missing attributes and fields stay null byte arrays.
    QCOMPARE(VeskUpdateAnswer::parse(answer, &records), VeskUpdateAnswer::Complete);
    QCOMPARE(records.size(), 2);
    QCOMPARE(records.at(0).project, QByteArray("p"));
    QCOMPARE(records.at(0).name, QByteArray("first"));
    QCOMPARE(records.at(0).type, QByteArray("plugin"));
    QCOMPARE(records.at(0).version, QByteArray("2"));
    QCOMPARE(records.at(1).name, QByteArray("second"));
    QCOMPARE(records.at(1).project, QByteArray());
    QCOMPARE(records.at(1).version, QByteArray());

    // A second parse replaces what the vector held: it had two records before and is empty after.
    QCOMPARE(VeskUpdateAnswer::parse("<a><request name='x'><latest/></request></a>", &records),
             VeskUpdateAnswer::Complete);
    QVERIFY(records.isEmpty());
}

void TestUpdateAnswer::fieldValues()
{
    const QByteArray answer = "<?xml version='1.0' encoding='ISO-8859-2'?><a><request name='n'>"
                              "<version>1.2</version><description>Opis \xb3\xb1ki</description>"
                              "<copyrights>c</copyrights><author>au</author><webpage>w</webpage>"
                              "<email>e</email><changelog>one\ntwo</changelog><critical>TRUE</critical>"
                              "<timestamp>x</timestamp><link>https://h/n.zip</link>"
                              "<version>ignored</version></request>"
                              "<request name='m'><critical>true</critical><timestamp>4294967295</timestamp>"
                              "<link>https://h/m.zip</link></request>"
                              "<request name='k'><critical>1</critical><timestamp>4294967296</timestamp>"
                              "<link>https://h/k.zip</link></request></a>";
    QVector<UpdateInfo> records;
    // Text in the declared ISO-8859-2 encoding comes out as UTF-8 bytes, and the first version
    // element wins over a later one. Critical is true only for lowercase "true"; "TRUE" and "1"
    // give false. The timestamp keeps 4294967295 but falls to 0 when it is not a number or does
    // not fit in 32 bits.
    QCOMPARE(VeskUpdateAnswer::parse(answer, &records), VeskUpdateAnswer::Complete);
    QCOMPARE(records.size(), 3);
    const UpdateInfo &n = records.at(0);
    QCOMPARE(n.version, QByteArray("1.2"));
    QCOMPARE(QString::fromUtf8(n.description), QString::fromUtf8("Opis łąki"));
    QCOMPARE(n.copyrights, QByteArray("c"));
    QCOMPARE(n.author, QByteArray("au"));
    QCOMPARE(n.webpage, QByteArray("w"));
    QCOMPARE(n.email, QByteArray("e"));
    QCOMPARE(n.changelog, QByteArray("one\ntwo"));
    QCOMPARE(n.link, QByteArray("https://h/n.zip"));
    QCOMPARE(n.critical, false);
    QCOMPARE(n.timestamp, 0u);
    QCOMPARE(records.at(1).critical, true);
    QCOMPARE(records.at(1).timestamp, 4294967295u);
    QCOMPARE(records.at(2).critical, false);
    QCOMPARE(records.at(2).timestamp, 0u);
}

void TestUpdateAnswer::completeOnlyWithTheLastSegment()
{
    const QByteArray answer = "<answer><request name='x'><link>https://h/x.zip</link></request></answer>";
    // The answer is split at every byte, with a new reader each time. The first part always gives
    // Incomplete and the rest Complete, so completeness depends on the root element closing, not
    // on where the chunks break.
    for (int cut = 1; cut < answer.size(); ++cut) {
        VeskUpdateAnswerReader reader;
        QCOMPARE(reader.append(answer.left(cut)), VeskUpdateAnswer::Incomplete);
        QCOMPARE(reader.append(answer.mid(cut)), VeskUpdateAnswer::Complete);
        QCOMPARE(reader.records().size(), 1);
    }
}

void TestUpdateAnswer::refusedAnswers()
{
    QVector<UpdateInfo> records;
    // A DTD could expand entities without end: such an answer is never read.
    QCOMPARE(VeskUpdateAnswer::parse("<!DOCTYPE a [<!ENTITY e 'x'>]><a><request name='n'><link>"
                                     "https://h/&e;.zip</link></request></a>",
                                     &records),
             VeskUpdateAnswer::Invalid);
    // A mismatched closing tag or a second root element is Invalid, while empty input is only
    // Incomplete.
    QCOMPARE(VeskUpdateAnswer::parse("<a></b>", &records), VeskUpdateAnswer::Invalid);
    QCOMPARE(VeskUpdateAnswer::parse("<a/><b/>", &records), VeskUpdateAnswer::Invalid);
    QCOMPARE(VeskUpdateAnswer::parse("", &records), VeskUpdateAnswer::Incomplete);

    VeskUpdateAnswerReader reader;
    // "<a>" plus maxSize - 3 spaces is exactly maxSize bytes and still Incomplete. One more byte
    // makes it Invalid, and once Invalid the reader stays so even when the closing tag arrives.
    QCOMPARE(reader.append("<a>" + QByteArray(VeskUpdateAnswer::maxSize - 3, ' ')), VeskUpdateAnswer::Incomplete);
    QCOMPARE(reader.append(" "), VeskUpdateAnswer::Invalid);
    QCOMPARE(reader.append("</a>"), VeskUpdateAnswer::Invalid);
}

void TestUpdateAnswer::cutRequest_data()
{
    QTest::addColumn<QByteArray>("output");
    QTest::addColumn<QByteArray>("request");
    const QByteArray request = "<s><update><component name='core' version='7' /></update></s>";
    // cutRequest keeps everything from the first "<s>" to the end of the last "</s>", dropping
    // text before and after; output lacking either marker gives an empty array.
    QTest::newRow("exact") << request << request;
    QTest::newRow("text around") << "Starting...\n" + request + "\nbye</s" << request;
    QTest::newRow("first open, last close") << QByteArray("<s>a</s>b</s>c") << QByteArray("<s>a</s>b</s>");
    QTest::newRow("no open") << QByteArray("x</s>") << QByteArray();
    QTest::newRow("no close") << QByteArray("<s>x") << QByteArray();
    QTest::newRow("empty") << QByteArray() << QByteArray();
    QTest::newRow("close before open") << QByteArray("</s><s>") << QByteArray("<s></s>");
}

void TestUpdateAnswer::cutRequest()
{
    QFETCH(QByteArray, output);
    QFETCH(QByteArray, request);
    QCOMPARE(VeskUpdateAnswer::cutRequest(output), request);
}

void TestUpdateAnswer::links_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<bool>("allowed");
    QTest::newRow("https") << "https://updates.example/p/a.zip" << true;
    QTest::newRow("https port") << "https://updates.example:8443/a.zip" << true;
    QTest::newRow("http loopback") << "http://127.0.0.1:8080/a.zip" << true;
    QTest::newRow("http localhost") << "http://localhost/a.zip" << true;
    QTest::newRow("http other host") << "http://updates.example/a.zip" << false;
    QTest::newRow("ftp") << "ftp://updates.example/a.zip" << false;
    QTest::newRow("file") << "file:///tmp/a.zip" << false;
    QTest::newRow("no path") << "https://updates.example" << false;
    QTest::newRow("folder") << "https://updates.example/p/" << false;
    QTest::newRow("relative") << "/a.zip" << false;
    QTest::newRow("empty") << "" << false;
}

void TestUpdateAnswer::links()
{
    QFETCH(QString, link);
    QFETCH(bool, allowed);
    QCOMPARE(VeskUpdateAnswer::linkAllowed(QUrl(link)), allowed);

    // The same link inside an answer still parses as Complete, but a refused link leaves no
    // record.
    QVector<UpdateInfo> records;
    const QByteArray answer = "<a><request name='x'><link>" + link.toUtf8() + "</link></request></a>";
    QCOMPARE(VeskUpdateAnswer::parse(answer, &records), VeskUpdateAnswer::Complete);
    QCOMPARE(records.size(), allowed ? 1 : 0);
}

void TestUpdateAnswer::signatures()
{
    // Two signers with different keys, so a signature by one must fail against the other's public
    // key.
    VeskTestSigner signer;
    VeskTestSigner other;
    const QByteArray data = "package bytes";
    const QByteArray signature = signer.sign(data);
    // Every signature has the fixed length VeskUpdateSignature::size; one byte cut off or added
    // makes verification fail.
    QCOMPARE(signature.size(), VeskUpdateSignature::size);
    QVERIFY(VeskUpdateSignature::verify(data, signature, signer.publicKeyPem()));
    // Empty data can be signed and verified like any other.
    QVERIFY(VeskUpdateSignature::verify(QByteArray(), signer.sign(QByteArray()), signer.publicKeyPem()));
    QVERIFY(!VeskUpdateSignature::verify(data + "x", signature, signer.publicKeyPem()));
    QVERIFY(!VeskUpdateSignature::verify(data, other.sign(data), signer.publicKeyPem()));
    QVERIFY(!VeskUpdateSignature::verify(data, signature.left(63), signer.publicKeyPem()));
    QVERIFY(!VeskUpdateSignature::verify(data, signature + "x", signer.publicKeyPem()));
    // A key that is not PEM, or an empty key, makes verification fail.
    QVERIFY(!VeskUpdateSignature::verify(data, signature, QByteArray("not a key")));
    QVERIFY(!VeskUpdateSignature::verify(data, signature, QByteArray()));

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("p.zip"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(data);
    file.close();
    // signFile leaves the signature at path + ".sig", the name verifyFile is given below. A
    // missing signature file fails, and so does one byte appended to the package after signing.
    signer.signFile(path);
    QVERIFY(VeskUpdateSignature::verifyFile(path, path + ".sig", signer.publicKeyPem()));
    QVERIFY(!VeskUpdateSignature::verifyFile(path, path + ".sig", other.publicKeyPem()));
    QVERIFY(!VeskUpdateSignature::verifyFile(path, path + ".missing", signer.publicKeyPem()));
    QVERIFY(file.open(QIODevice::Append));
    file.write("!");
    file.close();
    QVERIFY(!VeskUpdateSignature::verifyFile(path, path + ".sig", signer.publicKeyPem()));
}

VESK_TEST_MAIN(TestUpdateAnswer)
#include "tst_updateanswer.moc"
