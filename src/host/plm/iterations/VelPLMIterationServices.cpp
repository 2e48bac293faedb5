#include "VelPLMIterationServices.h"

#include "VelPLMFaults.h"
#include "VelPLMSession.h"
#include "VelPLMShapeSupport.h"
#include "VelPLMStore.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace {

// The content of the state named by stamp: the current content when stamp
// is the current stamp of representationId (not empty), else the
// iteration's, which must belong to representationId when it is given.
HRESULT FindState(VelPLMStore& store, const std::string& representationId, const std::string& stamp,
                  VelPLMMesh& mesh) {
  if (stamp.empty()) return E_INVALIDARG;
  if (!representationId.empty()) {
    VelPLMObjectInfo info;
    const HRESULT hr = store.GetObjectInfo(representationId, info);
    if (FAILED(hr)) return hr;
    if (info.stamp == stamp) {
      const HRESULT read = store.GetRepresentationContent(representationId, mesh);
      return FAILED(read) ? read : S_OK;
    }
  }
  VelPLMIteration iteration;
  VelPLMMesh content;
  const HRESULT hr = store.GetIteration(stamp, iteration, content);
  if (FAILED(hr)) return hr;
  if (!representationId.empty() && iteration.representationId != representationId) return E_INVALIDARG;
  mesh = std::move(content);
  return S_OK;
}

// Days from 1970-01-01 to the calendar day year-month-day (negative before).
std::int64_t DaysSince1970(int year, int month, int day) {
  // Civil-to-days over 400-year eras, with March as the first month so
  // that the leap day ends its year.
  const int y = year - (month <= 2 ? 1 : 0);
  const int era = (y >= 0 ? y : y - 399) / 400;
  const int yearOfEra = y - era * 400;
  const int dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const int dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return static_cast<std::int64_t>(era) * 146097 + dayOfEra - 719468;
}

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// The number written by the count digits of text at from, or -1 when they
// are not all digits.
int DigitsAt(const std::string& text, std::size_t from, std::size_t count) {
  if (from + count > text.size()) return -1;
  int value = 0;
  for (std::size_t i = from; i < from + count; ++i) {
    if (text[i] < '0' || text[i] > '9') return -1;
    value = value * 10 + (text[i] - '0');
  }
  return value;
}

// Reads text as a UTC date-time: "YYYY-MM-DDTHH:MM:SS[.u…]Z" (1 to 6
// digits of fraction) or a decimal count of seconds since 1970. latest is
// the last microsecond it stands for: a time without fraction covers its
// whole second. False when text is neither.
bool ReadDateTime(const std::string& text, std::int64_t& latest) {
  constexpr std::int64_t kMicros = 1000000;
  if (!text.empty() && text.size() <= 12 && text.find_first_not_of("0123456789") == std::string::npos) {
    latest = std::stoll(text) * kMicros + (kMicros - 1);
    return true;
  }
  if (text.size() < 20 || text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' ||
      text[16] != ':' || text.back() != 'Z')
    return false;
  const int year = DigitsAt(text, 0, 4), month = DigitsAt(text, 5, 2), day = DigitsAt(text, 8, 2);
  const int hour = DigitsAt(text, 11, 2), minute = DigitsAt(text, 14, 2), second = DigitsAt(text, 17, 2);
  if (year < 0 || month < 1 || month > 12 || day < 1 || hour < 0 || hour > 23 || minute < 0 || minute > 59 ||
      second < 0 || second > 59)
    return false;
  static const int kDaysInMonth[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const int monthDays = kDaysInMonth[month - 1] + (month == 2 && IsLeapYear(year) ? 1 : 0);
  if (day > monthDays) return false;
  const std::int64_t start =
      ((DaysSince1970(year, month, day) * 24 + hour) * 60 + minute) * 60 * kMicros + second * kMicros;
  if (text.size() == 20) {
    latest = start + (kMicros - 1);
    return true;
  }
  const std::size_t digits = text.size() - 21;  // between the '.' and the 'Z'
  if (text[19] != '.' || digits < 1 || digits > 6) return false;
  int fraction = DigitsAt(text, 20, digits);
  if (fraction < 0) return false;
  for (std::size_t i = digits; i < 6; ++i) fraction *= 10;
  latest = start + fraction;
  return true;
}

// The stamp of the state of representationId whose save is the latest at or
// before the date-time text: among its iterations and its current state,
// by the date each was saved (a restored state keeps the date of its own
// save, so the current state need not be the latest).
HRESULT FindStateAtTime(VelPLMStore& store, const std::string& representationId, const std::string& text,
                        std::string& stamp) {
  std::int64_t latest = 0;
  if (!ReadDateTime(text, latest) || representationId.empty()) return E_INVALIDARG;
  VelPLMObjectInfo info;
  HRESULT hr = store.GetObjectInfo(representationId, info);
  if (FAILED(hr)) return hr;
  std::vector<VelPLMIteration> iterations;
  hr = store.ListIterations(representationId, iterations);
  if (FAILED(hr)) return hr;
  std::vector<std::pair<std::string, std::string>> states;  // (saved date, stamp)
  states.emplace_back(info.modified, info.stamp);
  for (const VelPLMIteration& iteration : iterations) states.emplace_back(iteration.modified, iteration.stamp);
  bool found = false;
  std::int64_t bestSaved = 0;
  for (const auto& state : states) {
    // The database's dates carry all six digits of fraction, so this is
    // the exact microsecond of the save.
    std::int64_t saved = 0;
    if (!ReadDateTime(state.first, saved) || saved > latest) continue;
    if (!found || saved > bestSaved) {
      found = true;
      bestSaved = saved;
      stamp = state.second;
    }
  }
  return found ? S_OK : E_INVALIDARG;
}

}  // namespace

VelPLMIterationServices::VelPLMIterationServices() = default;
VelPLMIterationServices::~VelPLMIterationServices() = default;

HRESULT VelPLMIterationServices::SetRepresentation(VelIAdpPLMIdentificator* representation) {
  VEL_PLM_FAULT_POINT(SetRepresentation);
  if (!representation) {
    representationId_.clear();
    return S_OK;
  }
  VelPLMStore* store = VelPLMSession::Get().Store();
  if (!store) return E_FAIL;
  std::string type;
  bool physical = false;
  const HRESULT hr = store->GetRepresentationKind(representation->PhysicalId(), type, physical);
  if (FAILED(hr)) return hr;
  representationId_ = representation->PhysicalId();
  return S_OK;
}

HRESULT VelPLMIterationServices::OpenIteration(const VelUnicodeString& iteration) {
  VEL_PLM_FAULT_POINT(OpenIteration);
  VelPLMStore* store = VelPLMSession::Get().Store();
  if (!store) return E_FAIL;
  const std::string text = iteration.ToUTF8();
  VelPLMMesh mesh;
  std::string stamp = text;
  HRESULT hr = FindState(*store, representationId_, text, mesh);
  // No stamp it addresses: the navigation by date-time passes a time.
  if (hr == E_INVALIDARG) hr = FindStateAtTime(*store, representationId_, text, stamp);
  if (FAILED(hr)) return hr;
  openedStamp_ = stamp;
  return S_OK;
}

HRESULT VelPLMIterationServices::RestoreIteration(const VelUnicodeString& stamp) {
  VEL_PLM_FAULT_POINT(RestoreIteration);
  if (representationId_.empty()) return E_FAIL;
  VelPLMStore* store = VelPLMSession::Get().Store();
  if (!store) return E_FAIL;
  const std::string text = stamp.ToUTF8();
  return store->Atomically([&]() -> HRESULT {
    VelPLMObjectInfo info;
    HRESULT hr = store->GetObjectInfo(representationId_, info);
    if (FAILED(hr)) return hr;
    if (info.stamp == text) return S_OK;
    VelPLMIteration iteration;
    VelPLMMesh content;
    hr = store->GetIteration(text, iteration, content);
    if (FAILED(hr)) return hr;
    if (iteration.representationId != representationId_) return E_INVALIDARG;
    return store->RestoreIteration(text);
  });
}

HRESULT VelPLMIterationServices::GetIterationPreview(const VelUnicodeString& stamp, float width, float height,
                                                     VelPixelImage*& image) {
  image = nullptr;
  VEL_PLM_FAULT_POINT(GetIterationPreview);
  VelPLMStore* store = VelPLMSession::Get().Store();
  if (!store) return E_FAIL;
  VelPLMMesh mesh;
  const HRESULT hr = FindState(*store, representationId_, stamp.ToUTF8(), mesh);
  if (FAILED(hr)) return hr;
  return VelPLMRenderMesh(std::move(mesh), width, height, image);
}
