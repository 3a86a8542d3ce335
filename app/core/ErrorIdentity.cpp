/*
 * Turns a caught exception into the plain values that reports and logs use, choosing the richest
 * source its dynamic type offers.
 */
#include "app/core/ErrorIdentity.h"

#include "app/core/BrevanoError.h"
#include "app/core/NetworkError.h"

#include <cstdlib>
#include <cxxabi.h>
#include <memory>

QString ErrorIdentity::typeName(const std::type_info &type)
{
    int status = 0;
    // The demangler allocates its result with malloc, hence free as the deleter; on failure the
    // mangled name is returned.
    std::unique_ptr<char, decltype(&std::free)> demangled(
        abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), &std::free);
    if (status == 0 && demangled)
        return QString::fromUtf8(demangled.get());
    return QString::fromUtf8(type.name());
}

ErrorIdentity ErrorIdentity::of(const std::exception &error)
{
    ErrorIdentity id;
    id.type = typeName(typeid(error));
    id.domain = id.type;
    if (const auto *network = dynamic_cast<const NetworkError *>(&error)) {
        id.domain = NetworkError::domain();
        id.code = network->code();
    }
    // Tested apart from the network cast, so an error matching both keeps the network code and its
    // own message.
    if (const auto *own = dynamic_cast<const BrevanoError *>(&error)) {
        id.isOwn = true;
        id.description = own->userMessage();
        id.failureReason = own->detail();
    } else {
        id.description = QString::fromUtf8(error.what());
    }
    return id;
}
