// Loads arbitrary bytes as a design map and runs every query and growth
// operation on it, with node ids taken from the map itself and a few that no
// map should hold. A damaged map must never crash or read outside memory;
// the operations answer as they do for missing sections and records.
#include "VelPDMDHJsonManager.h"
#include "VelPDMDHString.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

void Query(VelPDMDHJsonManager& m, const VelPDMDHString& id) {
  VelPDMDHString a, b, c, d, e, f;
  m.GetNodeData(id, a, b, c, d, e, f);
  m.GetNodeProperties(id, a, b, c, d);
  m.GetNodeIDAsInt(a, b);
  m.GetNodeID(a, VelPDMDHString());
  m.GetNodeParentID(id);
  m.IsLeafNodeID(id);
  m.HasProductChangedAfterPreviousConceptPoint(id);
  m.GetSaveTimeStampAfterPreviousConceptPoint(id, a);
}

void Grow(VelPDMDHJsonManager& m, const VelPDMDHString& id) {
  m.AddDesignPoint(id, "point \"q\"\n", "desc\\", "author", "1766400000", "stamp-2", "stamp-3");
  m.AddBranch(id, "branch", "image.png", "desc", "stamp-4", "DmProduct@@b@@A", "DmShape@@b@@A", "author",
              "1766400001");
  m.SetSaveTimeStampAfterPreviousConceptPoint(id, "stamp-5");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > (1u << 16)) return 0;
  const VelPDMDHString text(reinterpret_cast<const char*>(data), static_cast<unsigned int>(size));
  VelPDMDHJsonManager m;
  m.SetToString(text, VelPDMDHString(), VelPDMDHString());

  const unsigned int nodes = m.GetNumNodes();
  std::vector<VelPDMDHString> ids = {VelPDMDHString(), VelPDMDHString("0"), VelPDMDHString("1"),
                                     VelPDMDHString("2"), VelPDMDHString(nodes), VelPDMDHString(nodes + 1)};
  const unsigned int products = m.GetNumProducts();
  m.GetNumPeople();
  for (unsigned int p = 0; p <= products + 1 && p < 64; ++p) {
    VelPDMDHString id, a, b, c, d;
    m.GetProduct(p, id, a, b, c, d);
    ids.push_back(id);
  }
  for (const VelPDMDHString& id : ids) Query(m, id);
  for (const VelPDMDHString& id : ids) Grow(m, id);
  for (const VelPDMDHString& id : ids) Query(m, id);
  m.SetError("error \"text\"");

  // What the operations wrote must load again.
  const char* written = m.ToCharacterString();
  if (!written) __builtin_trap();
  VelPDMDHJsonManager again;
  again.SetToString(VelPDMDHString(written), VelPDMDHString(), VelPDMDHString());
  if (!again.ToCharacterString()) __builtin_trap();
  return 0;
}
