/*
 * Sends each wrapped thread start or allocation either to an injected failure or on to the real
 * function, as the shared atomic switches direct.
 */
#include "TestSeams.h"

#include <pthread.h>

#include <cerrno>

std::atomic<int> seams::threadStartAttempts{0};
std::atomic<unsigned> seams::failingThreadMask{0};
std::atomic<bool> seams::failAllocations{false};

extern "C" {

int __real_pthread_create(pthread_t* thread, const pthread_attr_t* attr, void* (*start)(void*),
                          void* arg);
void* __real_ZORV_Malloc_Msg(unsigned size, const char* function, int line);

int __wrap_pthread_create(pthread_t* thread, const pthread_attr_t* attr, void* (*start)(void*),
                          void* arg) {
    // Failed attempts count too, which keeps the index in step with the passes: mask 0x4 fails
    // attempts 2, 6, 10 and so on.
    const int attempt = seams::threadStartAttempts++;
    if (seams::failingThreadMask & (1u << (attempt % 4))) return EAGAIN;
    return __real_pthread_create(thread, attr, start, arg);
}

void* __wrap_ZORV_Malloc_Msg(unsigned size, const char* function, int line) {
    if (seams::failAllocations) return nullptr;
    return __real_ZORV_Malloc_Msg(size, function, line);
}

}  // extern "C"
