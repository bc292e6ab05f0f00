#include "vesktest.h"

#include "veskupnp.h"

// The tests run on loopback only, where no router answers; where one does, the checks
// that depend on it follow what the service found.
class TestUpnp : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void oneInstance();
    void everyRequestGetsOneAnswer();
    void quitAnswersLaterRequestsWithFailure();
    void deletionAnswersPendingRequests();
};

void TestUpnp::initTestCase()
{
    VeskUpnp::setDiscoveryTimeout(50);
}

void TestUpnp::oneInstance()
{
    VeskUpnp *upnp = VeskUpnp::getInstance();
    QCOMPARE(VeskUpnp::getInstance(), upnp);
    QSignalSpy destroyed(upnp, &QObject::destroyed);
    delete upnp;
    QCOMPARE(destroyed.count(), 1);
    QVERIFY(VeskUpnp::getInstance() != nullptr);
    delete VeskUpnp::getInstance();
}

void TestUpnp::everyRequestGetsOneAnswer()
{
    VeskUpnp *upnp = VeskUpnp::getInstance();
    QSignalSpy status(upnp, &VeskUpnp::changeStatus);
    QSignalSpy mapped(upnp, &VeskUpnp::getMapping);
    QSignalSpy failed(upnp, &VeskUpnp::failedMapping);
    int first = 0;
    int second = 0;
    // Asked before the router search has ended: answered after it, in order.
    upnp->requestMapping(NatMapping::Tcp, &first);
    upnp->requestMapping(NatMapping::Udp, &second);
    QTRY_COMPARE(mapped.count() + failed.count(), 2);
    QVERIFY(status.count() >= 2);

    QList<void *> cookies;
    for (const auto &arguments : qAsConst(failed))
        cookies << arguments.at(0).value<void *>();
    for (const auto &arguments : qAsConst(mapped)) {
        const NatMapping mapping = arguments.at(0).value<NatMapping>();
        QVERIFY(mapping.success);
        QVERIFY(mapping.internalPort != 0);
        cookies << arguments.at(1).value<void *>();
        upnp->removeMapping(mapping);
    }
    QVERIFY(cookies.contains(&first));
    QVERIFY(cookies.contains(&second));
    if (!upnp->upnpAvailable()) {
        QCOMPARE(failed.count(), 2);
        QCOMPARE(failed.at(0).at(0).value<void *>(), static_cast<void *>(&first));
    }
    delete upnp;
}

void TestUpnp::quitAnswersLaterRequestsWithFailure()
{
    VeskUpnp *upnp = VeskUpnp::getInstance();
    QSignalSpy mapped(upnp, &VeskUpnp::getMapping);
    QSignalSpy failed(upnp, &VeskUpnp::failedMapping);
    upnp->quit();
    upnp->quit();
    int cookie = 0;
    upnp->requestMapping(NatMapping::Tcp, &cookie);
    upnp->removeMapping(NatMapping()); // nothing held: ignored
    QTRY_COMPARE(failed.count(), 1);
    QCOMPARE(failed.at(0).at(0).value<void *>(), static_cast<void *>(&cookie));
    QCOMPARE(mapped.count(), 0);
    delete upnp;
}

void TestUpnp::deletionAnswersPendingRequests()
{
    VeskUpnp *upnp = VeskUpnp::getInstance();
    int cookie = 0;
    QList<void *> answers;
    QObject context;
    // As the callers do: queued, so the answer arrives on this thread.
    connect(
        upnp, &VeskUpnp::failedMapping, &context, [&answers](void *c) { answers << c; }, Qt::QueuedConnection); // the context, declared after the locals, goes first; clazy:exclude=lambda-in-connect
    connect(
        upnp, &VeskUpnp::getMapping, &context, [&answers](NatMapping, void *c) { answers << c; }, Qt::QueuedConnection); // the context, declared after the locals, goes first; clazy:exclude=lambda-in-connect
    upnp->requestMapping(NatMapping::Tcp, &cookie);
    delete upnp;
    QTRY_COMPARE(answers.size(), 1);
    QCOMPARE(answers.first(), static_cast<void *>(&cookie));
}

VESK_TEST_MAIN(TestUpnp)
#include "tst_upnp.moc"
