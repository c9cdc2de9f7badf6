// Python's pending signals asked for, at most every few milliseconds, by a thread that runs or
// waits for runs with the interpreter lock released.
#include "python/signals.h"

#include <pybind11/pybind11.h>

#include <csignal>

namespace py = pybind11;

namespace nlbar::py_module {

namespace {

// Short beside the 0.1 s within which a Ctrl-C must take effect, long beside the cost of
// taking the lock (which may wait for another thread's Python code to let it go).
constexpr std::chrono::milliseconds kSignalPoll{20};

bool in_main_thread() {
  const py::object main = py::module_::import("threading").attr("main_thread")();
  return main.attr("ident").cast<unsigned long>() == PyThread_get_thread_ident();
}

}  // namespace

// A run shorter than one period never takes the lock: a signal that came before the call has
// had its handler run already.
PythonSignals::PythonSignals()
    : main_thread_(in_main_thread()), next_(std::chrono::steady_clock::now() + kSignalPoll) {}

PythonSignals::~PythonSignals() {
  Py_XDECREF(type_);
  Py_XDECREF(value_);
  Py_XDECREF(traceback_);
}

nlbar::inmem::StopControl PythonSignals::control() {
  nlbar::inmem::StopControl c;
  c.stop = &stop_;
  if (main_thread_) c.poll = [this] { return poll(); };
  return c;
}

// Called by one thread at a time: the calling thread, in its own run or while it waits.
int PythonSignals::poll() {
  const auto now = std::chrono::steady_clock::now();
  if (now < next_) return 0;
  next_ = now + kSignalPoll;
  const PyGILState_STATE held = PyGILState_Ensure();
  int sig = 0;
  if (PyErr_CheckSignals() != 0) {
    PyErr_Fetch(&type_, &value_, &traceback_);
    sig = SIGINT;
  }
  PyGILState_Release(held);
  return sig;
}

void PythonSignals::raise_if_stopped() {
  if (type_ == nullptr) return;
  PyErr_Restore(type_, value_, traceback_);
  type_ = value_ = traceback_ = nullptr;
  throw py::error_already_set();
}

}  // namespace nlbar::py_module
