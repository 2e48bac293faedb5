// A fault sweep: a piece of work run once for every call of every fault
// point it reaches, that call failed (VelPLMFaults) in a run of its own, so
// that every way a host call can fail under it is tried.
#pragma once

#include "VelPLMFaults.h"

#include <gtest/gtest.h>

#include <exception>
#include <functional>
#include <string>

// For each point and each call of it, one run: prepare (a fresh world), then
// run with that call failed with result; check after every run whose armed
// call was reached. The sweep of a point ends at the first run that no
// longer reaches its armed call. A run that throws fails the test and
// counts as failed with E_FAIL: run gets the result to fill in. Stops at a
// fatal failure of prepare. The number of runs.
template <class Outcome>
int SweepEveryFaultCall(HRESULT result, const std::function<void()>& prepare,
                        const std::function<Outcome()>& run, const std::function<void(const Outcome&)>& check) {
  int runs = 0;
  for (VelPLMFaultPoint point : VelPLMFaults::AllPoints()) {
    for (int skip = 0;; ++skip) {
      SCOPED_TRACE(std::string(VelPLMFaults::Name(point)) + " call " + std::to_string(skip + 1));
      prepare();
      if (::testing::Test::HasFatalFailure()) return runs;
      VelPLMFaults::Clear();
      VelPLMFaults::Arm(point, result, 1, skip);
      Outcome outcome;
      try {
        outcome = run();
      } catch (const std::exception& error) {
        ADD_FAILURE() << "the work raised " << error.what();
        outcome.hr = E_FAIL;
      }
      const bool fired = VelPLMFaults::Calls(point) > skip;
      VelPLMFaults::Clear();
      ++runs;
      if (!fired) break;
      check(outcome);
      // A run that fails everywhere would run without end.
      if (skip > 5000) {
        ADD_FAILURE() << "no end to the calls";
        break;
      }
    }
  }
  return runs;
}
