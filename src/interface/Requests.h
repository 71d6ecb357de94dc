// The end of every request that delivers a result (processSegment,
// cutOutImage, undo, redo).
#pragma once

// Releases the request's result mask and marker image and ends a new cut
// (beginNewCut) whatever the request's outcome. When the host has
// asked to exit (g_exitStatus) and the work was cancelled (m_exitApp), tears
// the whole state down as deinitSegmentation does. Then clears g_exitStatus,
// except after a teardown when keepExitStatusOnTeardown is set (the host of
// processSegment sees -1 and the pending exit). Returns true on teardown.
bool finishRequest(bool keepExitStatusOnTeardown);
