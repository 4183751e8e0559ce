/*
 * Makes mangled type names readable through the C++ ABI's demangler, returning the given name
 * unchanged when demangling fails.
 */
#include "engine/base/type_name.h"

#include <cxxabi.h>

#include <cstdlib>

namespace tavrin {

std::string demangle(const char* typeidName) {
    int status = 0;
    char* demangled = abi::__cxa_demangle(typeidName, nullptr, nullptr, &status);
    std::string name = status == 0 && demangled ? demangled : typeidName;
    std::free(demangled);
    return name;
}

}  // namespace tavrin
