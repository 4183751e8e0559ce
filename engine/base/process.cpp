#include "engine/base/process.h"

#include <unistd.h>

#include <fstream>

namespace tavrin::process {

std::uint64_t residentBytes() {
    // statm: total program size, then resident set, in pages.
    std::uint64_t pages = 0, resident = 0;
    if (!(std::ifstream("/proc/self/statm") >> pages >> resident)) return 0;
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    return pageSize > 0 ? resident * static_cast<std::uint64_t>(pageSize) : 0;
}

}  // namespace tavrin::process
