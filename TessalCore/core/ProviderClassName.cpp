/*
 * Turns a provider's dynamic type into a readable name by demangling it and dropping what precedes
 * the last colon.
 */
#include "TessalCore/core/ProviderClassName.h"

#include "TessalCore/core/TessalProvider.h"

#include <cxxabi.h>

#include <cstdlib>
#include <typeinfo>

QString providerClassName(const TessalProvider& provider)
{
    const char* mangled = typeid(provider).name();
    int status = 0;
    char* demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    // When demangling fails, the mangled name is used instead.
    const QString name = QString::fromLatin1(status == 0 && demangled ? demangled : mangled);
    // __cxa_demangle() allocates with malloc(), so the caller must release the buffer with free(),
    // which accepts null.
    std::free(demangled);
    return name.mid(name.lastIndexOf(QLatin1Char(':')) + 1);
}
