// Memory for large buffers: downloads, file contents and the line index of
// Lines. Regions of several MiB are aligned for transparent huge pages on
// Linux, because touching fresh memory a 4 KiB page at a time costs more than
// receiving the bytes that fill it.
#pragma once

#include <cstddef>
#include <memory>

namespace velmora {

void* AllocateLarge(std::size_t bytes);
void FreeLarge(void* memory, std::size_t bytes) noexcept;

struct LargeDeleter {
  std::size_t bytes = 0;
  void operator()(char* memory) const noexcept { FreeLarge(memory, bytes); }
};
using LargeBuffer = std::unique_ptr<char[], LargeDeleter>;

inline LargeBuffer MakeLargeBuffer(std::size_t bytes) {
  return LargeBuffer(static_cast<char*>(AllocateLarge(bytes)), LargeDeleter{bytes});
}

template <typename T>
struct LargeAllocator {
  using value_type = T;
  LargeAllocator() = default;
  template <typename U>
  LargeAllocator(const LargeAllocator<U>&) noexcept {}
  T* allocate(std::size_t count) { return static_cast<T*>(AllocateLarge(count * sizeof(T))); }
  void deallocate(T* memory, std::size_t count) noexcept { FreeLarge(memory, count * sizeof(T)); }
  friend bool operator==(const LargeAllocator&, const LargeAllocator&) { return true; }
};

}  // namespace velmora
