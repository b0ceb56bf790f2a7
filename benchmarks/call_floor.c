/* The least work four benchmark rows must do, and nothing else: for the
 * two call-bound rows, the calls into Python code they cannot avoid (no
 * checks, no messages, no logging, every name built once and every call
 * through vectorcall); for the report entries, the messages joined and the
 * dicts built. What is left of the build's time above these is its own
 * work. Built and loaded by call_floor.py. */
#define PY_SSIZE_T_CLEAN
#include <Python.h>

#if PY_VERSION_HEX >= 0x030D0000
#define lookup_attr PyObject_GetOptionalAttr
#else
#define lookup_attr _PyObject_LookupAttr
#endif

static PyObject *n_locator, *n_count, *n_url, *n_evaluate, *n_is_visible, *n_nth_index,
    *n_script, *n_element_locator, *n_scenario, *n_feature, *n_name, *n_set_healing_context,
    *n_before_step, *n_after_step, *n_ostrel_enabled, *n_keywords;

/* _verify_selector(page, selector) with one visible match on an ordinary
 * page: page.locator(selector).count(), self._verified_nth_index = None,
 * page.url, page.evaluate(<body class>), locator.is_visible(). */
static PyObject *verify_one_match(PyObject *module, PyObject *const *args, Py_ssize_t nargs) {
    (void)module;
    if (nargs != 3) {
        PyErr_SetString(PyExc_TypeError, "verify_one_match(manager, page, selector)");
        return NULL;
    }
    PyObject *manager = args[0], *page = args[1];
    PyObject *call[3] = {NULL, page, args[2]};
    const size_t method = 1 | PY_VECTORCALL_ARGUMENTS_OFFSET;
    PyObject *locator = PyObject_VectorcallMethod(n_locator, call + 1, method + 1, NULL);
    if (locator == NULL) {
        return NULL;
    }
    PyObject *self_only[2] = {NULL, locator};
    PyObject *count = PyObject_VectorcallMethod(n_count, self_only + 1, method, NULL);
    PyObject *url = count != NULL && PyObject_SetAttr(manager, n_nth_index, Py_None) == 0
                        ? PyObject_GetAttr(page, n_url)
                        : NULL;
    call[2] = n_script;
    PyObject *body = url != NULL ? PyObject_VectorcallMethod(n_evaluate, call + 1, method + 1, NULL)
                                 : NULL;
    PyObject *visible =
        body != NULL ? PyObject_VectorcallMethod(n_is_visible, self_only + 1, method, NULL) : NULL;
    Py_XDECREF(count);
    Py_XDECREF(url);
    Py_XDECREF(body);
    Py_DECREF(locator);
    if (visible == NULL) {
        return NULL;
    }
    Py_DECREF(visible);
    Py_RETURN_TRUE;
}

static PyObject *name_of(PyObject *context, PyObject *attribute) {
    PyObject *holder = PyObject_GetAttr(context, attribute);
    if (holder == NULL) {
        return NULL;
    }
    PyObject *name = PyObject_GetAttr(holder, n_name);
    Py_DECREF(holder);
    return name;
}

/* before_step + after_step on a context with a locator, a scenario and a
 * feature: what they read and call in Python code, given the action
 * inferred (the build's own work) and the plug-in manager and soft-assertion
 * hook already looked up. */
static PyObject *step_hooks(PyObject *module, PyObject *const *args, Py_ssize_t nargs) {
    (void)module;
    if (nargs != 5) {
        PyErr_SetString(PyExc_TypeError,
                        "step_hooks(context, step, action, plugins, soft_assertions)");
        return NULL;
    }
    PyObject *context = args[0], *step = args[1], *action = args[2], *plugins = args[3];
    PyObject *soft_assertions = args[4];
    PyObject *found = NULL;
    if (lookup_attr(context, n_element_locator, &found) <= 0) {
        return NULL;
    }
    Py_DECREF(found);
    PyObject *scenario = name_of(context, n_scenario);
    PyObject *feature = scenario != NULL ? name_of(context, n_feature) : NULL;
    PyObject *locator = feature != NULL ? PyObject_GetAttr(context, n_element_locator) : NULL;
    PyObject *text = locator != NULL ? PyObject_GetAttr(step, n_name) : NULL;
    PyObject *result = NULL;
    if (text != NULL) {
        PyObject *call[6] = {NULL, locator, text, scenario, feature, action};
        result = PyObject_VectorcallMethod(n_set_healing_context, call + 1,
                                           1 | PY_VECTORCALL_ARGUMENTS_OFFSET, n_keywords);
    }
    Py_XDECREF(scenario);
    Py_XDECREF(feature);
    Py_XDECREF(locator);
    Py_XDECREF(text);
    if (result == NULL) {
        return NULL;
    }
    Py_DECREF(result);
    PyObject *hook_args[4] = {NULL, plugins, context, step};
    const size_t three = 3 | PY_VECTORCALL_ARGUMENTS_OFFSET;
    PyObject *before = PyObject_VectorcallMethod(n_before_step, hook_args + 1, three, NULL);
    PyObject *soft = before != NULL ? PyObject_Vectorcall(soft_assertions, hook_args + 2,
                                                          2 | PY_VECTORCALL_ARGUMENTS_OFFSET, NULL)
                                    : NULL;
    PyObject *after = soft != NULL ? PyObject_VectorcallMethod(n_after_step, hook_args + 1, three,
                                                               NULL)
                                   : NULL;
    int enabled = after != NULL ? lookup_attr(context, n_ostrel_enabled, &found) : -1;
    Py_XDECREF(before);
    Py_XDECREF(soft);
    Py_XDECREF(after);
    if (enabled < 0) {
        return NULL;
    }
    Py_XDECREF(found);
    Py_RETURN_NONE;
}

/* get_healing_report_entries over a list of log entries: per entry, its
 * message joined from the fixed pieces and its two selectors, and a new
 * dict of seven items. `keys`: the seven output keys, then "success",
 * "original_selector", "suggested_selector" and the four copied keys as read;
 * `texts`: the type, the two statuses, then three message pieces for a
 * healing and three for a failure. */
static PyObject *report_entries(PyObject *module, PyObject *const *args, Py_ssize_t nargs) {
    (void)module;
    if (nargs != 3 || !PyList_CheckExact(args[0]) || !PyTuple_CheckExact(args[1]) ||
        PyTuple_GET_SIZE(args[1]) != 14 || !PyTuple_CheckExact(args[2]) ||
        PyTuple_GET_SIZE(args[2]) != 9) {
        PyErr_SetString(PyExc_TypeError, "report_entries(log, keys, texts)");
        return NULL;
    }
    PyObject *log = args[0], *keys = args[1], *texts = args[2];
    PyObject *empty = PyUnicode_New(0, 0);
    PyObject *entries = PyList_New(PyList_GET_SIZE(log));
    if (empty == NULL || entries == NULL) {
        Py_XDECREF(empty);
        Py_XDECREF(entries);
        return NULL;
    }
    for (Py_ssize_t i = 0; i < PyList_GET_SIZE(log); ++i) {
        PyObject *entry = PyList_GET_ITEM(log, i);
        PyObject *success = PyDict_GetItemWithError(entry, PyTuple_GET_ITEM(keys, 7));
        PyObject *original = PyDict_GetItemWithError(entry, PyTuple_GET_ITEM(keys, 8));
        PyObject *suggested = PyDict_GetItemWithError(entry, PyTuple_GET_ITEM(keys, 9));
        if (success == NULL || original == NULL || suggested == NULL) {
            goto failed;
        }
        const int healed = PyObject_IsTrue(success);
        const Py_ssize_t piece = healed ? 3 : 6;
        PyObject *parts = PyTuple_Pack(5, PyTuple_GET_ITEM(texts, piece), original,
                                       PyTuple_GET_ITEM(texts, piece + 1), suggested,
                                       PyTuple_GET_ITEM(texts, piece + 2));
        PyObject *message = parts != NULL ? PyUnicode_Join(empty, parts) : NULL;
        Py_XDECREF(parts);
        PyObject *dict = message != NULL ? PyDict_New() : NULL;
        if (dict == NULL) {
            Py_XDECREF(message);
            goto failed;
        }
        PyObject *values[7] = {PyTuple_GET_ITEM(texts, 0), PyTuple_GET_ITEM(texts, healed ? 1 : 2),
                               message};
        for (Py_ssize_t k = 3; k < 7; ++k) {
            values[k] = PyDict_GetItemWithError(entry, PyTuple_GET_ITEM(keys, 7 + k));
        }
        int ok = 1;
        for (Py_ssize_t k = 0; k < 7 && ok; ++k) {
            ok = values[k] != NULL && PyDict_SetItem(dict, PyTuple_GET_ITEM(keys, k), values[k]) == 0;
        }
        Py_DECREF(message);
        if (!ok) {
            Py_DECREF(dict);
            goto failed;
        }
        PyList_SET_ITEM(entries, i, dict);
    }
    Py_DECREF(empty);
    return entries;
failed:
    Py_DECREF(empty);
    Py_DECREF(entries);
    if (!PyErr_Occurred()) {
        PyErr_SetString(PyExc_KeyError, "an entry lacks a key");
    }
    return NULL;
}

static PyMethodDef methods[] = {
    {"report_entries", (PyCFunction)(void (*)(void))report_entries, METH_FASTCALL, NULL},
    {"verify_one_match", (PyCFunction)(void (*)(void))verify_one_match, METH_FASTCALL, NULL},
    {"step_hooks", (PyCFunction)(void (*)(void))step_hooks, METH_FASTCALL, NULL},
    {NULL, NULL, 0, NULL},
};

static struct PyModuleDef module_def = {PyModuleDef_HEAD_INIT, "call_floor", NULL, -1, methods};

static int intern(PyObject **slot, const char *text) {
    *slot = PyUnicode_InternFromString(text);
    return *slot != NULL ? 0 : -1;
}

PyMODINIT_FUNC PyInit_call_floor(void) {
    if (intern(&n_locator, "locator") || intern(&n_count, "count") || intern(&n_url, "url") ||
        intern(&n_evaluate, "evaluate") || intern(&n_is_visible, "is_visible") ||
        intern(&n_nth_index, "_verified_nth_index") ||
        intern(&n_script, "() => document.body.className") ||
        intern(&n_element_locator, "element_locator") || intern(&n_scenario, "scenario") ||
        intern(&n_feature, "feature") || intern(&n_name, "name") ||
        intern(&n_set_healing_context, "set_healing_context") ||
        intern(&n_before_step, "before_step") || intern(&n_after_step, "after_step") ||
        intern(&n_ostrel_enabled, "ostrel_enabled")) {
        return NULL;
    }
    n_keywords = Py_BuildValue("(ssss)", "step_text", "scenario_name", "feature_name",
                               "action_context");
    return n_keywords != NULL ? PyModule_Create(&module_def) : NULL;
}
