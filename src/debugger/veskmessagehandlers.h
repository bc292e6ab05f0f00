#pragma once

#include "vesk_message_logger_export.h"

#include <QByteArray>
#include <QtGlobal>

// Handlers for qInstallMessageHandler. None is installed by the library itself.
//
// The printers read a message's scope from the form "[ Class::method \tText" and
// filter it through a process-wide table of class names to method names. The table
// must not change while messages are being handled.

// Hands every message to VeskMessageLogger::current(), when there is one.
VESK_MESSAGE_LOGGER_EXPORT void forwardMessageToLogger(QtMsgType type, const QMessageLogContext &context,
                                                       const QString &message);
// Prints scoped messages whose class is not in the filter table.
VESK_MESSAGE_LOGGER_EXPORT void printExcludedMessage(QtMsgType type, const QMessageLogContext &context,
                                                     const QString &message);
// Print unscoped messages, messages with "ERROR" and scoped messages the filter table
// admits; the first one prefixes the local time.
VESK_MESSAGE_LOGGER_EXPORT void printIncludedMessageWithTime(QtMsgType type, const QMessageLogContext &context,
                                                             const QString &message);
VESK_MESSAGE_LOGGER_EXPORT void printIncludedMessage(QtMsgType type, const QMessageLogContext &context,
                                                     const QString &message);

// Adds a class to the filter table and, when method is not empty, the method to the
// class's set. A class with an empty set admits all of its methods.
VESK_MESSAGE_LOGGER_EXPORT void addMessageFilter(const QByteArray &className, const QByteArray &method = QByteArray());
VESK_MESSAGE_LOGGER_EXPORT void clearMessageFilters();

// The decisions of the printers, by message text.
VESK_MESSAGE_LOGGER_EXPORT bool isExcludedMessagePrinted(const QByteArray &message);
VESK_MESSAGE_LOGGER_EXPORT bool isIncludedMessagePrinted(const QByteArray &message);

struct VeskMessageScope
{
    QByteArray className;
    QByteArray method;
};
// The class and method as the including printers read them.
VESK_MESSAGE_LOGGER_EXPORT VeskMessageScope includedMessageScope(const QByteArray &message);
// The class as the excluding printer reads it.
VESK_MESSAGE_LOGGER_EXPORT QByteArray excludedMessageClass(const QByteArray &message);
