#pragma once

#include <QNetworkAccessManager>
#include <QWebPage>

// Answers only what a chat page may load: resources, data and host-less local files.
// Everything else is refused and counted.
class VeskChatNetwork : public QNetworkAccessManager
{
    Q_OBJECT

public:
    explicit VeskChatNetwork(QObject *parent);
    int refused = 0;

protected:
    QNetworkReply *createRequest(Operation op, const QNetworkRequest &request, QIODevice *outgoingData) override;
};

// A page that runs nothing and goes nowhere: the renderer's own loads are its only
// navigations; link clicks are reported through linkClicked.
class VeskChatPage : public QWebPage
{
    Q_OBJECT

public:
    explicit VeskChatPage(QObject *parent);
    VeskChatNetwork *network;

protected:
    bool acceptNavigationRequest(QWebFrame *frame, const QNetworkRequest &request, NavigationType type) override;
    QWebPage *createWindow(WebWindowType type) override;
    QObject *createPlugin(const QString &classid, const QUrl &url, const QStringList &paramNames,
                          const QStringList &paramValues) override;
    QString chooseFile(QWebFrame *frame, const QString &suggestedFile) override;
};
