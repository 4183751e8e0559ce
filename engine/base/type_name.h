#pragma once
// A type's name as written in the source ("std::runtime_error") from the name the compiler
// gives it (std::type_info::name, std::type_index::name).
#include <string>

namespace tavrin {

std::string demangle(const char* typeidName);

}  // namespace tavrin
