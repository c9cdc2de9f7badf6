// Python's signals seen by runs that have released the interpreter lock: the runs of one call
// ask at their statement and increment boundaries, as the commands notice SIGINT, and a
// handler that raises (SIGINT's, by default) stops them all.
#pragma once

#include <Python.h>

#include <atomic>
#include <chrono>

#include "python/run.h"

namespace nlbar::py_module {

class PythonSignals {
 public:
  // With the lock held, in the thread that makes the call.
  PythonSignals();
  ~PythonSignals();
  PythonSignals(const PythonSignals&) = delete;
  PythonSignals& operator=(const PythonSignals&) = delete;

  // The control for the call's runs. Only the main thread runs signal handlers: from any other
  // the runs ask nothing (and never take the lock).
  nlbar::inmem::StopControl control();
  // With the lock held, once the runs have ended: raises (error_already_set) what a handler
  // raised, if one did.
  void raise_if_stopped();

 private:
  int poll();

  bool main_thread_;
  std::atomic<int> stop_{0};
  std::chrono::steady_clock::time_point next_{};
  PyObject* type_ = nullptr;
  PyObject* value_ = nullptr;
  PyObject* traceback_ = nullptr;
};

}  // namespace nlbar::py_module
