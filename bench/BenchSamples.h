// The figures of one command_bench run, kept by row name for its summary:
// the time of every iteration (so that the summary gives medians, however
// many iterations or repetitions ran) and single values such as bytes.
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

namespace samples {

// Adds one iteration's time, in seconds, to key.
void Record(const std::string& key, double seconds);
// The median of the times recorded under key; 0 when there are none.
double Median(const std::string& key);
bool Has(const std::string& key);

// A single figure under key; a later one replaces it.
void SetValue(const std::string& key, double value);
// True with the figure when one was set.
bool Value(const std::string& key, double& value);

// Seconds since start.
inline double Since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Writes every pending file change to disk (sync). Called after a
// benchmark's setup, before its first timed iteration: the syncs of the
// timed work then wait for its own writes only, not for the megabytes that
// the setup or an earlier benchmark left in the page cache.
void SettleWrites();

// Runs operation once as the timed part of one iteration of a benchmark of
// manual time: the time goes to the state and is recorded under key.
// Returns what operation returned (true: it did what it should).
template <typename Operation>
bool TimeIteration(benchmark::State& state, const std::string& key, Operation&& operation) {
  const auto start = std::chrono::steady_clock::now();
  const bool done = operation();
  const double seconds = Since(start);
  state.SetIterationTime(seconds);
  Record(key, seconds);
  return done;
}

// Runs operation as the timed part of every iteration of state (as
// TimeIteration does), after SettleWrites; the first time it returns false
// the benchmark stops with failure as its error.
template <typename Operation>
void TimeEachIteration(benchmark::State& state, const std::string& key, const char* failure,
                       Operation&& operation) {
  SettleWrites();
  for (auto _ : state) {
    if (!TimeIteration(state, key, operation)) {
      state.SkipWithError(failure);
      break;
    }
  }
}

}  // namespace samples
