/*
 * Keeps an armed failure and a call count for each fault point in one process-wide registry, and
 * decides at each check whether the call goes on. Tests arm a point by enumerator or by name; a
 * service call then reaches Check through VEL_PLM_FAULT_POINT, which counts the call and uses up
 * the armed fault. The enum, the name table and the registry's arrays all follow the order of the
 * same list, so a point's value finds its data in each of them. Methods that touch the registry
 * hold its mutex, while name lookups read constant data and need no lock.
 */
#include "VelPLMFaults.h"

#include <array>
#include <cstddef>
#include <mutex>

namespace {

// Both numbers are countdowns that Check lowers, not the values as first armed. The default, with
// count 0, means disarmed.
struct Fault {
  HRESULT result = S_OK;
  int skip = 0;
  int count = 0;  // -1: without end
};

struct Entry {
  VelPLMFaultPoint point;
  const char* name;
  const char* meaning;
};

// Entry i describes the point of value i, which lets Name and Meaning index the table without a
// search. #name makes the text from the enumerator itself, so the two cannot differ.
constexpr Entry kEntries[] = {
#define VEL_PLM_FAULT_POINT_ENTRY(name, meaning) {VelPLMFaultPoint::name, #name, meaning},
    VEL_PLM_FAULT_POINTS(VEL_PLM_FAULT_POINT_ENTRY)
#undef VEL_PLM_FAULT_POINT_ENTRY
};
constexpr std::size_t kPointCount = sizeof(kEntries) / sizeof(kEntries[0]);

// The point must be one of the listed enumerators, as the value is used as an index without a
// range check.
std::size_t IndexOf(VelPLMFaultPoint point) { return static_cast<std::size_t>(point); }

struct Registry {
  std::mutex mutex;
  std::array<Fault, kPointCount> faults{};
  std::array<int, kPointCount> calls{};
};

// The registry is built on first use, which C++ makes safe between threads, so it is ready even
// for a call made while other static objects are still being set up.
Registry& Faults() {
  static Registry registry;
  return registry;
}

}  // namespace

// The skip counts from this call on, not from the last Clear, as the call count stays: after 5
// checks, arming with skip 2 lets checks 6 and 7 pass and fails the 8th. A count of 0 disarms the
// point. The result should be a failure code, since VEL_PLM_FAULT_POINT lets a success code pass.
void VelPLMFaults::Arm(VelPLMFaultPoint point, HRESULT result, int count, int skip) {
  Registry& r = Faults();
  std::lock_guard<std::mutex> lock(r.mutex);
  // The fields take skip before count, the reverse of the parameters; both are int, so the
  // compiler would not notice a swap.
  r.faults[IndexOf(point)] = Fault{result, skip, count};
}

// Takes no lock here, because the other Arm locks the mutex itself and std::mutex must not be
// locked twice by one thread.
HRESULT VelPLMFaults::Arm(const std::string& name, HRESULT result, int count, int skip) {
  VelPLMFaultPoint point;
  if (!FromName(name, point)) return E_INVALIDARG;
  Arm(point, result, count, skip);
  return S_OK;
}

void VelPLMFaults::Clear() {
  Registry& r = Faults();
  std::lock_guard<std::mutex> lock(r.mutex);
  r.faults.fill(Fault{});
  r.calls.fill(0);
}

// With count 2 and skip 1, the first call lowers skip to 0 and passes, the second and third fail
// while count goes to 1 and then 0, and the fourth passes again.
HRESULT VelPLMFaults::Check(VelPLMFaultPoint point) {
  Registry& r = Faults();
  std::lock_guard<std::mutex> lock(r.mutex);
  ++r.calls[IndexOf(point)];
  Fault& f = r.faults[IndexOf(point)];
  // Tested before skip, so a disarmed or used-up fault passes at once.
  if (f.count == 0) return S_OK;
  if (f.skip > 0) {
    --f.skip;
    return S_OK;
  }
  // A negative count is never lowered, so such a fault lasts until Clear or a new Arm.
  if (f.count > 0) --f.count;
  return f.result;
}

// A fault still skipping calls counts as armed too: leaving out calls would shift which one fails.
bool VelPLMFaults::AnyArmed() {
  Registry& r = Faults();
  std::lock_guard<std::mutex> lock(r.mutex);
  for (const Fault& f : r.faults) {
    if (f.count != 0) return true;
  }
  return false;
}

int VelPLMFaults::Calls(VelPLMFaultPoint point) {
  Registry& r = Faults();
  std::lock_guard<std::mutex> lock(r.mutex);
  return r.calls[IndexOf(point)];
}

// The vector is built once, on the first call, and the reference stays valid until the program
// ends.
const std::vector<VelPLMFaultPoint>& VelPLMFaults::AllPoints() {
  static const std::vector<VelPLMFaultPoint> points = [] {
    std::vector<VelPLMFaultPoint> all;
    for (const Entry& entry : kEntries) all.push_back(entry.point);
    return all;
  }();
  return points;
}

const char* VelPLMFaults::Name(VelPLMFaultPoint point) { return kEntries[IndexOf(point)].name; }

const char* VelPLMFaults::Meaning(VelPLMFaultPoint point) { return kEntries[IndexOf(point)].meaning; }

// The match is exact, including case: "Save" is found, "save" is not. When nothing matches, point
// is left untouched, so a caller must test the result before using it.
bool VelPLMFaults::FromName(const std::string& name, VelPLMFaultPoint& point) {
  for (const Entry& entry : kEntries) {
    if (name == entry.name) {
      point = entry.point;
      return true;
    }
  }
  return false;
}
