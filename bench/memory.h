// Resident memory of this process, for the benchmarks' peak-memory counters.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <cstring>

// Kilobytes of resident memory now ("VmRSS:"), or at the peak since the last reset ("VmHWM:").
inline long Resident(const char* field) {
  FILE* f = std::fopen("/proc/self/status", "r");
  char line[256];
  long kb = 0;
  while (f && std::fgets(line, sizeof line, f))
    if (std::strncmp(line, field, std::strlen(field)) == 0)
      kb = std::atol(line + std::strlen(field));
  if (f) std::fclose(f);
  return kb;
}

// Starts a new peak from the memory resident now.
inline void ResetPeak() {
  if (FILE* f = std::fopen("/proc/self/clear_refs", "w")) {
    std::fputs("5", f);
    std::fclose(f);
  }
}
