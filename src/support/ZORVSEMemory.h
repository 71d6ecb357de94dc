// Allocation layer for the engine's large buffers (n-links, graph arrays,
// timers, scratch buffers). Each call names its site (function, location
// number); the site appears only in the log line written on failure.
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

// malloc(size). On failure logs under "TAG_MEM" and returns null.
void* ZORV_Malloc_Msg(unsigned size, const char* function, int line);

// calloc(count, size), zero-filled. On failure logs count*size and returns null.
void* ZORV_Calloc_Msg(unsigned count, unsigned size, const char* function, int line);

// free(block). A null block logs a warning under "TAG_MEM" and frees nothing.
void ZORV_Free_Msg(void* block, const char* function, int line);

// Asks the kernel to back the whole 2 MB pages inside [data, data + bytes)
// with huge pages where it can: far fewer page faults on first touch and
// fewer TLB misses for buffers of picture size. Only advice; a no-op for
// small blocks and where unsupported.
void ZORV_AdviseHugePages(void* data, unsigned long bytes);

#ifdef __cplusplus
}
#endif
