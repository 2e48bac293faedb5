// Feeds arbitrary bytes through the map text path: compaction, parsing into
// a datum tree and writing the tree back as map text.
//
// Besides memory safety (the sanitizers) it checks two properties:
//   - compaction is idempotent;
//   - once written, a map text is stable: writing what was read back from a
//     written text gives the same text again;
//   - the one-pass compact writer gives the compacted layout.
#include "VelPDMDHDatum.h"
#include "VelPDMDHString.h"

#include <cstddef>
#include <cstdint>

namespace {

VelPDMDHString WriteCompact(const VelPDMDHString& compact) {
  VelPDMDHDatum root("root", compact);
  root.Parse();
  VelPDMDHString out;
  root.Serialize(out);
  out.RemoveJsonWhitespace();
  VelPDMDHString direct;
  root.SerializeCompact(direct);
  if (!(direct == out)) __builtin_trap();
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > (1u << 20)) return 0;
  VelPDMDHString text(reinterpret_cast<const char*>(data), static_cast<unsigned int>(size));
  text.RemoveJsonWhitespace();

  VelPDMDHString again(text);
  again.RemoveJsonWhitespace();
  if (!(again == text)) __builtin_trap();

  const VelPDMDHString first = WriteCompact(text);
  const VelPDMDHString second = WriteCompact(first);
  const VelPDMDHString third = WriteCompact(second);
  if (!(third == second)) __builtin_trap();
  return 0;
}
