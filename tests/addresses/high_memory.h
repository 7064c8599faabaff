// Memory at chosen addresses above 4 GiB for the address tests, kept apart
// from the test so that the platform header stays out of it.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr uint64_t kFourGiB = uint64_t(1) << 32;

// A block at `at` (or, failing that, as high as the system gives), readable
// and writable, and executable when asked; null when there is none.
void* map_high(uint64_t at, size_t size, bool executable);
// Code written into an executable block is made visible to the processor.
void made_executable(void* p, size_t size);
// Reserves what is free below 4 GiB, so that what the library allocates from
// then on lies above it. Linux needs none: its heap and maps lie high already.
void reserve_low_memory();
