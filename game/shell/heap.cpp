#include "game/shell/heap.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

namespace {

// The heap grows this much at a time, and this much of it is offered huge
// pages: address space only, until touched.
constexpr size_t kHeapStep = 64u << 20;
constexpr uintptr_t kHugePage = 2u << 20;

// A first lobby draw touches about a kilobyte a game for the first time:
// thousands of page faults on a big board, where a few huge pages do. The
// system gives them only where asked (transparent huge pages in "madvise"
// mode), so the heap's reserve asks; where they are off, nothing changes.
void AdviseHugePages() {
  const uintptr_t before = reinterpret_cast<uintptr_t>(sbrk(0));
  // A block the heap's top cannot hold makes it grow by the block and the pad.
  // (Volatile, or the pair is left out as having no effect.)
  void* volatile grow = std::malloc(1u << 20);
  std::free(grow);
  const uintptr_t after = reinterpret_cast<uintptr_t>(sbrk(0));
  if (before == static_cast<uintptr_t>(-1) || after <= before) return;
  const uintptr_t start = (before + kHugePage - 1) & ~(kHugePage - 1);
  const uintptr_t end = after & ~(kHugePage - 1);
  if (end > start) madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
}

}  // namespace

void KeepFreedMemory() {
  mallopt(M_TRIM_THRESHOLD, 512 << 20);
  mallopt(M_MMAP_THRESHOLD, 64 << 20);
  mallopt(M_TOP_PAD, static_cast<int>(kHeapStep));
  AdviseHugePages();
}
