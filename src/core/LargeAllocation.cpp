#include "LargeAllocation.h"

#include <cstdint>

#ifdef __linux__
#include <sys/mman.h>
#endif

namespace {

// Asks the kernel to back the whole 2 MiB pages inside [data, data + size) with huge pages.
// It must come before the pages are first touched: a page that is already there stays small.
void adviseHugePages(char *data, qsizetype size)
{
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    if (size < LargeAllocation::HugePageThreshold)
        return;
    constexpr uintptr_t hugePage = uintptr_t(2) << 20;
    const auto begin = reinterpret_cast<uintptr_t>(data);
    const uintptr_t first = (begin + hugePage - 1) & ~(hugePage - 1);
    const uintptr_t last = (begin + uintptr_t(size)) & ~(hugePage - 1);
    if (last <= first)
        return;
    // The result is ignored on purpose: the advice only changes how the memory is backed, never
    // what it holds. Where the kernel has no transparent huge pages, has them switched off, or
    // has none free, the array simply stays on normal pages, as fully usable as before; the
    // only loss is speed, which is nothing to report to the user.
    (void)madvise(reinterpret_cast<void *>(first), last - first, MADV_HUGEPAGE);
#else
    (void)data;
    (void)size;
#endif
}

} // namespace

QByteArray LargeAllocation::uninitialized(qsizetype size, qsizetype capacity)
{
    if (capacity <= size) {
        QByteArray bytes(size, Qt::Uninitialized);
        adviseHugePages(bytes.data(), size);
        return bytes;
    }
    QByteArray bytes;
    bytes.reserve(capacity);
    adviseHugePages(bytes.data(), bytes.capacity());
    bytes.resize(size);
    return bytes;
}
