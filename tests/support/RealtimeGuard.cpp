#include "RealtimeGuard.h"

#include <dlfcn.h>
#include <pthread.h>

#include <atomic>
#include <cerrno>
#include <cstddef>

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define KWT7_SANITIZER_ALLOCATOR 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define KWT7_SANITIZER_ALLOCATOR 1
#endif

#if KWT7_SANITIZER_ALLOCATOR
#include <sanitizer/allocator_interface.h>
#endif

// The test programs replace the C allocator's entry points (operator new comes through them
// too) and the mutex lock, counting calls made by a thread that is being watched.
extern "C" void* __libc_malloc (std::size_t);
extern "C" void* __libc_calloc (std::size_t, std::size_t);
extern "C" void* __libc_realloc (void*, std::size_t);
extern "C" void* __libc_memalign (std::size_t, std::size_t);

// A sanitizer's own lock wrapper: calling past it would hide every lock from ThreadSanitizer.
extern "C" int __interceptor_pthread_mutex_lock (pthread_mutex_t*) __attribute__ ((weak));

namespace
{
thread_local bool watching = false;
thread_local int allocationCount = 0;
thread_local int lockCount = 0;

void countAllocation() noexcept
{
    if (watching)
        ++allocationCount;
}

#if KWT7_SANITIZER_ALLOCATOR
// Under a sanitizer its allocator must serve every allocation, so the count comes from its hook.
void onAllocation (const volatile void*, std::size_t)
{
    countAllocation();
}

void onFree (const volatile void*) {}

[[maybe_unused]] const int hooksInstalled = __sanitizer_install_malloc_and_free_hooks (onAllocation, onFree);
#endif
} // namespace

extern "C"
{
#if ! KWT7_SANITIZER_ALLOCATOR
    void* malloc (std::size_t size)
    {
        countAllocation();
        return __libc_malloc (size);
    }

    void* calloc (std::size_t count, std::size_t size)
    {
        countAllocation();
        return __libc_calloc (count, size);
    }

    void* realloc (void* p, std::size_t size)
    {
        countAllocation();
        return __libc_realloc (p, size);
    }

    void* aligned_alloc (std::size_t alignment, std::size_t size)
    {
        countAllocation();
        return __libc_memalign (alignment, size);
    }

    void* memalign (std::size_t alignment, std::size_t size)
    {
        countAllocation();
        return __libc_memalign (alignment, size);
    }

    int posix_memalign (void** out, std::size_t alignment, std::size_t size)
    {
        countAllocation();
        void* p = __libc_memalign (alignment, size);
        if (p == nullptr)
            return ENOMEM;
        *out = p;
        return 0;
    }
#endif

    int pthread_mutex_lock (pthread_mutex_t* mutex)
    {
        using Lock = int (*) (pthread_mutex_t*);
        static std::atomic<Lock> real { nullptr }; // no guard variable: it could itself lock
        auto lock = real.load (std::memory_order_relaxed);
        if (lock == nullptr)
        {
            lock = __interceptor_pthread_mutex_lock != nullptr
                       ? __interceptor_pthread_mutex_lock
                       : reinterpret_cast<Lock> (dlsym (RTLD_NEXT, "pthread_mutex_lock"));
            real.store (lock, std::memory_order_relaxed);
        }

        if (watching)
            ++lockCount;
        return lock (mutex);
    }
}

namespace kwt7::test
{

RealtimeGuard::RealtimeGuard()
{
    allocationCount = 0;
    lockCount = 0;
    watching = true;
}

RealtimeGuard::~RealtimeGuard()
{
    watching = false;
}

int RealtimeGuard::allocations() const noexcept
{
    return allocationCount;
}
int RealtimeGuard::locks() const noexcept
{
    return lockCount;
}

} // namespace kwt7::test
