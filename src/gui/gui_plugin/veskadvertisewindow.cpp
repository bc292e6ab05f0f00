/*
 * Shows a remote page in its own window beside a close button that stays disabled for a bounded
 * wait. Every request the page makes goes through a network manager that lets through only what
 * VeskWebLink::isWebLink accepts. A single-shot timer later enables the button, and closeEvent
 * refuses each close until then.
 */
#include "veskadvertisewindow.h"

#include "veskguiutils.h"
#include "vesktimescale.h"
#include "veskweblink.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <QWebPage>
#include <QWebSettings>
#include <QWebView>

namespace {

// Fetches web addresses only: nothing of the disk or the program's resources reaches the page.
class AdvertiseNetwork : public QNetworkAccessManager
{
public:
    using QNetworkAccessManager::QNetworkAccessManager;

protected:
    // A refused request loses its operation and outgoing data; only a bare GET is issued in its
    // place.
    QNetworkReply *createRequest(Operation op, const QNetworkRequest &request, QIODevice *outgoingData) override
    {
        if (VeskWebLink::isWebLink(request.url()))
            return QNetworkAccessManager::createRequest(op, request, outgoingData);
        // A scheme nobody answers: the page gets an error and nothing is read.
        return QNetworkAccessManager::createRequest(GetOperation, QNetworkRequest(QUrl(QStringLiteral("refused:"))));
    }
};

// Clamps each side to 1..the available screen size; expandedTo keeps the upper bound at least 1,
// so qBound never gets a maximum below its minimum. E.g. 2000x0 on a 1920x1040 area gives 1920x1;
// with no primary screen the result is 1x1.
QSize boundedSize(int width, int height)
{
    QSize available(1, 1);
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        available = screen->availableGeometry().size().expandedTo(QSize(1, 1));
    return QSize(qBound(1, width, available.width()), qBound(1, height, available.height()));
}

} // namespace

VeskAdvertiseWindow::VeskAdvertiseWindow(const QString &title, const QString &url, int delaySeconds, int width,
                                         int height)
    : QWidget(nullptr)
{
    setObjectName(QStringLiteral("VeskAdvertiseWindow"));
    setWindowTitle(VeskGuiUtils::singleLineRemoteText(title, fontMetrics()));

    auto *layout = new QVBoxLayout;
    view = new QWebView(this);
    closeButton = new QPushButton(QCoreApplication::translate("translation", "Close", "nc"), this);
    layout->addWidget(view);
    layout->addWidget(closeButton);
    setLayout(layout);

    // The view owns the page and the page owns the network manager, so both go with the window.
    auto *page = new QWebPage(view);
    page->setNetworkAccessManager(new AdvertiseNetwork(page));
    QWebSettings *settings = page->settings();
    settings->setAttribute(QWebSettings::JavascriptEnabled, false);
    settings->setAttribute(QWebSettings::JavascriptCanOpenWindows, false);
    settings->setAttribute(QWebSettings::JavaEnabled, false);
    settings->setAttribute(QWebSettings::PluginsEnabled, false);
    settings->setAttribute(QWebSettings::LocalStorageEnabled, false);
    settings->setAttribute(QWebSettings::LocalContentCanAccessRemoteUrls, false);
    settings->setAttribute(QWebSettings::LocalContentCanAccessFileUrls, false);
    view->setPage(page);

    view->setFixedSize(boundedSize(width, height));
    const QUrl address(url);
    if (mayShow(address))
        view->load(address);

    // E.g. 90 gives 60000 ms and -5 gives 0; only a nonzero delay passes through
    // VeskTimeScale::interval.
    const int delay = qBound(0, delaySeconds, maximumDelay) * 1000;
    QTimer::singleShot(delay == 0 ? 0 : VeskTimeScale::interval(delay), this, &VeskAdvertiseWindow::enableClose);

    // The timer fires from the event loop even at 0 ms, so enableClose cannot run before this line
    // disables the button.
    closeButton->setEnabled(false);
    connect(closeButton, &QPushButton::clicked, this, &QWidget::close);
    setAttribute(Qt::WA_DeleteOnClose);
    show();
}

VeskAdvertiseWindow::~VeskAdvertiseWindow() = default;

bool VeskAdvertiseWindow::mayShow(const QUrl &url)
{
    return VeskWebLink::mayCarrySecrets(url);
}

void VeskAdvertiseWindow::closeEvent(QCloseEvent *event)
{
    // Window-manager closes and the button's own close() both arrive here, so the button's enabled
    // state is the only gate.
    if (closeButton->isEnabled())
        QWidget::closeEvent(event);
    else
        event->ignore();
}

void VeskAdvertiseWindow::enableClose()
{
    closeButton->setEnabled(true);
}
