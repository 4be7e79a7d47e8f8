// Large allocations, huge-page aligned where the system offers them.
#include "text/large_memory.h"

#include <new>

#ifdef __linux__
#include <sys/mman.h>
#endif

namespace velmora {
namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;
constexpr std::size_t kSystemPage = 4096;

// Sizes of at least 4 MiB take the aligned path; FreeLarge must get the same byte count
// AllocateLarge got, or it picks the wrong delete.
bool IsHuge(std::size_t bytes) {
  return bytes >= 2 * kHugePage;
}

}  // namespace

void* AllocateLarge(std::size_t bytes) {
  if (!IsHuge(bytes)) return ::operator new(bytes);
  void* memory = ::operator new (bytes, std::align_val_t{kHugePage});
#ifdef __linux__
  // The advised length is rounded down to whole 4 KiB pages: 4194305 bytes give 4194304.
  std::size_t whole_pages = bytes / kSystemPage * kSystemPage;
  ::madvise(memory, whole_pages, MADV_HUGEPAGE);
#endif
  return memory;
}

void FreeLarge(void* memory, std::size_t bytes) noexcept {
  if (memory == nullptr) return;
  if (!IsHuge(bytes)) {
    ::operator delete(memory);
    return;
  }
  ::operator delete (memory, std::align_val_t{kHugePage});
}

}  // namespace velmora
