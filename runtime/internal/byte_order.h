// Inside the runtime: the whole numbers of file headers, read and written byte by byte whatever
// order the machine keeps them in.
#pragma once

#include <cstdint>

namespace rt::detail {

inline std::uint16_t Le16(const std::uint8_t* at) { return std::uint16_t(at[0] | at[1] << 8); }
inline std::uint32_t Le32(const std::uint8_t* at) {
  return std::uint32_t(Le16(at)) | std::uint32_t(Le16(at + 2)) << 16;
}
inline std::uint16_t Be16(const std::uint8_t* at) { return std::uint16_t(at[0] << 8 | at[1]); }
inline std::uint32_t Be32(const std::uint8_t* at) {
  return std::uint32_t(Be16(at)) << 16 | std::uint32_t(Be16(at + 2));
}
inline void PutLe16(std::uint8_t* at, std::uint16_t v) {
  at[0] = std::uint8_t(v);
  at[1] = std::uint8_t(v >> 8);
}
inline void PutLe32(std::uint8_t* at, std::uint32_t v) {
  PutLe16(at, std::uint16_t(v));
  PutLe16(at + 2, std::uint16_t(v >> 16));
}
// In the order a TIFF header (an Exif block's too) names: "MM" big-endian, "II" little.
inline std::uint16_t U16(const std::uint8_t* at, bool big) { return big ? Be16(at) : Le16(at); }
inline std::uint32_t U32(const std::uint8_t* at, bool big) { return big ? Be32(at) : Le32(at); }

}  // namespace rt::detail
