#include "VelPLMMeshImport.h"

#include "VelFilePath.h"

#include <assimp/Importer.hpp>
#include <assimp/config.h>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

// The vertices of the mesh being built, found by position: an open
// addressing table of vertex numbers (plus one; 0 is an empty slot),
// compared with the positions the mesh holds, so that the table costs four
// bytes a slot and no node per vertex.
class PositionTable {
 public:
  explicit PositionTable(VelTriangleMesh& mesh) : mesh_(mesh), slots_(kFirstSize, 0), mask_(kFirstSize - 1) {}

  // The number of the vertex at p, added to the mesh when it has none yet.
  std::uint32_t Join(const aiVector3D& p) {
    // Adding 0.0f turns -0 into +0, so the two zeros are one position;
    // other positions are one when their bits are.
    const float position[3] = {p.x + 0.0f, p.y + 0.0f, p.z + 0.0f};
    std::uint32_t bits[3];
    std::memcpy(bits, position, sizeof bits);
    for (std::size_t at = Hash(bits) & mask_;; at = (at + 1) & mask_) {
      const std::uint32_t slot = slots_[at];
      if (slot == 0) break;
      if (std::memcmp(&mesh_.vertices[3 * static_cast<std::size_t>(slot - 1)], position, sizeof position) == 0) {
        return slot - 1;
      }
    }
    const auto index = static_cast<std::uint32_t>(mesh_.VertexCount());
    mesh_.vertices.insert(mesh_.vertices.end(), position, position + 3);
    // At most half full, so that probes stay short.
    if (2 * (static_cast<std::size_t>(index) + 1) > slots_.size()) {
      Grow();
    } else {
      Place(bits, index);
    }
    return index;
  }

 private:
  static constexpr std::size_t kFirstSize = 1 << 12;

  static std::size_t Hash(const std::uint32_t* bits) {
    std::uint64_t h = bits[0] * 0x9E3779B97F4A7C15ull;
    h ^= (bits[1] + 0x7F4A7C15ull) * 0xC2B2AE3D27D4EB4Full;
    h ^= (bits[2] + 0x165667B1ull) * 0x94D049BB133111EBull;
    return static_cast<std::size_t>(h ^ (h >> 31));
  }

  void Place(const std::uint32_t* bits, std::uint32_t index) {
    std::size_t at = Hash(bits) & mask_;
    while (slots_[at] != 0) at = (at + 1) & mask_;
    slots_[at] = index + 1;
  }

  // Twice the slots, every vertex placed again.
  void Grow() {
    slots_.assign(2 * slots_.size(), 0);
    mask_ = slots_.size() - 1;
    for (std::uint32_t index = 0; index < mesh_.VertexCount(); ++index) {
      std::uint32_t bits[3];
      std::memcpy(bits, &mesh_.vertices[3 * static_cast<std::size_t>(index)], sizeof bits);
      Place(bits, index);
    }
  }

  VelTriangleMesh& mesh_;
  std::vector<std::uint32_t> slots_;
  std::size_t mask_;
};

// Gathers the triangles of a scene into one mesh, joining vertices by
// position across all the meshes. The join is the only one: asking the
// import library to join vertices as well would only make it build a
// second, larger index of the same positions.
class MeshGatherer {
 public:
  explicit MeshGatherer(const aiScene& scene) : scene_(scene), positions_(mesh_) {
    // Room for every triangle of a scene whose meshes are each placed once;
    // vertices get room for every corner, which costs address space only,
    // as pages are taken when first written.
    std::size_t faces = 0, corners = 0;
    for (unsigned int m = 0; m < scene.mNumMeshes; ++m) {
      faces += scene.mMeshes[m]->mNumFaces;
      corners += scene.mMeshes[m]->mNumVertices;
    }
    mesh_.triangles.reserve(3 * faces);
    mesh_.vertices.reserve(3 * corners);
  }

  // false when a coordinate is not finite.
  bool Walk(const aiNode& node, const aiMatrix4x4& parent) {
    const aiMatrix4x4 transform = parent * node.mTransformation;
    for (unsigned int m = 0; m < node.mNumMeshes; ++m) {
      if (node.mMeshes[m] >= scene_.mNumMeshes) continue;
      if (!AddMesh(*scene_.mMeshes[node.mMeshes[m]], transform)) return false;
    }
    for (unsigned int c = 0; c < node.mNumChildren; ++c) {
      if (node.mChildren[c] && !Walk(*node.mChildren[c], transform)) return false;
    }
    return true;
  }

  // The mesh gathered, its vertex array no larger than it needs.
  VelTriangleMesh& Result() {
    mesh_.vertices.shrink_to_fit();
    return mesh_;
  }

 private:
  bool AddMesh(const aiMesh& source, const aiMatrix4x4& transform) {
    for (unsigned int f = 0; f < source.mNumFaces; ++f) {
      const aiFace& face = source.mFaces[f];
      if (face.mNumIndices != 3) continue;  // a point or a line
      std::uint32_t corners[3];
      for (int k = 0; k < 3; ++k) {
        const unsigned int index = face.mIndices[k];
        if (index >= source.mNumVertices) return false;
        // A corner shared by several faces is placed and looked up again
        // for each: cheaper than a table of the source's vertices, which
        // for a file that repeats every corner (STL) would be as large as
        // the mesh itself.
        const aiVector3D p = transform * source.mVertices[index];
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) return false;
        corners[k] = positions_.Join(p);
      }
      if (corners[0] == corners[1] || corners[1] == corners[2] || corners[0] == corners[2]) continue;
      mesh_.triangles.insert(mesh_.triangles.end(), corners, corners + 3);
    }
    return true;
  }

  const aiScene& scene_;
  VelTriangleMesh mesh_;
  PositionTable positions_;
};

}  // namespace

HRESULT VelPLMMeshImport::ImportMeshFile(const VelUnicodeString& path, VelTriangleMesh& mesh, std::string& error) {
  const std::string shown = path.ToUTF8();
  const std::string native = VelFilePath::NativeForm(path);
  if (path.IsEmpty()) {
    error = "mesh import: no file was named";
    return E_FAIL;
  }
  if (!VelFilePath(path).IsFile()) {
    error = "mesh import: no such file: " + shown;
    return E_FAIL;
  }

  Assimp::Importer importer;
  // The shape keeps the file's own axes.
  importer.SetPropertyBool(AI_CONFIG_IMPORT_COLLADA_IGNORE_UP_DIRECTION, true);
  // Normals, colours and texture coordinates play no part in the shape:
  // dropping them as soon as the file is read frees their memory before
  // the vertices are joined.
  importer.SetPropertyInteger(AI_CONFIG_PP_RVC_FLAGS, aiComponent_NORMALS | aiComponent_TANGENTS_AND_BITANGENTS |
                                                          aiComponent_COLORS | aiComponent_TEXCOORDS |
                                                          aiComponent_BONEWEIGHTS);
  const aiScene* scene =
      importer.ReadFile(native, aiProcess_RemoveComponent | aiProcess_Triangulate | aiProcess_ValidateDataStructure);
  if (!scene) {
    const char* reason = importer.GetErrorString();
    error = "mesh import: cannot read " + shown + ": " + (reason && *reason ? reason : "unknown error");
    return E_FAIL;
  }
  if ((scene->mFlags & AI_SCENE_FLAGS_INCOMPLETE) || !scene->mRootNode) {
    error = "mesh import: " + shown + " holds no complete scene";
    return E_FAIL;
  }

  MeshGatherer gatherer(*scene);
  if (!gatherer.Walk(*scene->mRootNode, aiMatrix4x4())) {
    error = "mesh import: " + shown + " holds a coordinate that is not a finite number";
    return E_FAIL;
  }
  if (gatherer.Result().IsEmpty()) {
    error = "mesh import: " + shown + " holds no triangle";
    return E_FAIL;
  }
  mesh = std::move(gatherer.Result());
  error.clear();
  return S_OK;
}
