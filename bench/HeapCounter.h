// Every heap allocation of a benchmark program, counted: HeapCounter.cpp
// replaces the global operator new (plain, nothrow and aligned, the last being
// what MemAlloc uses), so a benchmark can show that a pass allocates nothing.
// Link HeapCounter.cpp into a program once.
#pragma once

#include <cstddef>

std::size_t BenchHeapAllocations();
