/* Allocation-failure injection for the tests: the allocator in front.
 *
 * Loaded with LD_PRELOAD, this library stands in front of the process's
 * allocator (glibc's, or AddressSanitizer's when that comes next) for
 * malloc, calloc, realloc and free. Armed (faultshim_arm, from the module
 * in faultshim.c), the N-th allocation the arming thread makes fails once,
 * as if memory had run out, and every other allocation goes through.
 * It uses nothing of the interpreter, so any program it is preloaded into
 * still starts. With PYTHONMALLOC=malloc
 * (or malloc_debug) that covers the interpreter's objects as well as the
 * C++ containers, whose operator new calls malloc.
 *
 * Counted are the allocations asked for on behalf of the package's own
 * extension modules: by their code, or by an interpreter function they
 * called, with no Python code running in between (what Python code does
 * when memory runs out is the interpreter's business, and 3.12 loses an
 * exception in flight when a frame object cannot be made). They come in
 * two kinds: those the C++ runtime (libstdc++) makes, and all the others;
 * a sweep fails one kind at a time.
 */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <execinfo.h>
#include <link.h>
#include <pthread.h>
#include <stdatomic.h>
#include <stdint.h>
#include <string.h>

typedef void *(*malloc_fn)(size_t);
typedef void *(*calloc_fn)(size_t, size_t);
typedef void *(*realloc_fn)(void *, size_t);
typedef void (*free_fn)(void *);

static malloc_fn next_malloc;
static calloc_fn next_calloc;
static realloc_fn next_realloc;
static free_fn next_free;

/* dlsym may allocate while the next allocator is being looked up: those
 * few requests are served from here and never freed. */
static _Alignas(16) char bootstrap[8192];
static size_t bootstrap_used;
static int resolving;

/* The armed window: only the thread that armed it is counted. */
static atomic_int armed;
static pthread_t armed_thread;
static int counted_kind; /* 1: only the C++ runtime's; 0: all the others */
static long target;     /* the allocation that fails, 1-based */
static long counted;    /* allocations seen while armed */
static int fired;        /* the failure happened (target 0: never) */

static int in_bootstrap(const void *p) {
    return (const char *)p >= bootstrap && (const char *)p < bootstrap + sizeof bootstrap;
}

static void *bootstrap_alloc(size_t size) {
    size_t start = (bootstrap_used + 15) & ~(size_t)15;
    if (size > sizeof bootstrap - start) {
        errno = ENOMEM;
        return NULL;
    }
    bootstrap_used = start + size;
    return bootstrap + start;
}

static int resolve(void) {
    if (next_free != NULL) {
        return 1;
    }
    if (resolving) {
        return 0;
    }
    resolving = 1;
    next_malloc = (malloc_fn)dlsym(RTLD_NEXT, "malloc");
    next_calloc = (calloc_fn)dlsym(RTLD_NEXT, "calloc");
    next_realloc = (realloc_fn)dlsym(RTLD_NEXT, "realloc");
    next_free = (free_fn)dlsym(RTLD_NEXT, "free");
    resolving = 0;
    return next_free != NULL;
}

/* Code address ranges, found before arming: libstdc++, the package's
 * modules and the interpreter's evaluation loop. */
typedef struct {
    uintptr_t start, end;
} range;

static range cxx_runtime;
static range modules[8];
static int module_count;
static range eval_loop;
static int walking; /* the stack walk itself may allocate */

static int contains(range r, uintptr_t pc) {
    return pc >= r.start && pc < r.end;
}

static range code_of(struct dl_phdr_info *info) {
    range code = {0, 0};
    for (int i = 0; i < info->dlpi_phnum; i++) {
        const ElfW(Phdr) *segment = &info->dlpi_phdr[i];
        if (segment->p_type == PT_LOAD && (segment->p_flags & PF_X)) {
            code.start = info->dlpi_addr + segment->p_vaddr;
            code.end = code.start + segment->p_memsz;
        }
    }
    return code;
}

static int note_code(struct dl_phdr_info *info, size_t size, void *data) {
    (void)size;
    (void)data;
    const char *name = info->dlpi_name;
    if (name == NULL) {
        return 0;
    }
    if (strstr(name, "libstdc++") != NULL) {
        cxx_runtime = code_of(info);
    } else if (strstr(name, "tervana_framework") != NULL && module_count < 8) {
        modules[module_count++] = code_of(info);
    }
    return 0;
}

static void find_code(void) {
    module_count = 0;
    dl_iterate_phdr(note_code, NULL);
    void *eval = dlsym(RTLD_DEFAULT, "_PyEval_EvalFrameDefault");
    Dl_info info;
    const ElfW(Sym) *symbol = NULL;
    if (eval != NULL && dladdr1(eval, &info, (void **)&symbol, RTLD_DL_SYMENT) && symbol != NULL) {
        eval_loop.start = (uintptr_t)eval;
        eval_loop.end = eval_loop.start + symbol->st_size;
    }
    void *warm_up[4];
    backtrace(warm_up, 4); /* loads the unwinder now, not while armed */
}

/* 1 when the package's code asked for this allocation: its frames come
 * before any frame of the evaluation loop. */
static int asked_by_package(void) {
    void *frames[96];
    walking = 1;
    int depth = backtrace(frames, 96);
    walking = 0;
    for (int i = 0; i < depth; i++) {
        uintptr_t pc = (uintptr_t)frames[i];
        if (contains(eval_loop, pc)) {
            return 0;
        }
        for (int m = 0; m < module_count; m++) {
            if (contains(modules[m], pc)) {
                return 1;
            }
        }
    }
    return 0;
}

/* Called at the failing allocation: a place for a debugger's breakpoint
 * (gdb -ex 'break faultshim_failed' ...) to see who asked. */
__attribute__((noinline)) void faultshim_failed(void) {
    __asm__ volatile("");
}

/* 1 when this allocation, asked for from `caller`, is the one to fail. */
static int fail_now(const void *caller) {
    if (!atomic_load_explicit(&armed, memory_order_acquire) || walking ||
        !pthread_equal(pthread_self(), armed_thread) ||
        contains(cxx_runtime, (uintptr_t)caller) != counted_kind || !asked_by_package()) {
        return 0;
    }
    if (++counted != target) {
        return 0;
    }
    fired = 1;
    faultshim_failed();
    errno = ENOMEM;
    return 1;
}

void *malloc(size_t size) {
    if (!resolve()) {
        return bootstrap_alloc(size);
    }
    return fail_now(__builtin_return_address(0)) ? NULL : next_malloc(size);
}

void *calloc(size_t count, size_t size) {
    if (!resolve()) {
        if (size != 0 && count > SIZE_MAX / size) {
            errno = ENOMEM;
            return NULL;
        }
        return bootstrap_alloc(count * size); /* static storage is zeroed */
    }
    return fail_now(__builtin_return_address(0)) ? NULL : next_calloc(count, size);
}

void *realloc(void *p, size_t size) {
    if (in_bootstrap(p) || !resolve()) {
        void *moved = resolve() ? next_malloc(size) : bootstrap_alloc(size);
        if (moved != NULL && p != NULL) {
            size_t room = (size_t)(bootstrap + sizeof bootstrap - (char *)p);
            memcpy(moved, p, size < room ? size : room);
        }
        return moved;
    }
    /* A shrink to nothing frees; it cannot run out of memory. */
    if (size != 0 && fail_now(__builtin_return_address(0))) {
        return NULL;
    }
    return next_realloc(p, size);
}

void free(void *p) {
    if (p == NULL || in_bootstrap(p)) {
        return;
    }
    if (resolve()) {
        next_free(p);
    }
}

/* ---- control, for the module ---------------------------------------- */

void faultshim_arm(long n, int cxx) {
    find_code();
    counted_kind = cxx;
    counted = 0;
    fired = 0;
    target = n;
    armed_thread = pthread_self();
    atomic_store_explicit(&armed, 1, memory_order_release);
}

/* 1 once the process's allocation calls have reached this allocator (it
 * looks the next one up at the first of them). */
int faultshim_in_front(void) {
    return next_malloc != NULL;
}

/* Disarms; *allocations gets the count, the result says whether one failed. */
int faultshim_disarm(long *allocations) {
    atomic_store_explicit(&armed, 0, memory_order_release);
    *allocations = counted;
    return fired;
}
