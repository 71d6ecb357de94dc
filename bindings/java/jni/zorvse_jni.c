/*
 * JNI glue of org.zorvse.Session over the host kit (bindings/host/ZORVSEHost.h).
 *
 * The kit does the work: it owns the picture, draws the gestures' marker
 * images and turns the library's inverted mask (0 = object, 255 =
 * background) the natural way round, so the mask handed to Java is already
 * 1 = object, 0 = background. This file only moves arrays across and turns
 * the kit's statuses into Java exceptions carrying its message.
 *
 * No Java array is held past a call, and none across a cut (which may take
 * a second): point lists are copied in with GetIntArrayRegion before the
 * gesture runs. The picture and the mask, the two big arrays, are pinned
 * (GetPrimitiveArrayCritical) only for the kit's call that copies them: the
 * load (which hands the picture to the library, 60-100 ms at 12 MP) and the
 * mask (a few ms). Neither waits for anything: org.zorvse.Session runs its
 * calls one at a time, so the kit's lock is free, and no JNI call is made
 * while pinned. A staging copy of a 12 MP picture costs about 40 ms more,
 * a tenth of a box cut. Every pin is released right after the kit's call,
 * before any error is thrown. Exception classes are global references made once in
 * JNI_OnLoad; nothing loops over Java objects, so each call makes at most
 * one local reference (the array it returns).
 *
 * The library's log stays the platform's (standard error, or logcat on
 * Android): Session only chooses its least priority, so no library thread
 * ever calls into the JVM.
 *
 * Built with ZORVSE_JNI_TIMING, the library also adds up the time spent
 * inside the kit's calls and hands it to the benchmark class
 * org.zorvse.bench.KitClock, which compares it with the time the Java calls
 * take.
 */
#include <jni.h>

#include <limits.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include "ZORVSEHost.h"
#include "ZORVSE_Lib.h"

#ifdef ZORVSE_JNI_TIMING
#include <time.h>

static int64_t kitNanos;

static int64_t nowNanos(void)
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (int64_t)t.tv_sec * 1000000000 + t.tv_nsec;
}

/* Runs one kit call and adds its time to kitNanos. */
#define KIT(call)                                   \
    ({                                              \
        int64_t kitStart_ = nowNanos();             \
        __typeof__(call) kitResult_ = (call);       \
        kitNanos += nowNanos() - kitStart_;         \
        kitResult_;                                 \
    })
#else
#define KIT(call) (call)
#endif

/* Point lists up to this many values are copied onto the stack. */
enum { STACK_POINTS = 512 };

static jclass illegalArgument;
static jclass illegalState;
static jclass nullPointer;
static jclass outOfMemory;
static jclass noResult;

/* ---- Errors ------------------------------------------------------------- */

static void throwMessage(JNIEnv* env, jclass type, const char* message)
{
    (*env)->ThrowNew(env, type, message);
}

/* Throws the exception for a failed kit status, with the kit's message. */
static void throwStatus(JNIEnv* env, int status)
{
    const char* message = zorvseHostLastError();
    switch (status) {
    case ZORVSE_HOST_BAD_ARGUMENT: throwMessage(env, illegalArgument, message); break;
    case ZORVSE_HOST_NO_MEMORY: throwMessage(env, outOfMemory, message); break;
    case ZORVSE_HOST_NO_RESULT: throwMessage(env, noResult, message); break;
    default: throwMessage(env, illegalState, message); break;
    }
}

/* A gesture's status as its Java result: true done, false cancelled, else thrown. */
static jboolean gestureResult(JNIEnv* env, int status)
{
    if (status == ZORVSE_HOST_OK) {
        return JNI_TRUE;
    }
    if (status != ZORVSE_HOST_CANCELLED) {
        throwStatus(env, status);
    }
    return JNI_FALSE;
}

/* ---- Point lists -------------------------------------------------------- */

/* A Java point list copied into native memory for one call. */
typedef struct {
    jint stack[STACK_POINTS];
    jint* values;
    jsize count;
} Points;

/* Copies xy in; on failure an exception is pending and nothing is held. */
static int copyPoints(JNIEnv* env, jintArray xy, const char* call, Points* points)
{
    char message[96];
    if (xy == NULL) {
        snprintf(message, sizeof message, "%s: the point array is null", call);
        throwMessage(env, nullPointer, message);
        return 0;
    }
    points->count = (*env)->GetArrayLength(env, xy);
    points->values = points->stack;
    if (points->count > STACK_POINTS) {
        points->values = malloc((size_t)points->count * sizeof(jint));
        if (points->values == NULL) {
            snprintf(message, sizeof message, "%s: no memory for %d point values", call,
                     (int)points->count);
            throwMessage(env, outOfMemory, message);
            return 0;
        }
    }
    (*env)->GetIntArrayRegion(env, xy, 0, points->count, points->values);
    return 1;
}

static void releasePoints(Points* points)
{
    if (points->values != points->stack) {
        free(points->values);
    }
}

/* ---- Natives ------------------------------------------------------------ */

static void JNICALL nativeLoad(JNIEnv* env, jclass cls, jint width, jint height, jintArray argb)
{
    (void)cls;
    char message[128];
    if (argb == NULL) {
        throwMessage(env, nullPointer, "load: the pixel array is null");
        return;
    }
    if (width <= 0 || height <= 0 || (int64_t)width * height > INT_MAX) {
        /* The kit refuses the size before it reads a pixel. */
        throwStatus(env, KIT(zorvseHostLoad(width, height, NULL)));
        return;
    }
    jsize pixels = width * height;
    jsize length = (*env)->GetArrayLength(env, argb);
    if (length != pixels) {
        snprintf(message, sizeof message,
                 "load: the pixel array holds %d values, a %d x %d picture needs %d",
                 (int)length, (int)width, (int)height, (int)pixels);
        throwMessage(env, illegalArgument, message);
        return;
    }
    /* The kit copies the picture and returns: pinned for that copy only. */
    void* words = (*env)->GetPrimitiveArrayCritical(env, argb, NULL);
    if (words == NULL) {
        return; /* OutOfMemoryError pending */
    }
    int status = KIT(zorvseHostLoad(width, height, (const uint32_t*)words));
    (*env)->ReleasePrimitiveArrayCritical(env, argb, words, JNI_ABORT);
    if (status != ZORVSE_HOST_OK) {
        throwStatus(env, status);
    }
}

static jint JNICALL nativeWidth(JNIEnv* env, jclass cls)
{
    (void)env, (void)cls;
    return KIT(zorvseHostWidth());
}

static jint JNICALL nativeHeight(JNIEnv* env, jclass cls)
{
    (void)env, (void)cls;
    return KIT(zorvseHostHeight());
}

/* The box's status for Session to read: OK, CANCELLED or one of its two
 * warnings (whose result is shown); any other is thrown. */
static jint JNICALL nativeBoxCut(JNIEnv* env, jclass cls, jint x1, jint y1, jint x2, jint y2)
{
    (void)cls;
    int status = KIT(zorvseHostBoxCut(x1, y1, x2, y2));
    if (status != ZORVSE_HOST_CANCELLED && !zorvseHostShowsResult(status)) {
        throwStatus(env, status);
    }
    return status;
}

/* The kit's message of the last call on this thread that was not OK. */
static jstring JNICALL nativeLastMessage(JNIEnv* env, jclass cls)
{
    (void)cls;
    return (*env)->NewStringUTF(env, zorvseHostLastError());
}

static void JNICALL nativeSetLogPriority(JNIEnv* env, jclass cls, jint minimum)
{
    (void)env, (void)cls;
    setLogPriority(minimum);
}

static jint JNICALL nativeLogPriority(JNIEnv* env, jclass cls)
{
    (void)env, (void)cls;
    return getLogPriority();
}

static jboolean JNICALL nativeOutline(JNIEnv* env, jclass cls, jintArray xy, jboolean add)
{
    (void)cls;
    Points points;
    if (!copyPoints(env, xy, "outline", &points)) {
        return JNI_FALSE;
    }
    int status = KIT(zorvseHostOutline(points.values, points.count, add ? 1 : 0));
    releasePoints(&points);
    return gestureResult(env, status);
}

static jboolean JNICALL nativeBrush(JNIEnv* env, jclass cls, jintArray xy, jint radius,
                                    jboolean foreground, jboolean touchUp)
{
    (void)cls;
    Points points;
    if (!copyPoints(env, xy, touchUp ? "touchUp" : "brush", &points)) {
        return JNI_FALSE;
    }
    int status = touchUp
        ? KIT(zorvseHostTouchUp(points.values, points.count, radius, foreground ? 1 : 0))
        : KIT(zorvseHostBrush(points.values, points.count, radius, foreground ? 1 : 0));
    releasePoints(&points);
    return gestureResult(env, status);
}

static void JNICALL nativeUndo(JNIEnv* env, jclass cls)
{
    (void)cls;
    int status = KIT(zorvseHostUndo());
    if (status != ZORVSE_HOST_OK) {
        throwStatus(env, status);
    }
}

static void JNICALL nativeRedo(JNIEnv* env, jclass cls)
{
    (void)cls;
    int status = KIT(zorvseHostRedo());
    if (status != ZORVSE_HOST_OK) {
        throwStatus(env, status);
    }
}

static void JNICALL nativeReset(JNIEnv* env, jclass cls)
{
    (void)cls;
    int status = KIT(zorvseHostReset());
    if (status != ZORVSE_HOST_OK) {
        throwStatus(env, status);
    }
}

static jboolean JNICALL nativeCanUndo(JNIEnv* env, jclass cls)
{
    (void)env, (void)cls;
    return KIT(zorvseHostCanUndo()) ? JNI_TRUE : JNI_FALSE;
}

static jboolean JNICALL nativeCanRedo(JNIEnv* env, jclass cls)
{
    (void)env, (void)cls;
    return KIT(zorvseHostCanRedo()) ? JNI_TRUE : JNI_FALSE;
}

static void JNICALL nativeCancel(JNIEnv* env, jclass cls)
{
    (void)env, (void)cls;
    zorvseHostCancel();
}

static jboolean JNICALL nativeBusy(JNIEnv* env, jclass cls)
{
    (void)env, (void)cls;
    return zorvseHostBusy() ? JNI_TRUE : JNI_FALSE;
}

static jbyteArray JNICALL nativeMask(JNIEnv* env, jclass cls)
{
    (void)cls;
    int64_t size = (int64_t)zorvseHostWidth() * zorvseHostHeight();
    jbyteArray out = (*env)->NewByteArray(env, (jsize)size);
    if (out == NULL) {
        return NULL; /* OutOfMemoryError pending */
    }
    /* The kit writes the mask straight into the new array, pinned for that
     * copy only; without a picture it refuses and writes nothing. */
    void* bytes = (*env)->GetPrimitiveArrayCritical(env, out, NULL);
    if (bytes == NULL) {
        (*env)->DeleteLocalRef(env, out);
        return NULL; /* OutOfMemoryError pending */
    }
    int status = KIT(zorvseHostMask((uint8_t*)bytes, (size_t)size, 1, 0));
    (*env)->ReleasePrimitiveArrayCritical(env, out, bytes, 0);
    if (status != ZORVSE_HOST_OK) {
        (*env)->DeleteLocalRef(env, out);
        throwStatus(env, status);
        return NULL;
    }
    return out;
}

static jintArray JNICALL nativeOutlines(JNIEnv* env, jclass cls)
{
    (void)cls;
    int total = KIT(zorvseHostOutlines(NULL, 0));
    if (total < 0) {
        throwStatus(env, -total);
        return NULL;
    }
    int32_t* flat = malloc((size_t)total * sizeof(int32_t) + 1);
    if (flat == NULL) {
        throwMessage(env, outOfMemory, "outlines: no memory for a copy of the outline");
        return NULL;
    }
    int written = KIT(zorvseHostOutlines(flat, total));
    jintArray out = NULL;
    if (written < 0) {
        throwStatus(env, -written);
    } else if (written != total) {
        /* Calls are serialised by the Java class, so the outline cannot change here. */
        throwMessage(env, illegalState, "outlines: the outline changed while it was read");
    } else {
        out = (*env)->NewIntArray(env, total);
        if (out != NULL) {
            (*env)->SetIntArrayRegion(env, out, 0, total, (const jint*)flat);
        }
    }
    free(flat);
    return out;
}

static jint JNICALL nativeOuterOutlines(JNIEnv* env, jclass cls)
{
    (void)cls;
    int outer = KIT(zorvseHostOuterOutlines());
    if (outer < 0) {
        throwStatus(env, -outer);
        return 0;
    }
    return outer;
}

static void JNICALL nativeClose(JNIEnv* env, jclass cls)
{
    (void)env, (void)cls;
    zorvseHostClose();
}

#ifdef ZORVSE_JNI_TIMING
static jlong JNICALL kitClockNanos(JNIEnv* env, jclass cls)
{
    (void)env, (void)cls;
    return kitNanos;
}
#endif

/* ---- Registration ------------------------------------------------------- */

static const JNINativeMethod sessionMethods[] = {
    {"nativeLoad", "(II[I)V", (void*)nativeLoad},
    {"nativeWidth", "()I", (void*)nativeWidth},
    {"nativeHeight", "()I", (void*)nativeHeight},
    {"nativeBoxCut", "(IIII)I", (void*)nativeBoxCut},
    {"nativeLastMessage", "()Ljava/lang/String;", (void*)nativeLastMessage},
    {"nativeSetLogPriority", "(I)V", (void*)nativeSetLogPriority},
    {"nativeLogPriority", "()I", (void*)nativeLogPriority},
    {"nativeOutline", "([IZ)Z", (void*)nativeOutline},
    {"nativeBrush", "([IIZZ)Z", (void*)nativeBrush},
    {"nativeUndo", "()V", (void*)nativeUndo},
    {"nativeRedo", "()V", (void*)nativeRedo},
    {"nativeReset", "()V", (void*)nativeReset},
    {"nativeCanUndo", "()Z", (void*)nativeCanUndo},
    {"nativeCanRedo", "()Z", (void*)nativeCanRedo},
    {"nativeCancel", "()V", (void*)nativeCancel},
    {"nativeBusy", "()Z", (void*)nativeBusy},
    {"nativeMask", "()[B", (void*)nativeMask},
    {"nativeOutlines", "()[I", (void*)nativeOutlines},
    {"nativeOuterOutlines", "()I", (void*)nativeOuterOutlines},
    {"nativeClose", "()V", (void*)nativeClose},
};

/* A global reference to a class, or NULL with an exception pending. */
static jclass globalClass(JNIEnv* env, const char* name)
{
    jclass local = (*env)->FindClass(env, name);
    if (local == NULL) {
        return NULL;
    }
    jclass global = (*env)->NewGlobalRef(env, local);
    (*env)->DeleteLocalRef(env, local);
    return global;
}

static int registerClass(JNIEnv* env, const char* name, const JNINativeMethod* methods, int count)
{
    jclass cls = (*env)->FindClass(env, name);
    if (cls == NULL) {
        return 0;
    }
    int ok = (*env)->RegisterNatives(env, cls, methods, count) == JNI_OK;
    (*env)->DeleteLocalRef(env, cls);
    return ok;
}

JNIEXPORT jint JNICALL JNI_OnLoad(JavaVM* vm, void* reserved)
{
    (void)reserved;
    JNIEnv* env;
    if ((*vm)->GetEnv(vm, (void**)&env, JNI_VERSION_1_6) != JNI_OK) {
        return JNI_ERR;
    }
    if (!(illegalArgument = globalClass(env, "java/lang/IllegalArgumentException")) ||
        !(illegalState = globalClass(env, "java/lang/IllegalStateException")) ||
        !(nullPointer = globalClass(env, "java/lang/NullPointerException")) ||
        !(outOfMemory = globalClass(env, "java/lang/OutOfMemoryError")) ||
        !(noResult = globalClass(env, "org/zorvse/NoResultException"))) {
        return JNI_ERR;
    }
    if (!registerClass(env, "org/zorvse/Session", sessionMethods,
                       (int)(sizeof sessionMethods / sizeof sessionMethods[0]))) {
        return JNI_ERR;
    }
#ifdef ZORVSE_JNI_TIMING
    static const JNINativeMethod clockMethods[] = {{"nanos", "()J", (void*)kitClockNanos}};
    if (!registerClass(env, "org/zorvse/bench/KitClock", clockMethods, 1)) {
        return JNI_ERR;
    }
#endif
    return JNI_VERSION_1_6;
}

JNIEXPORT void JNICALL JNI_OnUnload(JavaVM* vm, void* reserved)
{
    (void)reserved;
    JNIEnv* env;
    if ((*vm)->GetEnv(vm, (void**)&env, JNI_VERSION_1_6) != JNI_OK) {
        return;
    }
    jclass* classes[] = {&illegalArgument, &illegalState, &nullPointer, &outOfMemory, &noResult};
    for (size_t i = 0; i < sizeof classes / sizeof classes[0]; i++) {
        if (*classes[i] != NULL) {
            (*env)->DeleteGlobalRef(env, *classes[i]);
            *classes[i] = NULL;
        }
    }
}
