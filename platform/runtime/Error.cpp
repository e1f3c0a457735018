/*
 * Builds the error object that Raise throws and supplies the standard text for its number.
 */
#include "runtime/Error.h"

#include <cerrno>

namespace zv {

// A null description asks for the standard text of `number`; an empty one that is not null stays
// empty. `what_` is declared last, so it is built from the description already chosen, and it is
// stored because what() hands out a pointer into it. Error(13) gives "13 / Type mismatch".
Error::Error(long number, const QString &description, const QString &source, std::source_location where)
    : number_(number), description_(description.isNull() ? ErrorText(number) : description), source_(source),
      line_(static_cast<int>(where.line())), function_(where.function_name()),
      what_(QStringLiteral("%1 / %2").arg(number).arg(description_).toStdString())
{}

bool MeansDiskFull(int systemError)
{
    // These are errno values, so a caller must save errno before another system call replaces it.
    return systemError == ENOSPC || systemError == EDQUOT || systemError == EFBIG;
}

QString ErrorText(long number)
{
    // Numbers without a case of their own share the default text, so that text alone does not tell
    // which number was raised.
    switch (number) {
    case 3: return QStringLiteral("Return without GoSub");
    case 5: return QStringLiteral("Invalid procedure call or argument");
    case 6: return QStringLiteral("Overflow");
    case 7: return QStringLiteral("Out of memory");
    case 9: return QStringLiteral("Subscript out of range");
    case 11: return QStringLiteral("Division by zero");
    case 13: return QStringLiteral("Type mismatch");
    case 52: return QStringLiteral("Bad file name or number");
    case 53: return QStringLiteral("File not found");
    case 54: return QStringLiteral("Bad file mode");
    case 55: return QStringLiteral("File already open");
    case 57: return QStringLiteral("Device I/O error");
    case 58: return QStringLiteral("File already exists");
    case 61: return QStringLiteral("Disk full");
    case 62: return QStringLiteral("Input past end of file");
    case 67: return QStringLiteral("Too many files");
    case 68: return QStringLiteral("Device unavailable");
    case 70: return QStringLiteral("Permission denied");
    case 71: return QStringLiteral("Disk not ready");
    case 75: return QStringLiteral("Path/File access error");
    case 76: return QStringLiteral("Path not found");
    case 91: return QStringLiteral("Object variable or With block variable not set");
    case 92: return QStringLiteral("For loop not initialized");
    case 94: return QStringLiteral("Invalid use of Null");
    case 282: return QStringLiteral("No foreign application responded to a DDE initiate");
    case 285: return QStringLiteral("Foreign application won't perform DDE method or operation");
    case 286: return QStringLiteral("Timeout while waiting for DDE response");
    case 297: return QStringLiteral("Can't set LinkMode; invalid LinkTopic");
    case 321: return QStringLiteral("Invalid file format");
    case 380: return QStringLiteral("Invalid property value");
    case 424: return QStringLiteral("Object required");
    case 429: return QStringLiteral("ActiveX component can't create object");
    case 438: return QStringLiteral("Object doesn't support this property or method");
    case 440: return QStringLiteral("Automation error");
    case 445: return QStringLiteral("Object doesn't support this action");
    case 457: return QStringLiteral("This key is already associated with an element of this collection");
    default: return QStringLiteral("Application-defined or object-defined error");
    }
}

void Raise(long number, const QString &description, std::source_location where)
{
    // `where` is handed on explicitly: its default was filled in at the call of Raise, whereas
    // leaving it out here would record this line for every error raised this way.
    throw Error(number, description, QString(), where);
}

} // namespace zv
