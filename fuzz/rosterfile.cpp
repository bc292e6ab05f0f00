// Stored roster files: an account's contacts and a plug-in's custom items.
#include "veskfuzz.h"

#include "veskprofilefixture.h"
#include "veskroster.h"
#include "veskroster_p.h"
#include "vesksettingsmanager.h"

#include <QFile>

namespace {
void write(const QString &path, const uint8_t *data, size_t size)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(reinterpret_cast<const char *>(data), qint64(size));
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    vesk_fuzzInit();
    static VeskProfileFixture *profile = new VeskProfileFixture;
    static VeskRoster *roster = VeskRoster::getInstance();
    static int files = 0;
    (void)roster;
    // Each input in files of its own, so no cached file is read back.
    const QString name = QStringLiteral("fuzz%1").arg(++files);
    const QString dir = VeskSettingsManager::getInstance()->getAccountsDir() + QStringLiteral("roster/");
    // Never outside the fixture's profile (this also keeps the fixture referenced, so an
    // optimised build does not drop the only pointer to it).
    if (!dir.startsWith(profile->root().path()))
        return 0;
    const QString contacts = dir + name + QStringLiteral(".proto.blist");
    const QString customs = dir + QStringLiteral("custom_") + name + QStringLiteral(".blist");
    write(contacts, data, size);
    write(customs, data, size);
    VeskRosterPrivate::instance->readBuddyList(name, QStringLiteral("proto"), nullptr);
    VeskRosterPrivate::instance->readCustomBuddyList(name);
    for (const QString &path : {contacts, customs}) {
        QFile::remove(path);
        QFile::remove(path + QStringLiteral(".damaged"));
    }
    return 0;
}
