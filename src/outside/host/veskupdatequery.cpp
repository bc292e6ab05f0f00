/*
 * Builds the answer to the "-updatequery" command line. vesk_runUpdateQuery creates a console
 * application, then vesk_installedComponents gathers the application entry and the plug-in records
 * the standard loader returns. vesk_updateRequest renders them as the updater's XML-like request,
 * which is written with a trailing newline to standard output. The two helpers in the anonymous
 * namespace do all the escaping and attribute formatting for vesk_updateRequest.
 */
#include "veskupdatequery.h"

#include "veskformat.h"
#include "veskplugindata.h"
#include "veskstandardpluginloader.h"

#include <QCoreApplication>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// Works per UTF-16 unit. For example "é" (0xE9) stays one Latin-1 byte, while "€" (0x20AC) becomes
// "&#x20ac;", because QByteArray::number writes lower-case hex.
QByteArray escaped(const QString &value)
{
    QByteArray result;
    for (const QChar c : value) {
        switch (c.unicode()) {
        case '&':
            result += "&amp;";
            break;
        case '<':
            result += "&lt;";
            break;
        case '\'':
            result += "&apos;";
            break;
        case '"':
            result += "&quot;";
            break;
        default:
            // Surrogate halves stand for themselves: the pair is not split anywhere else.
            if (c.unicode() < 0x100)
                result += char(c.unicode());
            else
                result += "&#x" + QByteArray::number(c.unicode(), 16) + ';';
        }
    }
    return result;
}

// Writes name='value' followed by a space. An empty value is dropped unless always is set, so the
// version still appears as version=''.
void attribute(QByteArray &out, const char *name, const QString &value, bool always = false)
{
    if (value.isEmpty() && !always)
        return;
    out += QByteArray(name) + "='" + escaped(value) + "' ";
}

} // namespace

QByteArray vesk_updateRequest(const QList<VeskUpdateComponent> &components)
{
    QByteArray out = "<s><update>";
    for (const VeskUpdateComponent &component : components) {
        out += "<component ";
        attribute(out, "project", component.project);
        attribute(out, "name", component.name);
        attribute(out, "type", component.type);
        attribute(out, "version", component.version, true);
        out += "/>";
    }
    return out + "</update></s>";
}

QList<VeskUpdateComponent> vesk_installedComponents()
{
    QList<VeskUpdateComponent> plugins;
    VeskStandardPluginLoader loader;
    // The records are copied into components and deleted below, so none outlive this call; null
    // entries are skipped.
    const QList<_VeskPluginData *> records = loader.getPluginList();
    for (const _VeskPluginData *record : records) {
        if (record)
            plugins.append({QString(), record->name, QStringLiteral("plugin"), versionToString(record->version)});
    }
    qDeleteAll(records);
    // QString's operator< compares UTF-16 units, so "Zeta" sorts before "alpha". The application
    // entry is prepended after sorting and always comes first.
    std::sort(plugins.begin(), plugins.end(),
              [](const VeskUpdateComponent &a, const VeskUpdateComponent &b) { return a.name < b.name; });
    return QList<VeskUpdateComponent> {
               {QStringLiteral("vesk"), QStringLiteral("vesk7"), QStringLiteral("app"), versionString()}}
    + plugins;
}

bool vesk_isUpdateQuery(int argc, char *argv[])
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-updatequery") == 0)
            return true;
    }
    return false;
}

int vesk_runUpdateQuery(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QByteArray request = vesk_updateRequest(vesk_installedComponents()) + '\n';
    // Exit code 0 needs every byte written and a successful flush; a short write or a failed flush
    // gives 1.
    const bool written = std::fwrite(request.constData(), 1, size_t(request.size()), stdout) == size_t(request.size());
    return written && std::fflush(stdout) == 0 ? 0 : 1;
}
