// Counts stored in the records of the controls and hosted plug-ins: an int32 that says how many
// elements follow. A stored count is hostile until checked against the bytes the archive holds.
#pragma once

#include <cstdint>

#include "platform/classlib/archive.h"

// Reads an int32 count of elements that take at least min_bytes_each bytes each; a negative
// count or one the archive cannot hold fails the read.
inline int32_t read_record_count(CArchive& ar, uint32_t min_bytes_each) {
  const int32_t count = ar.ReadInt32();
  if (count < 0 || static_cast<uint64_t>(count) * min_bytes_each > ar.GetBytesLeft())
    throw classlib::archive_error(classlib::archive_error::reason::bad_length);
  return count;
}

// Reads and drops n int32 values (n already checked against the archive).
inline void skip_int32s(CArchive& ar, int32_t n) {
  for (int32_t i = 0; i < n; ++i) ar.ReadInt32();
}
