/*
 * Maps ASIO's sample type codes to the layouts the shared converters take and to printable names,
 * both looked up in one constant table.
 */
#include "AsioSampleTypes.h"

namespace quorvel::bassasio::asio {

namespace {

struct TypeEntry {
  AsioSampleType type;
  SampleLayout layout;
  const char *name;
};

constexpr ByteOrder kBig = ByteOrder::big;
constexpr ByteOrder kLittle = ByteOrder::little;

// The codes have gaps (4 is followed by 8, 20 by 24), so entries are matched by their type and not
// by position. In a layout the second figure is the bytes a sample takes and the third the bits it
// uses: kInt32Lsb18 fills 4 bytes but carries 18 bits.
const TypeEntry kTypes[] = {
    {kInt16Msb, {false, 2, 16, kBig}, "Int16MSB"},
    {kInt24Msb, {false, 3, 24, kBig}, "Int24MSB"},
    {kInt32Msb, {false, 4, 32, kBig}, "Int32MSB"},
    {kFloat32Msb, {true, 4, 32, kBig}, "Float32MSB"},
    {kFloat64Msb, {true, 8, 64, kBig}, "Float64MSB"},
    {kInt32Msb16, {false, 4, 16, kBig}, "Int32MSB16"},
    {kInt32Msb18, {false, 4, 18, kBig}, "Int32MSB18"},
    {kInt32Msb20, {false, 4, 20, kBig}, "Int32MSB20"},
    {kInt32Msb24, {false, 4, 24, kBig}, "Int32MSB24"},
    {kInt16Lsb, {false, 2, 16, kLittle}, "Int16LSB"},
    {kInt24Lsb, {false, 3, 24, kLittle}, "Int24LSB"},
    {kInt32Lsb, {false, 4, 32, kLittle}, "Int32LSB"},
    {kFloat32Lsb, {true, 4, 32, kLittle}, "Float32LSB"},
    {kFloat64Lsb, {true, 8, 64, kLittle}, "Float64LSB"},
    {kInt32Lsb16, {false, 4, 16, kLittle}, "Int32LSB16"},
    {kInt32Lsb18, {false, 4, 18, kLittle}, "Int32LSB18"},
    {kInt32Lsb20, {false, 4, 20, kLittle}, "Int32LSB20"},
    {kInt32Lsb24, {false, 4, 24, kLittle}, "Int32LSB24"},
};

}  // namespace

std::optional<SampleLayout> layoutOf(AsioSampleType type) {
  for (const TypeEntry &entry : kTypes)
    if (entry.type == type) return entry.layout;
  return std::nullopt;
}

// Never null: a code outside the table gives "unknown", where layoutOf gives nullopt. The text is
// a string literal, so callers may keep the pointer and must not free it.
const char *sampleTypeName(AsioSampleType type) {
  for (const TypeEntry &entry : kTypes)
    if (entry.type == type) return entry.name;
  return "unknown";
}

}  // namespace quorvel::bassasio::asio
