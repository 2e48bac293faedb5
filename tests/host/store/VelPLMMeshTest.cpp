/*
 * Checks the binary form of a triangle mesh in both directions: a mesh is encoded to bytes,
 * compared with the expected layout, and decoded again to an equal mesh. Malformed meshes and
 * damaged bytes must be refused with the caller's output left as it was. The last test runs
 * decodes in a chosen order, handing each mesh's arrays back through VelKeepPLMMeshStorage so that
 * the next decode may meet leftover storage.
 */
#include "VelPLMMesh.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>

namespace {

VelPLMMesh Triangle() {
  VelPLMMesh mesh;
  mesh.vertices = {0.0f, 0.0f, 0.0f, 1.5f, -2.25f, 0.0f, 0.0f, 1.0f, 3.0e-8f};
  mesh.indices = {0, 1, 2};
  return mesh;
}

}  // namespace

TEST(VelPLMMeshTest, EncodesTheDocumentedLayoutAndReadsItBack) {
  std::string bytes;
  ASSERT_EQ(VelEncodePLMMesh(Triangle(), bytes), S_OK);
  ASSERT_EQ(bytes.size(), 16u + 9 * 4 + 3 * 4);
  EXPECT_EQ(bytes.substr(0, 4), "DMSH");
  // Three little-endian 32-bit numbers follow the magic: version 1, 3 vertices, 1 triangle. The
  // length 12 is passed because the string would otherwise end at the first zero byte.
  EXPECT_EQ(bytes.substr(4, 12), std::string("\x01\0\0\0\x03\0\0\0\x01\0\0\0", 12));
  // 1.5f is 0x3FC00000, little-endian.
  EXPECT_EQ(bytes.substr(16 + 12, 4), std::string("\0\0\xC0\x3F", 4));
  // The indices start after the 16-byte header and 36 bytes of vertices; 4 bytes further is the
  // second one, 1.
  EXPECT_EQ(bytes.substr(16 + 36 + 4, 4), std::string("\x01\0\0\0", 4));

  VelPLMMesh back;
  ASSERT_EQ(VelDecodePLMMesh(bytes, back), S_OK);
  EXPECT_EQ(back, Triangle());

  VelPLMMesh empty;
  ASSERT_EQ(VelEncodePLMMesh(VelPLMMesh(), bytes), S_OK);
  EXPECT_EQ(bytes.size(), 16u);
  EXPECT_EQ(VelDecodePLMMesh(bytes, empty), S_OK);
  EXPECT_EQ(empty, VelPLMMesh());
}

TEST(VelPLMMeshTest, RefusesMalformedMeshes) {
  // Eight floats are no whole number of vertices, four indices no whole number of triangles, and
  // index 3 is one past the last of three vertices.
  VelPLMMesh partialVertex = Triangle();
  partialVertex.vertices.pop_back();
  VelPLMMesh partialTriangle = Triangle();
  partialTriangle.indices.push_back(0);
  VelPLMMesh outOfRange = Triangle();
  outOfRange.indices[2] = 3;
  for (const VelPLMMesh& mesh : {partialVertex, partialTriangle, outOfRange}) {
    std::string bytes = "untouched";
    EXPECT_EQ(VelEncodePLMMesh(mesh, bytes), E_INVALIDARG);
    EXPECT_EQ(bytes, "untouched");
  }
}

TEST(VelPLMMeshTest, RefusesDamagedBytes) {
  std::string good;
  ASSERT_EQ(VelEncodePLMMesh(Triangle(), good), S_OK);
  std::string badIndex = good;
  // The last four bytes are the last index, lowest byte first, so this turns 2 into 7 with only
  // three vertices present.
  badIndex[good.size() - 4] = 7;
  std::string badVersion = good;
  badVersion[4] = 2;
  std::string hugeCount = good;
  // Bytes 8 to 11 hold the vertex count.
  hugeCount.replace(8, 4, std::string("\xFF\xFF\xFF\xFF", 4));
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"short header", good.substr(0, 12)},
      {"wrong magic", "XMSH" + good.substr(4)},
      {"other version", badVersion},
      {"truncated", good.substr(0, good.size() - 1)},
      {"trailing byte", good + "x"},
      {"index out of range", badIndex},
      {"count past the data", hugeCount},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    VelPLMMesh mesh = Triangle();
    // Makes the mesh differ from the one encoded in good, so that a decode which fills its output
    // before failing is noticed.
    mesh.indices[0] = 2;
    const VelPLMMesh before = mesh;
    EXPECT_EQ(VelDecodePLMMesh(c.bytes, mesh), E_FAIL);
    EXPECT_EQ(mesh, before);
  }
}

namespace {

// A mesh of count triangles over count + 2 vertices, every value its own.
VelPLMMesh Strip(std::uint32_t count) {
  VelPLMMesh mesh;
  for (std::uint32_t v = 0; v < count + 2; ++v) {
    mesh.vertices.insert(mesh.vertices.end(), {0.5f * v, 1.0f + v, -0.25f * v});
  }
  for (std::uint32_t t = 0; t < count; ++t) mesh.indices.insert(mesh.indices.end(), {t, t + 1, t + 2});
  return mesh;
}

std::string Encoded(const VelPLMMesh& mesh) {
  std::string bytes;
  // EXPECT, since gtest's ASSERT macros work only in functions returning void.
  EXPECT_EQ(VelEncodePLMMesh(mesh, bytes), S_OK);
  return bytes;
}

}  // namespace

TEST(VelPLMMeshTest, ArraysHandedBackAreWrittenOverByTheNextDecode) {
  // Guards against what a kept array held showing through in the next
  // mesh read: a shorter or longer mesh, the same one again, one whose
  // indices must be checked against fewer vertices, an empty one.
  const VelPLMMesh large = Strip(70000), small = Strip(5), other = Strip(69000);
  // Index 9 would be in range for the 69,002 vertices of the case before it, so a check against
  // leftover vertices would let it pass.
  std::string outOfRange = Encoded(Strip(4));
  outOfRange[outOfRange.size() - 4] = 9;  // the last index, past the six vertices
  const struct {
    const char* name;
    std::string bytes;
    HRESULT expected;
    VelPLMMesh result;  // when read
  } cases[] = {
      {"a large mesh", Encoded(large), S_OK, large},
      {"a small one after it", Encoded(small), S_OK, small},
      {"a large one again", Encoded(large), S_OK, large},
      {"a slightly smaller one", Encoded(other), S_OK, other},
      {"an index past the fewer vertices", outOfRange, E_FAIL, VelPLMMesh()},
      {"the empty mesh", Encoded(VelPLMMesh()), S_OK, VelPLMMesh()},
      {"the large one once more", Encoded(large), S_OK, large},
  };
  // The order of the cases matters: each decode follows the hand-back of the previous mesh's
  // arrays.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    VelPLMMesh mesh = Triangle();
    EXPECT_EQ(VelDecodePLMMesh(c.bytes, mesh), c.expected);
    EXPECT_EQ(mesh, c.expected == S_OK ? c.result : Triangle());
    // Done with it: its arrays go to the next decode.
    VelKeepPLMMeshStorage(std::move(mesh));
  }
}
