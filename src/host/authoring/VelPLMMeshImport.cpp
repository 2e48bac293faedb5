#include "VelPLMMeshImport.h"

#include "VelFilePath.h"

#include <assimp/Importer.hpp>
#include <assimp/config.h>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

// Gathers the triangles of a scene into one mesh, joining vertices by
// position across all the meshes.
class MeshGatherer {
 public:
  explicit MeshGatherer(const aiScene& scene) : scene_(scene) {}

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

  VelTriangleMesh& Result() { return mesh_; }

 private:
  bool AddMesh(const aiMesh& source, const aiMatrix4x4& transform) {
    // Transformed once per vertex of the source, joined on first use.
    std::vector<std::int64_t> joined(source.mNumVertices, -1);
    for (unsigned int f = 0; f < source.mNumFaces; ++f) {
      const aiFace& face = source.mFaces[f];
      if (face.mNumIndices != 3) continue;  // a point or a line
      std::uint32_t corners[3];
      for (int k = 0; k < 3; ++k) {
        const unsigned int index = face.mIndices[k];
        if (index >= source.mNumVertices) return false;
        if (joined[index] < 0) {
          const aiVector3D p = transform * source.mVertices[index];
          if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) return false;
          joined[index] = Join(p);
        }
        corners[k] = static_cast<std::uint32_t>(joined[index]);
      }
      if (corners[0] == corners[1] || corners[1] == corners[2] || corners[0] == corners[2]) continue;
      mesh_.triangles.insert(mesh_.triangles.end(), corners, corners + 3);
    }
    return true;
  }

  std::uint32_t Join(const aiVector3D& p) {
    // Adding 0.0f turns -0 into +0, so the two zeros are one position.
    const std::array<float, 3> key{p.x + 0.0f, p.y + 0.0f, p.z + 0.0f};
    const auto found = positions_.find(key);
    if (found != positions_.end()) return found->second;
    const auto index = static_cast<std::uint32_t>(mesh_.VertexCount());
    positions_.emplace(key, index);
    mesh_.vertices.insert(mesh_.vertices.end(), key.begin(), key.end());
    return index;
  }

  const aiScene& scene_;
  VelTriangleMesh mesh_;
  std::map<std::array<float, 3>, std::uint32_t> positions_;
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
  // dropping them lets identical positions join within each mesh.
  importer.SetPropertyInteger(AI_CONFIG_PP_RVC_FLAGS, aiComponent_NORMALS | aiComponent_TANGENTS_AND_BITANGENTS |
                                                          aiComponent_COLORS | aiComponent_TEXCOORDS |
                                                          aiComponent_BONEWEIGHTS);
  const aiScene* scene = importer.ReadFile(
      native, aiProcess_RemoveComponent | aiProcess_Triangulate | aiProcess_JoinIdenticalVertices |
                  aiProcess_ValidateDataStructure);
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
