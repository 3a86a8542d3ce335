#pragma once

#include <QString>
#include <exception>
#include <typeinfo>

// What reports and logs say about a caught error: its dynamic type, a domain and code (the
// Qt network code for network failures, the type name and 0 for other errors), the description
// it carries and, for the program's own errors, the technical detail.
struct ErrorIdentity
{
    QString type;
    QString domain;
    qint64 code = 0;
    QString description;
    // BrevanoError::detail(); empty for other errors.
    QString failureReason;
    // Whether the error is one of the program's own (a BrevanoError), whose text may be shown.
    bool isOwn = false;

    static ErrorIdentity of(const std::exception &error);
    // The readable (demangled) name of a type, such as "NetworkError" or "std::runtime_error".
    static QString typeName(const std::type_info &type);
};
