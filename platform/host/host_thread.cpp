/*
 * Wraps pthread mutexes and threads in heap handles. Beside each recursive mutex it tracks an
 * owner, an owned flag and a lock depth, so that an unlock by a thread not holding it does nothing
 * and an owner's close can release every level first. A thread handle lives from start to join,
 * which frees it.
 */
#include "platform/host/host_thread.h"

#include <pthread.h>

#include <atomic>
#include <new>

struct HostMutex {
    pthread_mutex_t mutex;
    std::atomic<pthread_t> owner;
    std::atomic<bool> owned;
    int depth; // written only by the owner
};

HostMutex* host_mutex_create()
{
    HostMutex* m = new (std::nothrow) HostMutex();
    if (!m)
        return nullptr;
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
    int rc = pthread_mutex_init(&m->mutex, &attr);
    pthread_mutexattr_destroy(&attr);
    if (rc != 0) {
        delete m;
        return nullptr;
    }
    m->owned = false;
    m->depth = 0;
    return m;
}

// The answer holds for the caller although the two loads are separate: a thread's own id is stored
// only by that thread, while it has the lock.
static bool held_by_caller(const HostMutex* m)
{
    return m->owned.load() && pthread_equal(m->owner.load(), pthread_self());
}

void host_mutex_close(HostMutex* m)
{
    if (!m)
        return;
    // Destroying a locked pthread mutex is undefined; the owner may close it while holding it.
    if (held_by_caller(m)) {
        int depth = m->depth;
        m->depth = 0;
        m->owned = false;
        for (int i = 0; i < depth; ++i)
            pthread_mutex_unlock(&m->mutex);
    }
    pthread_mutex_destroy(&m->mutex);
    delete m;
}

int host_mutex_lock(HostMutex* m)
{
    if (!m || pthread_mutex_lock(&m->mutex) != 0)
        return 0;
    if (m->depth++ == 0) {
        m->owner = pthread_self();
        m->owned = true;
    }
    return 1;
}

void host_mutex_unlock(HostMutex* m)
{
    if (!m || !held_by_caller(m))
        return;
    // After two nested locks the first unlock only lowers depth to 1. owned is cleared before the
    // last real unlock; done afterwards, it could wipe out the mark just set by the next owner.
    if (--m->depth == 0)
        m->owned = false;
    pthread_mutex_unlock(&m->mutex);
}

struct HostThread {
    pthread_t thread;
    void (*entry)(void*);
    void* arg;
};

static void* thread_trampoline(void* p)
{
    HostThread* t = static_cast<HostThread*>(p);
    t->entry(t->arg);
    return nullptr;
}

HostThread* host_thread_start(void (*entry)(void*), void* arg)
{
    HostThread* t = new (std::nothrow) HostThread{ {}, entry, arg };
    if (!t)
        return nullptr;
    // The new thread reads entry and arg through t, so once this succeeds the handle must live
    // until the join.
    if (pthread_create(&t->thread, nullptr, thread_trampoline, t) != 0) {
        delete t;
        return nullptr;
    }
    return t;
}

void host_thread_join(HostThread* t)
{
    if (!t)
        return;
    pthread_join(t->thread, nullptr);
    delete t;
}
