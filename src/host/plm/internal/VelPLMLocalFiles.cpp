#include "VelPLMLocalFiles.h"

#include "VelFile.h"

#include <cstdint>
#include <vector>

HRESULT VelPLMReadLocalFile(const VelUnicodeString& path, std::string& bytes) {
  VelFile file = nullptr;
  if (FAILED(VelFOpen(path, "rb", &file)) || file == nullptr) return E_FAIL;
  std::string content;
  // Read in one go at the size the file has, so that a large file is not
  // copied again and again as the text grows; a file that grows meanwhile
  // is read on to its end.
  std::uint64_t size = 0;
  HRESULT hr = VelFSize(file, &size);
  if (SUCCEEDED(hr) && size > 0) {
    content.resize(static_cast<std::size_t>(size));
    std::size_t read = 0;
    hr = VelFRead(file, &content[0], content.size(), &read);
    content.resize(read);
  }
  std::vector<char> buffer(SUCCEEDED(hr) ? 64 * 1024 : 0);
  while (SUCCEEDED(hr)) {
    std::size_t read = 0;
    hr = VelFRead(file, buffer.data(), buffer.size(), &read);
    if (FAILED(hr) || read == 0) break;
    content.append(buffer.data(), read);
  }
  const HRESULT closed = VelFClose(file);
  if (FAILED(hr) || FAILED(closed)) return E_FAIL;
  bytes.swap(content);
  return S_OK;
}

VelPLMScratchFile::~VelPLMScratchFile() {
  if (file_ != nullptr) VelFDiscard(file_);
}

HRESULT VelPLMScratchFile::Open(const VelUnicodeString& path) {
  if (file_ != nullptr) VelFDiscard(file_);
  file_ = nullptr;
  failed_ = false;
  // A scratch copy: the database holds the durable one, so the replace is
  // whole for every reader but not flushed to the disk.
  if (FAILED(VelFOpen(path, "wbn", &file_)) || file_ == nullptr) {
    file_ = nullptr;
    return E_FAIL;
  }
  return S_OK;
}

HRESULT VelPLMScratchFile::Append(const char* bytes, std::size_t size) {
  if (file_ == nullptr || failed_) return E_FAIL;
  std::size_t written = 0;
  if (size > 0 && FAILED(VelFWrite(file_, bytes, size, &written))) failed_ = true;
  return failed_ ? E_FAIL : S_OK;
}

HRESULT VelPLMScratchFile::Commit() {
  if (file_ == nullptr) return E_FAIL;
  VelFile file = file_;
  file_ = nullptr;
  // Closing puts the new content in place, or discards it after a failed
  // write, so the target is never left half-written.
  return SUCCEEDED(VelFClose(file)) && !failed_ ? S_OK : E_FAIL;
}

std::string VelPLMBaseName(const std::string& path) {
  const std::size_t last = path.find_last_of("/\\");
  return last == std::string::npos ? path : path.substr(last + 1);
}
