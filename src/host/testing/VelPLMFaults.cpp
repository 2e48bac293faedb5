#include "VelPLMFaults.h"

#include <map>
#include <mutex>

namespace {

struct Fault {
  HRESULT result = S_OK;
  int skip = 0;
  int count = 0;  // -1: without end
};

struct Registry {
  std::mutex mutex;
  std::map<std::string, Fault> faults;
  std::map<std::string, int> calls;
};

Registry& Faults() {
  static Registry registry;
  return registry;
}

}  // namespace

void VelPLMFaults::Arm(const std::string& service, HRESULT result, int count, int skip) {
  Registry& r = Faults();
  std::lock_guard<std::mutex> lock(r.mutex);
  r.faults[service] = Fault{result, skip, count};
}

void VelPLMFaults::Clear() {
  Registry& r = Faults();
  std::lock_guard<std::mutex> lock(r.mutex);
  r.faults.clear();
  r.calls.clear();
}

HRESULT VelPLMFaults::Check(const std::string& service) {
  Registry& r = Faults();
  std::lock_guard<std::mutex> lock(r.mutex);
  ++r.calls[service];
  auto it = r.faults.find(service);
  if (it == r.faults.end()) return S_OK;
  Fault& f = it->second;
  if (f.skip > 0) {
    --f.skip;
    return S_OK;
  }
  if (f.count == 0) return S_OK;
  if (f.count > 0) --f.count;
  return f.result;
}

int VelPLMFaults::Calls(const std::string& service) {
  Registry& r = Faults();
  std::lock_guard<std::mutex> lock(r.mutex);
  auto it = r.calls.find(service);
  return it == r.calls.end() ? 0 : it->second;
}
