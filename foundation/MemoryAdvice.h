#pragma once

#include <cstddef>

namespace qv {

// Asks the kernel to back a large, freshly allocated buffer with huge pages
// where it can: filling such a buffer then takes a few hundred page faults
// fewer per megabyte, which shows in book loads. Only a hint; small buffers
// and systems without the feature are left alone.
void adviseLargeBuffer(void *data, std::size_t bytes);

} // namespace qv
