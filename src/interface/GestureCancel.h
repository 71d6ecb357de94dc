// A cancellation aimed at one gesture, which says whether it stopped one
// (cancelGesture). A gesture is in progress from the moment its marker image
// is set (setMarkerImage), or a one-call box cut starts (doSegmentationBB),
// until its request commits its result to the history and the host's
// buffers, or ends without one. A cancel in that time always stops it; one
// outside it stops nothing and leaves nothing behind.
//
// It works through the library's cancel flag (ZORVSEMarker::m_exitApp),
// which the engine, the solver and the request poll, and takes the flag
// back when its gesture ends, unless the flag was already up (a
// cancelSegmentation or a time-out), whose rules then stay as they are.
//
// Every call but cancelArmedGesture runs on the request thread.
#pragma once

// A gesture is in progress (its marker image has just been set).
void armGesture();

// Stops the gesture in progress: 1 when there was one that had not yet
// committed (its request then gives no result), 0 otherwise. Any thread.
int cancelArmedGesture();

// The gesture in progress has been cancelled by cancelArmedGesture.
bool gestureCancelled();

// The point of no return of a request: true when its result may be
// committed, after which a cancel comes too late and stops nothing. False
// when the gesture was cancelled, or, with `flagStops`, when the cancel flag
// is up for any reason (the segmentation requests obey a pending
// cancelSegmentation and the time limit; the touch-up does not).
bool commitGesture(bool flagStops);

// Raises the cancel flag again for a cancelled gesture, after a reset or a
// new engine (which clear it) ran inside its request.
void reraiseGestureCancel();

// The gesture's request has ended, or its marker image was dropped: a later
// cancel finds nothing in progress.
void endGesture();

// Keeps endGesture from ending the one-call box cut while it runs the
// teardown and the request of its own (which end gestures), so that a cancel
// reaches it from its first step to its last; ends it on leaving.
class OneCallGesture {
  public:
    OneCallGesture();
    ~OneCallGesture();
    OneCallGesture(const OneCallGesture&) = delete;
    OneCallGesture& operator=(const OneCallGesture&) = delete;
};
