/*
 * Records the texts that no installed catalogue translates while a test runs in Polish, and fails
 * the test when any were seen. VeskPolishCatalogue builds its watch member first, so the watch is
 * installed before the Polish catalogue and is asked only after that catalogue misses. translate()
 * writes the shared set under the mutex that missed() and report() read it under.
 */
#include "veskcataloguewatch.h"

#include <QCoreApplication>
#include <QMutexLocker>
#include <QtTest>

VeskCatalogueWatch::VeskCatalogueWatch()
{
    QCoreApplication::installTranslator(this);
}

QString VeskCatalogueWatch::translate(const char *context, const char *sourceText, const char *disambiguation,
                                      int) const
{
    const QByteArray name(context ? context : "");
    // A context of 'Q' followed by an upper-case letter, as in "QDialog", counts as Qt's own and
    // is never recorded.
    const bool qts = name.size() > 1 && name.at(0) == 'Q' && QChar::fromLatin1(name.at(1)).isUpper();
    if (!qts && sourceText && *sourceText) {
        const QString entry =
            QStringLiteral("%1 | %2 | %3")
                .arg(QString::fromUtf8(name), QString::fromUtf8(sourceText), QString::fromUtf8(disambiguation));
        const QMutexLocker locker(&m_mutex);
        m_missed.insert(entry);
    }
    // An empty result tells Qt that this translator has no text, so the lookup falls through.
    return QString();
}

QStringList VeskCatalogueWatch::missed() const
{
    const QMutexLocker locker(&m_mutex);
    QStringList texts = m_missed.values();
    texts.sort();
    return texts;
}

QString VeskCatalogueWatch::report() const
{
    const QStringList texts = missed();
    return QString::number(texts.size()) + QStringLiteral(" texts without a finished Polish translation:\n")
        + texts.join(QLatin1Char('\n'));
}

VeskPolishCatalogue::VeskPolishCatalogue()
{
    m_loaded = m_catalogue.load(QStringLiteral(":/common/languages/vesk_pl_PL.qm"))
        && QCoreApplication::installTranslator(&m_catalogue);
}

VeskPolishCatalogue::~VeskPolishCatalogue()
{
    // A test that failed already has told its own story.
    if (!m_watch.missed().isEmpty() && !QTest::currentTestFailed())
        QTest::qFail(qPrintable(m_watch.report()), __FILE__, __LINE__);
}
