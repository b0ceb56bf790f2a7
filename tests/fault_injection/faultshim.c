/* Allocation-failure injection for the tests: the module `faultshim`.
 *
 * It arms the allocator of allocator.c, which must be preloaded
 * (LD_PRELOAD), around one Python call.
 */
#define _GNU_SOURCE
#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <dlfcn.h>

/* dlsym gives untyped addresses, so these signatures must be kept equal by hand to those of
   faultshim_arm and faultshim_disarm. */
typedef void (*arm_fn)(long, int);
typedef int (*disarm_fn)(long *);

/* Both stay NULL when the allocator is not preloaded, which is what run() and interposed() test
   for. */
static arm_fn arm;
static disarm_fn disarm;

PyDoc_STRVAR(run_doc,
"run(n, cxx, func, args=(), kwargs=None, /)\n--\n\n"
"Call func(*args, **kwargs) with the n-th allocation of this thread failing\n"
"(n = 0: none fails), counting only the C++ runtime's allocations when cxx\n"
"is true and only the others when it is false. Returns (fired, allocations,\n"
"result, error): whether the failure was injected, how many allocations of\n"
"that kind the call made, its result (None after an error) and the\n"
"exception it raised (or None).");

/* The pending exception, taken (Python 3.11 keeps it as a triple). */
static PyObject *raised_exception(void) {
#if PY_VERSION_HEX >= 0x030C0000
    return PyErr_GetRaisedException();
#else
    PyObject *type, *value, *traceback;
    PyErr_Fetch(&type, &value, &traceback);
    /* Before normalizing, value may be NULL or a bare argument instead of an exception instance. */
    PyErr_NormalizeException(&type, &value, &traceback);
    /* PyErr_Fetch hands the traceback over separately, so it is attached here or the returned
       exception would lack it. */
    if (value != NULL && traceback != NULL) {
        PyException_SetTraceback(value, traceback);
    }
    Py_XDECREF(type);
    Py_XDECREF(traceback);
    return value;
#endif
}

static PyObject *faultshim_run(PyObject *module, PyObject *const *args, Py_ssize_t nargs) {
    (void)module;
    if (nargs < 3 || nargs > 5) {
        PyErr_SetString(PyExc_TypeError, "run() takes from 3 to 5 positional arguments");
        return NULL;
    }
    long n = PyLong_AsLong(args[0]);
    /* PyObject_IsTrue yields exactly 0 or 1, which matters because the allocator compares this
       number directly with its own 0 or 1 test. */
    int cxx = PyObject_IsTrue(args[1]);
    /* -1 is also a valid long, so only a pending exception marks a failed conversion. */
    if ((n == -1 && PyErr_Occurred()) || cxx < 0) {
        return NULL;
    }
    PyObject *func = args[2];
    PyObject *call_args = nargs > 3 ? args[3] : NULL;
    PyObject *call_kwargs = nargs > 4 && args[4] != Py_None ? args[4] : NULL;
    /* Owns the tuple made here when args is omitted; call_args and call_kwargs are otherwise
       borrowed from the caller. Each later exit has to release it. */
    PyObject *empty = NULL;
    if (call_args == NULL) {
        call_args = empty = PyTuple_New(0);
        if (empty == NULL) {
            return NULL;
        }
    }
    if (!PyTuple_Check(call_args) || (call_kwargs != NULL && !PyDict_Check(call_kwargs))) {
        Py_XDECREF(empty);
        PyErr_SetString(PyExc_TypeError, "run() needs a tuple of arguments and a dict of keywords");
        return NULL;
    }

    if (arm == NULL) {
        Py_XDECREF(empty);
        PyErr_SetString(PyExc_RuntimeError, "the fault-injecting allocator is not preloaded");
        return NULL;
    }
    /* Arguments are checked and prepared beforehand, so the armed window holds little more than
       the call itself. */
    arm(n, cxx);
    PyObject *result = PyObject_Call(func, call_args, call_kwargs);
    long allocations = 0;
    /* Disarming comes before the exception is fetched and the outcome tuple is built, so their
       allocations are neither counted nor made to fail. */
    int injected = disarm(&allocations);
    Py_XDECREF(empty);

    /* The exception is taken out of the interpreter first, because Py_BuildValue should not run
       with one pending. */
    PyObject *error = result == NULL ? raised_exception() : NULL;
    /* The O format takes its own references, hence the two releases below. With n = 0, a call that
       makes 12 counted allocations and returns 5 gives (False, 12, 5, None). */
    PyObject *outcome = Py_BuildValue("(OlOO)", injected ? Py_True : Py_False, allocations,
                                      result != NULL ? result : Py_None,
                                      error != NULL ? error : Py_None);
    Py_XDECREF(result);
    Py_XDECREF(error);
    return outcome;
}

/* The allocator counts only when it stands in front: then the process's
 * malloc is the one defined beside faultshim_arm. */
static PyObject *faultshim_interposed(PyObject *module, PyObject *unused) {
    (void)module;
    (void)unused;
    /* Asked of the allocator itself: where the program takes malloc's
     * address (a non-PIE interpreter), every look-up of "malloc" gives the
     * program's own stub, whichever allocator the stub reaches. */
    int (*in_front)(void) = (int (*)(void))dlsym(RTLD_DEFAULT, "faultshim_in_front");
    return PyBool_FromLong(arm != NULL && in_front != NULL && in_front());
}

static PyMethodDef faultshim_methods[] = {
    {"run", (PyCFunction)(void (*)(void))faultshim_run, METH_FASTCALL, run_doc},
    {"interposed", faultshim_interposed, METH_NOARGS,
     "interposed()\n--\n\nTrue when the preloaded allocator stands in front of the process's."},
    {NULL, NULL, 0, NULL},
};

static int faultshim_exec(PyObject *module) {
    (void)module;
    /* Missing symbols are not an error here: the import still succeeds, interposed() answers False
       and run() raises RuntimeError. */
    arm = (arm_fn)dlsym(RTLD_DEFAULT, "faultshim_arm");
    disarm = (disarm_fn)dlsym(RTLD_DEFAULT, "faultshim_disarm");
    return 0;
}

static PyModuleDef_Slot faultshim_slots[] = {
    {Py_mod_exec, faultshim_exec},
    {0, NULL},
};

/* The state size is 0 because the two function pointers are C statics, shared by the whole
   process. */
static struct PyModuleDef faultshim_module = {
    PyModuleDef_HEAD_INIT, "faultshim", "Allocation-failure injection for the tests.", 0,
    faultshim_methods, faultshim_slots, NULL, NULL, NULL,
};

PyMODINIT_FUNC PyInit_faultshim(void) {
    /* Multi-phase initialization: only the definition is returned, and the import machinery then
       creates the module and runs faultshim_exec. */
    return PyModuleDef_Init(&faultshim_module);
}
