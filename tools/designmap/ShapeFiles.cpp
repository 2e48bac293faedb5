/*
 * Brings triangle meshes in from files and writes them out as binary STL or as OBJ text. Reading
 * hands the path to the host's mesh import after checking it, so that a missing file, a folder and
 * an unreadable file each get their own message. Writing builds the whole file in memory, puts it
 * on disk under a temporary name in the target's folder and renames it into place. Trouble on
 * either way leaves as an exception through Fail or FailUsage.
 */
#include "ShapeFiles.h"

#include "Progress.h"
#include "ToolSession.h"
#include "ToolText.h"

#include "VelPLMMeshImport.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Least significant byte first whatever the machine's own order, as binary STL requires: 258
// (0x00000102) goes out as the bytes 02 01 00 00.
void PutUint32(std::string& out, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// Copies the bit pattern with memcpy, since reading a float through an integer pointer would break
// the language's aliasing rules.
void PutFloat(std::string& out, float value) {
  std::uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  PutUint32(out, bits);
}

// An 80-byte header, a 32-bit triangle count, then 50 bytes a triangle: twelve floats (the normal
// and three corners) and a two-byte attribute count of zero. A box of 12 triangles gives 84 + 600
// = 684 bytes.
std::string StlBytes(const VelTriangleMesh& shape) {
  std::string out(80, '\0');
  // The header must not begin with "solid", by which many readers recognise the text form of STL.
  const char header[] = "designmap shape";
  std::memcpy(&out[0], header, sizeof header - 1);
  PutUint32(out, static_cast<std::uint32_t>(shape.TriangleCount()));
  out.reserve(84 + 50 * shape.TriangleCount());
  for (std::size_t t = 0; t < shape.TriangleCount(); ++t) {
    const float* p[3];
    for (int k = 0; k < 3; ++k) p[k] = &shape.vertices[3 * static_cast<std::size_t>(shape.triangles[3 * t + k])];
    const float u[3] = {p[1][0] - p[0][0], p[1][1] - p[0][1], p[1][2] - p[0][2]};
    const float v[3] = {p[2][0] - p[0][0], p[2][1] - p[0][1], p[2][2] - p[0][2]};
    // The cross product of two edges from the first corner, so the normal follows the winding:
    // corners (0,0,0), (1,0,0), (0,1,0) give (0,0,1).
    float n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
    const float length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    // A triangle without area has no direction; it gets a zero normal, where a division by zero
    // would write NaN.
    for (float& c : n) c = length > 0 ? c / length : 0.0f;
    for (float c : n) PutFloat(out, c);
    for (int k = 0; k < 3; ++k) {
      for (int c = 0; c < 3; ++c) PutFloat(out, p[k][c]);
    }
    out.push_back('\0');
    out.push_back('\0');
  }
  return out;
}

std::string ObjBytes(const VelTriangleMesh& shape) {
  std::string out = "# designmap shape\n";
  char line[128];
  for (std::size_t v = 0; v < shape.VertexCount(); ++v) {
    // Nine significant digits let a float read back to the same value. Such a number takes at most
    // 15 characters, so the line fits its buffer.
    std::snprintf(line, sizeof line, "v %.9g %.9g %.9g\n", shape.vertices[3 * v], shape.vertices[3 * v + 1],
                  shape.vertices[3 * v + 2]);
    out += line;
  }
  for (std::size_t t = 0; t < shape.TriangleCount(); ++t) {
    // OBJ counts vertices from 1: the triangle 0, 1, 2 is written "f 1 2 3".
    std::snprintf(line, sizeof line, "f %u %u %u\n", shape.triangles[3 * t] + 1, shape.triangles[3 * t + 1] + 1,
                  shape.triangles[3 * t + 2] + 1);
    out += line;
  }
  return out;
}

}  // namespace

UpAxis ParseUpAxis(const std::string& text) {
  if (text == "z" || text == "Z") return UpAxis::Z;
  if (text == "y" || text == "Y") return UpAxis::Y;
  FailUsage("BadUpAxis", {text});
}

void TurnYUpToZUp(VelTriangleMesh& shape) {
  for (std::size_t v = 0; v < shape.VertexCount(); ++v) {
    float* p = &shape.vertices[3 * v];
    const float y = p[1];
    // Adding 0.0f turns a negative zero into a plain one, so that z = 0 is not written as "-0".
    // The point (1, 2, 3) becomes (1, -3, 2).
    p[1] = -p[2] + 0.0f;
    p[2] = y;
  }
}

VelTriangleMesh ReadShapeFile(const std::string& given, UpAxis up) {
  const std::string path = UserPath(given);
  std::error_code error;
  const fs::file_status status = fs::status(path, error);
  if (!fs::exists(status)) Fail("NoShapeFile", {given});
  if (!fs::is_regular_file(status)) Fail("ShapeFileNotAFile", {given});
  {
    // Told apart from a file the import cannot make sense of.
    std::ifstream probe(path, std::ios::binary);
    if (!probe.good()) Fail("ShapeFileUnreadable", {given, std::strerror(errno)});
  }
  VelTriangleMesh shape;
  std::string reason;
  HRESULT hr;
  {
    // Progress lives in a block of its own, so it is gone before a failed import is reported.
    Progress progress(ToolText("Tool.Progress.Importing", {fs::path(path).filename().string()}));
    hr = VelPLMMeshImport::ImportMeshFile(VelUnicodeString(path.c_str()), shape, reason);
  }
  if (FAILED(hr)) Fail("ShapeFileNotAMesh", {given, reason}, "ShapeFormats");
  if (up == UpAxis::Y) TurnYUpToZUp(shape);
  return shape;
}

ShapeFormat ShapeFormatOf(const std::string& path) {
  std::string extension = fs::path(path).extension().string();
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (extension == ".stl") return ShapeFormat::Stl;
  if (extension == ".obj") return ShapeFormat::Obj;
  FailUsage("BadShapeOutput", {path});
}

void WriteShapeFile(const VelTriangleMesh& shape, const std::string& given, ShapeFormat format, bool replace) {
  const fs::path path(UserPath(given));
  std::error_code error;
  // Looks at the name itself, so a link counts as present even when it points nowhere. The folder
  // check below follows the link, so a link to a folder is refused like a folder.
  const fs::file_status status = fs::symlink_status(path, error);
  if (fs::exists(status)) {
    if (fs::is_directory(fs::status(path, error))) Fail("OutputIsFolder", {given});
    if (!replace) Fail("OutputExists", {given}, "UseForce");
  }
  // UserPath has made the path absolute, so a bare file name has a parent folder to check too.
  if (!fs::is_directory(path.parent_path(), error)) Fail("NoOutputFolder", {path.parent_path().string()});

  const std::string bytes = format == ShapeFormat::Stl ? StlBytes(shape) : ObjBytes(shape);
  // A name of our own beside the target, made exclusively, so that nothing
  // already there is written over or followed.
  std::string temporary = path.string() + ".designmap-XXXXXX";
  // Fills in the X's in place, so temporary holds the real name from here on. The target's own
  // folder is used because rename cannot move a file between filesystems.
  const int fd = ::mkstemp(&temporary[0]);
  if (fd < 0) Fail("CannotWrite", {given, std::strerror(errno)});
  bool written = true;
  // write may take fewer bytes than offered, so each round goes on from where the last one
  // stopped; a call interrupted by a signal is repeated.
  for (std::size_t at = 0; at < bytes.size();) {
    const ssize_t n = ::write(fd, bytes.data() + at, bytes.size() - at);
    if (n < 0) {
      if (errno == EINTR) continue;
      written = false;
      break;
    }
    at += static_cast<std::size_t>(n);
  }
  const int saved = errno;
  if (::close(fd) != 0) written = false;
  // mkstemp makes the file for its owner only; a shape file is an ordinary
  // file of the user.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  ::chmod(temporary.c_str(), 0666 & ~mask);
  // rename replaces the target in one step, and replaces a link itself, not the file it points to.
  // After a failure the target is as it was and the temporary file is removed.
  if (!written || std::rename(temporary.c_str(), path.c_str()) != 0) {
    const int reason = written ? errno : saved;
    ::unlink(temporary.c_str());
    Fail("CannotWrite", {given, std::strerror(reason)});
  }
}
