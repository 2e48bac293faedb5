/*
 * Keeps two process-wide tables by key: lists of times, which Record extends, and single values,
 * which SetValue overwrites. The readers use find, because operator[] would create an entry for a
 * key that was merely asked about.
 */
#include "BenchSamples.h"

#include <unistd.h>

#include <algorithm>
#include <map>
#include <vector>

namespace {

std::map<std::string, std::vector<double>>& Times() {
  static std::map<std::string, std::vector<double>> times;
  return times;
}

std::map<std::string, double>& Values() {
  static std::map<std::string, double> values;
  return values;
}

}  // namespace

namespace samples {

void Record(const std::string& key, double seconds) { Times()[key].push_back(seconds); }

double Median(const std::string& key) {
  auto it = Times().find(key);
  if (it == Times().end() || it->second.empty()) return 0;
  // Sorts a copy, so the samples keep the order they were recorded in.
  std::vector<double> sorted = it->second;
  std::sort(sorted.begin(), sorted.end());
  const std::size_t n = sorted.size();
  // Times 4, 1, 3, 2 give (2 + 3) / 2 = 2.5; times 4, 1, 3 give 3.
  return n % 2 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2;
}

bool Has(const std::string& key) {
  auto it = Times().find(key);
  return it != Times().end() && !it->second.empty();
}

void SettleWrites() { sync(); }

void SetValue(const std::string& key, double value) { Values()[key] = value; }

bool Value(const std::string& key, double& value) {
  auto it = Values().find(key);
  if (it == Values().end()) return false;
  value = it->second;
  return true;
}

}  // namespace samples
