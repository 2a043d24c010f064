#pragma once
// What the benchmark's process holds now: its resident set and our heap in
// use (malloc), after giving freed memory back.
#include <malloc.h>
#include <unistd.h>

#include <fstream>

struct Memory {
  double residentKb, heapKb;
};

inline Memory Measured() {
  malloc_trim(0);
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  statm >> pages >> resident;
  const struct mallinfo2 heap = mallinfo2();
  return {resident * sysconf(_SC_PAGESIZE) / 1024.0, heap.uordblks / 1024.0};
}
