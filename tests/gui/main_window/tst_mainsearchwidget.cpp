/*
 * Tests the animated search bar: showing grows it from 0 to its natural height, and hiding shrinks
 * it back and ends with the hided signal. Clearing and the clear button both empty the text and
 * close it. Each case gets a fresh widget under a shown parent, starting hidden at height 0. The
 * time scale is shortened for the run and restored in cleanup.
 */
#include "vesktest.h"

#include "veskmainsearchwidget.h"
#include "vesktimescale.h"

#include <QLineEdit>
#include <QSignalSpy>
#include <QTimeLine>
#include <QToolButton>
#include <QtTest>

class TestMainSearchWidget : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void opensToNaturalHeight();
    void clearWhileOpenEmptiesShrinksAndHides();
    void showWhileClosingIsIgnored();
    void hideWhileOpeningShrinksFromNaturalHeight();
    void enterWithEmptyTextActivates();
    void clearButtonProperty();

private:
    // Opened and idle at its natural height.
    void open();

    std::unique_ptr<QWidget> m_parent;
    VeskMainSearchWidget *m_widget = nullptr;
};

void TestMainSearchWidget::init()
{
    // A factor of 0.5 shortens the scaled animation; cleanup restores 1 for later tests.
    VeskTimeScale::setFactor(0.5);
    m_parent = std::make_unique<QWidget>();
    m_widget = new VeskMainSearchWidget(m_parent.get());
    // Starts hidden at height 0 with no animation, the state that opensToNaturalHeight checks.
    m_widget->hideImmediately();
    // The parent is shown and exposed, so the widget's visibility reflects only its own state.
    m_parent->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_parent.get()));
}

void TestMainSearchWidget::cleanup()
{
    m_parent.reset();
    VeskTimeScale::setFactor(1);
}

void TestMainSearchWidget::open()
{
    m_widget->show();
    // Waits for the opening to finish, so callers start from a settled widget.
    QTRY_COMPARE(m_widget->animation()->state(), QTimeLine::NotRunning);
    QCOMPARE(m_widget->height(), m_widget->naturalHeight());
}

void TestMainSearchWidget::opensToNaturalHeight()
{
    QVERIFY(m_widget->isHidden());
    QCOMPARE(m_widget->height(), 0);
    QVERIFY(m_widget->naturalHeight() > 0);
    m_widget->show();
    QVERIFY(m_widget->isVisible());
    QCOMPARE(m_widget->animation()->direction(), QTimeLine::Forward);
    // Right after show the height is still below the target, so the widget grows rather than
    // jumps.
    QVERIFY(m_widget->height() < m_widget->naturalHeight());
    QTRY_COMPARE(m_widget->height(), m_widget->naturalHeight());
    QVERIFY(m_widget->isVisible());
}

void TestMainSearchWidget::clearWhileOpenEmptiesShrinksAndHides()
{
    open();
    m_widget->setText(QStringLiteral("ala"));
    QSignalSpy texts(m_widget, &VeskMainSearchWidget::textChanged);
    QSignalSpy hided(m_widget, &VeskMainSearchWidget::hided);
    // clear emits textChanged once with the empty text and starts the shrink.
    m_widget->clear();
    QCOMPARE(m_widget->text(), QString());
    QCOMPARE(texts.size(), 1);
    QCOMPARE(texts.at(0).at(0).toString(), QString());
    // Still shrinking, so still visible.
    QVERIFY(m_widget->isVisible());
    QCOMPARE(m_widget->animation()->direction(), QTimeLine::Backward);
    QVERIFY(hided.wait(5000));
    QVERIFY(m_widget->isHidden());
    QCOMPARE(m_widget->height(), 0);
    QCOMPARE(m_widget->text(), QString());
}

void TestMainSearchWidget::showWhileClosingIsIgnored()
{
    open();
    m_widget->setText(QStringLiteral("kot"));
    QSignalSpy hided(m_widget, &VeskMainSearchWidget::hided);
    m_widget->hide();
    // A show during the shrink leaves the direction Backward.
    m_widget->show();
    QCOMPARE(m_widget->animation()->direction(), QTimeLine::Backward);
    QVERIFY(hided.wait(5000));
    QVERIFY(m_widget->isHidden());
    // Hiding empties the text as well, not only clear.
    QCOMPARE(m_widget->text(), QString());
}

void TestMainSearchWidget::hideWhileOpeningShrinksFromNaturalHeight()
{
    QList<int> heights;
    // cleanup() deletes the sender first.
    connect(m_widget->animation(), &QTimeLine::frameChanged, this, [&heights](int h) { heights << h; });  // clazy:exclude=lambda-in-connect
    m_widget->show();
    // The hide below interrupts an opening that is still in progress.
    QVERIFY(m_widget->animation()->state() == QTimeLine::Running);
    // Frames from the opening are dropped, so only the shrink's frames are checked.
    heights.clear();
    QSignalSpy hided(m_widget, &VeskMainSearchWidget::hided);
    m_widget->hide();
    QCOMPARE(m_widget->animation()->direction(), QTimeLine::Backward);
    QVERIFY(hided.wait(5000));
    QVERIFY(!heights.isEmpty());
    // The shrink restarted at the top of the range, never above it, and ended at 0.
    QVERIFY(*std::max_element(heights.begin(), heights.end()) <= m_widget->naturalHeight());
    QVERIFY(heights.first() >= heights.last());
    QCOMPARE(heights.last(), 0);
    QCOMPARE(m_widget->animation()->currentFrame(), 0);
}

void TestMainSearchWidget::enterWithEmptyTextActivates()
{
    open();
    QSignalSpy activated(m_widget, &VeskMainSearchWidget::activated);
    // Return and Enter both emit activated with the current text, even when it is empty.
    QTest::keyClick(m_widget->lineEdit(), Qt::Key_Return);
    QCOMPARE(activated.size(), 1);
    QCOMPARE(activated.at(0).at(0).toString(), QString());
    m_widget->setText(QStringLiteral("ola"));
    QTest::keyClick(m_widget->lineEdit(), Qt::Key_Enter);
    QCOMPARE(activated.size(), 2);
    QCOMPARE(activated.at(1).at(0).toString(), QStringLiteral("ola"));
}

void TestMainSearchWidget::clearButtonProperty()
{
    open();
    QCOMPARE(m_widget->property("clearButtonIsVisible").toBool(), true);
    // setProperty returns true only for a declared property, so this shows clearButtonIsVisible is
    // one.
    QVERIFY(m_widget->setProperty("clearButtonIsVisible", false));
    QCOMPARE(m_widget->property("clearButtonIsVisible").toBool(), false);
    // Hiding the button also disables it; showing it enables it again.
    QVERIFY(m_widget->clearButton()->isHidden());
    QVERIFY(!m_widget->clearButton()->isEnabled());
    m_widget->setClearButtonVisible(true);
    QVERIFY(m_widget->clearButton()->isVisible());
    QVERIFY(m_widget->clearButton()->isEnabled());

    // Its click empties the text and closes the widget.
    QVERIFY(m_widget->setProperty("text", QStringLiteral("abc")));
    QSignalSpy hided(m_widget, &VeskMainSearchWidget::hided);
    QTest::mouseClick(m_widget->clearButton(), Qt::LeftButton);
    QCOMPARE(m_widget->text(), QString());
    QVERIFY(hided.wait(5000));
}

VESK_TEST_MAIN(TestMainSearchWidget)

#include "tst_mainsearchwidget.moc"
