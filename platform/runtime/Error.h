#pragma once
// The one error type of the process: a number and a description, as the original runtime raised
// them, plus where it was raised. A procedure's error handler is a catch of zv::Error.
#include <QString>
#include <exception>
#include <source_location>
#include <string>

namespace zv {

// Numbers used across the system.
namespace err {
constexpr long InvalidCall = 5; // "Invalid procedure call or argument"
constexpr long Overflow = 6; // "Overflow"
constexpr long SubscriptRange = 9; // "Subscript out of range"
constexpr long DivisionByZero = 11; // "Division by zero"
constexpr long TypeMismatch = 13; // "Type mismatch"
constexpr long FileNotFound = 53; // "File not found"
constexpr long FileAccess = 75; // "Path/File access error"
constexpr long PathNotFound = 76; // "Path not found"
constexpr long ObjectNotSet = 91; // "Object variable or With block variable not set"
constexpr long InvalidNull = 94; // "Invalid use of Null"
constexpr long NotAGridFile = 321; // "Invalid file format"
constexpr long CannotCreate = 429; // "ActiveX component can't create object"
constexpr long DuplicateKey = 457; // "This key is already associated with an element of this collection"
} // namespace err

class Error : public std::exception {
public:
    explicit Error(long number, const QString &description = QString(), const QString &source = QString(),
                   std::source_location where = std::source_location::current());

    long Number() const { return number_; }
    const QString &Description() const { return description_; }
    const QString &Source() const { return source_; }
    // Source line and function of the raise, for the error log.
    int Line() const { return line_; }
    const char *Function() const { return function_; }

    const char *what() const noexcept override { return what_.c_str(); }

private:
    long number_;
    QString description_;
    QString source_;
    int line_;
    const char *function_;
    std::string what_;
};

// The runtime's own description of an error number ("Type mismatch" for 13); "Application-defined or
// object-defined error" for a number it does not know.
QString ErrorText(long number);

// Whether a system error number means a file may not grow: no space, a quota or a size limit. Each is
// reported as a full disk (61), whatever the write that met it.
bool MeansDiskFull(int systemError);

// Raises the runtime error `number`, with its standard description unless one is given.
[[noreturn]] void Raise(long number, const QString &description = QString(),
                        std::source_location where = std::source_location::current());

} // namespace zv
