#include "common/namespace_version.hpp"

#include <atomic>

#include "common/cpython_private.hpp"

namespace common {

#if PY_VERSION_HEX >= 0x030C0000

namespace {

// Counts the changes of every watched namespace, of every interpreter: a
// change to one makes all remembered values be read again, which is rare
// and cheap, and no interpreter object lives here.
std::atomic<std::uint64_t> changes{0};

// Called before each change (and at deallocation) of a watched dict.
int count_change(PyDict_WatchEvent, PyObject*, PyObject*, PyObject*) {
    changes.fetch_add(1, std::memory_order_relaxed);
    return 0;
}

}  // namespace

bool NamespaceVersion::watch(PyObject* module) {
    PyObject* dict = PyModule_GetDict(module);  // borrowed
    const int id = PyDict_AddWatcher(count_change);
    if (id < 0) {
        // Only a few watchers per interpreter: without one, no remembering.
        PyErr_Clear();
        return true;
    }
    if (PyDict_Watch(id, dict) < 0) {
        PyDict_ClearWatcher(id);
        return false;
    }
    watcher_plus_one_ = id + 1;
    return true;
}

void NamespaceVersion::stop(PyObject* module) {
    if (watcher_plus_one_ == 0) {
        return;
    }
    PyObject* dict = PyModule_GetDict(module);  // borrowed
    PyObject* pending = PyErr_GetRaisedException();
    const int id = watcher_plus_one_ - 1;
    watcher_plus_one_ = 0;
    if (PyDict_Unwatch(id, dict) < 0 || PyDict_ClearWatcher(id) < 0) {
        PyErr_WriteUnraisable(dict);
    }
    PyErr_SetRaisedException(pending);
}

std::uint64_t NamespaceVersion::current(PyObject*) const {
    return watcher_plus_one_ != 0 ? changes.load(std::memory_order_relaxed) + 1 : 0;
}

#else

bool NamespaceVersion::watch(PyObject*) { return true; }

void NamespaceVersion::stop(PyObject*) {}

std::uint64_t NamespaceVersion::current(PyObject* dict) const {
    return cpython_private::dict_version(dict);
}

#endif

}  // namespace common
