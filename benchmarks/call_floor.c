/* The calls into Python code that two benchmark rows cannot avoid, and
 * nothing else: no checks, no messages, no logging, every name built once
 * and every call through vectorcall. What is left of the build's time
 * above these is its own work. Built and loaded by call_floor.py. */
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

static PyMethodDef methods[] = {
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
