// host_thread.h: recursive mutexes and threads for the platform layer's two helper threads.
// Closing a mutex that the calling thread still holds releases it first.
#pragma once

struct HostMutex;
struct HostThread;

HostMutex* host_mutex_create();            // null when the system refuses
void       host_mutex_close(HostMutex* m); // safe for the owner; null is ignored
int        host_mutex_lock(HostMutex* m);  // waits without limit; 1 when obtained
void       host_mutex_unlock(HostMutex* m);

// Starts entry(arg) on a new thread; null on failure. The thread must be joined.
HostThread* host_thread_start(void (*entry)(void*), void* arg);
void        host_thread_join(HostThread* t); // waits for the thread and frees the handle
