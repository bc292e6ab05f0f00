/*
 * Implements Qt message handlers that either forward text to the current UDP logger or print it to
 * stderr after filtering. The filter is a process-wide table from class names to sets of method
 * names; it is a function-local static with no lock. A scope is read from the first '[', the first
 * "::" and the first tab after the bracket, and the class starts two bytes after the '['. The
 * excluding printer drops scoped messages whose class is in the table. The including printers keep
 * unscoped and "ERROR" messages; any other message is printed only when the table admits both its
 * class and its method.
 */
#include "veskmessagehandlers.h"

#include "veskmessagelogger.h"

#include <QMap>
#include <QSet>
#include <QString>

#include <cstdio>
#include <ctime>

namespace {

QMap<QByteArray, QSet<QByteArray>> &filterTable()
{
    static QMap<QByteArray, QSet<QByteArray>> table;
    return table;
}

// A negative length, or one counted up to a tab that is missing, runs to the end;
// a start beyond the end gives nothing. QByteArray::mid does both.
QByteArray piece(const QByteArray &text, int start, int length)
{
    return text.mid(start, length);
}

void printLine(const QByteArray &text, bool withTime, bool flush)
{
    if (withTime) {
        const std::time_t now = std::time(nullptr);
        char stamp[64] = {};
        // ctime_r needs at least 26 bytes; when it fails, the stamp prints as empty.
        if (!ctime_r(&now, stamp))
            stamp[0] = '\0';
        std::fprintf(stderr, "%s %s\n", stamp, text.constData());
    } else {
        std::fprintf(stderr, "%s\n", text.constData());
    }
    // Only the including printers flush after each line.
    if (flush)
        std::fflush(stderr);
}

} // namespace

VeskMessageScope includedMessageScope(const QByteArray &message)
{
    const int open = message.indexOf('[');
    const int colons = message.indexOf("::");
    // The search starts at open + 2 to skip the '[' and the space after it.
    const int tab = message.indexOf('\t', open + 2);
    VeskMessageScope scope;
    if (colons >= 0 && (tab < 0 || colons < tab)) {
        // Example "[ Foo::bar \tText": open 0, colons 5, tab 11, giving class mid(2, 3) = "Foo"
        // and method mid(7, 11 - 5 - 3) = "bar". The extra 1 leaves out the space before the tab.
        scope.className = piece(message, open + 2, colons - open - 2);
        scope.method = piece(message, colons + 2, tab < 0 ? -1 : tab - colons - 3);
    } else {
        // Example "[ Foo \tText": tab 6, so the class is mid(2, 6 - 0 - 3) = "Foo" and the method
        // stays empty.
        scope.className = piece(message, open + 2, tab < 0 ? -1 : tab - open - 3);
    }
    return scope;
}

QByteArray excludedMessageClass(const QByteArray &message)
{
    const int open = message.indexOf('[');
    const int colons = message.indexOf("::");
    // The class ends at the first "::" with no look for a tab, unlike the including printers.
    return piece(message, open + 2, colons - open - 2);
}

bool isExcludedMessagePrinted(const QByteArray &message)
{
    // Unscoped messages never pass the excluding printer.
    if (!message.contains('[') || !message.contains("::"))
        return false;
    return !filterTable().contains(excludedMessageClass(message));
}

bool isIncludedMessagePrinted(const QByteArray &message)
{
    // "ERROR" anywhere in the text bypasses the table.
    if (!message.contains('[') || message.contains("ERROR"))
        return true;
    const VeskMessageScope scope = includedMessageScope(message);
    const auto entry = filterTable().constFind(scope.className);
    if (entry == filterTable().constEnd())
        return false;
    // An empty set admits every method of the class; otherwise the method must be listed.
    return entry->isEmpty() || entry->contains(scope.method);
}

void addMessageFilter(const QByteArray &className, const QByteArray &method)
{
    // operator[] creates the class with an empty set, which admits all methods until the first
    // method is added; later calls only add to the set.
    QSet<QByteArray> &methods = filterTable()[className];
    if (!method.isEmpty())
        methods.insert(method);
}

void clearMessageFilters()
{
    filterTable().clear();
}

void forwardMessageToLogger(QtMsgType, const QMessageLogContext &, const QString &message)
{
    // Type and context are ignored; the text goes in the local 8-bit encoding.
    if (VeskMessageLogger *logger = VeskMessageLogger::current())
        logger->writeMessage(message.toLocal8Bit().constData());
}

void printExcludedMessage(QtMsgType, const QMessageLogContext &, const QString &message)
{
    const QByteArray text = message.toLocal8Bit();
    if (isExcludedMessagePrinted(text))
        printLine(text, false, false);
}

void printIncludedMessageWithTime(QtMsgType, const QMessageLogContext &, const QString &message)
{
    const QByteArray text = message.toLocal8Bit();
    if (isIncludedMessagePrinted(text))
        printLine(text, true, true);
}

void printIncludedMessage(QtMsgType, const QMessageLogContext &, const QString &message)
{
    const QByteArray text = message.toLocal8Bit();
    if (isIncludedMessagePrinted(text))
        printLine(text, false, true);
}
