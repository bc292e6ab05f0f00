#pragma once

#include "veskaccountconnection.h"
#include "veskprotocol.h"

#include <QList>
#include <QString>

#include <utility>

// A protocol that does nothing: every operation a protocol must provide is empty. For
// benchmarks and tests that need a registered protocol and time or check only the code
// around it. Base is VeskProtocol or VeskXmlProtocol; further constructor arguments go to it.
template<typename Base> class VeskQuietProtocol : public Base
{
public:
    template<typename... BaseArgs>
    explicit VeskQuietProtocol(const QString &name, BaseArgs &&...baseArgs)
        : Base(std::forward<BaseArgs>(baseArgs)...)
        , m_name(name)
    { }

    QString name() const override { return m_name; }
    QString icon(int) const override { return QString(); }
    QString author() const override { return QString(); }
    QString description() const override { return QString(); }
    int version() const override { return 0; }
    QString web() const override { return QString(); }
    QString email() const override { return QString(); }
    bool load() override { return true; }
    void unload() override { }
    void loginAccount(VeskAccountConnection *) override { }
    void changePresence(VeskAccountConnection *, const VeskPresence &) override { }
    void sendMessage(VeskAccountConnection *, const QString &, const QString &, const QString &,
                     const QString &) override
    { }
    void updateAccountPubdirInfo(VeskAccountConnection *, const QList<VeskField> &) override { }
    void getAccountPubdirInfo(VeskAccountConnection *) override { }
    void removeAccountPubdirInfo(VeskAccountConnection *) override { }
    void socketConnected(VeskAccountConnection *) override { }
    void socketDisconnected(VeskAccountConnection *) override { }
    void socketError(VeskAccountConnection *, VeskSocket::Error) override { }
    unsigned int pingInterval() const override { return 0; }
    int maxDescriptionLength() override { return 255; }

private:
    QString m_name;
};
