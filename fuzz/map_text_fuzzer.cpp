// Feeds arbitrary bytes through the map text path: compaction, parsing into
// a datum tree and writing the tree back as map text.
//
// Besides memory safety (the sanitizers) it checks these properties:
//   - compaction is idempotent;
//   - parsing the bytes as they are builds the tree of the compacted bytes;
//   - once written, a map text is stable: writing what was read back from a
//     written text gives the same text again;
//   - the one-pass compact writer gives the compacted layout.
#include "VelPDMDHDatum.h"
#include "VelPDMDHString.h"

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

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

// Compared with a stack of its own: a text may nest a million deep.
bool SameTree(const VelPDMDHDatum& a, const VelPDMDHDatum& b) {
  std::vector<std::pair<const VelPDMDHDatum*, const VelPDMDHDatum*>> pending{{&a, &b}};
  while (!pending.empty()) {
    const auto [x, y] = pending.back();
    pending.pop_back();
    if (x->KeyView() != y->KeyView() || x->ValueView() != y->ValueView()) return false;
    if (x->GetNumChildren() != y->GetNumChildren()) return false;
    for (unsigned int i = 0; i < x->GetNumChildren(); ++i) pending.emplace_back(x->GetChild(i), y->GetChild(i));
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > (1u << 20)) return 0;
  VelPDMDHString text(reinterpret_cast<const char*>(data), static_cast<unsigned int>(size));
  VelPDMDHDatum raw("root", text);
  raw.Parse();
  text.RemoveJsonWhitespace();
  VelPDMDHDatum compacted("root", text);
  compacted.Parse();
  if (!SameTree(raw, compacted)) __builtin_trap();

  VelPDMDHString again(text);
  again.RemoveJsonWhitespace();
  if (!(again == text)) __builtin_trap();

  const VelPDMDHString first = WriteCompact(text);
  const VelPDMDHString second = WriteCompact(first);
  const VelPDMDHString third = WriteCompact(second);
  if (!(third == second)) __builtin_trap();
  return 0;
}
