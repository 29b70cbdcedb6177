#include "OutputBuffer.h"

#include <cstdint>

#ifdef __linux__
#include <sys/mman.h>
#endif

QByteArray OutputBuffer::allocate(qsizetype size)
{
    QByteArray buffer(size, Qt::Uninitialized);
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    constexpr uintptr_t hugePage = uintptr_t(2) << 20;
    if (size >= qsizetype(2 * hugePage)) {
        // Only the whole huge pages inside the buffer; a refusal just leaves normal pages.
        const auto begin = reinterpret_cast<uintptr_t>(buffer.data());
        const uintptr_t first = (begin + hugePage - 1) & ~(hugePage - 1);
        const uintptr_t last = (begin + uintptr_t(size)) & ~(hugePage - 1);
        if (last > first)
            madvise(reinterpret_cast<void *>(first), last - first, MADV_HUGEPAGE);
    }
#endif
    return buffer;
}
