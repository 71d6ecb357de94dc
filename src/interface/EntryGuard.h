// Nothing crosses the C edge: every extern "C" body runs inside guardedCall,
// which logs any exception under "Error" with the entry point's name and
// returns the entry point's usual value.
#pragma once

#include <exception>
#include <new>
#include <opencv2/core.hpp>

#include "ZORVSELog.h"

// Logs the exception being handled; call only from inside a catch block.
inline void logEntryFailure(const char* function) noexcept {
    try {
        throw;
    } catch (const cv::Exception& e) {
        ZORV_LogPrint(ZORV_LOG_ERROR, ZORV_TAG_ERROR, "%s: OpenCV error: %s", function, e.what());
    } catch (const std::bad_alloc&) {
        ZORV_LogPrint(ZORV_LOG_ERROR, ZORV_TAG_ERROR, "%s: out of memory", function);
    } catch (const std::exception& e) {
        ZORV_LogPrint(ZORV_LOG_ERROR, ZORV_TAG_ERROR, "%s: %s", function, e.what());
    } catch (...) {
        ZORV_LogPrint(ZORV_LOG_ERROR, ZORV_TAG_ERROR, "%s: unexpected failure", function);
    }
}

template <typename R, typename Body>
R guardedCall(const char* function, R usual, Body&& body) noexcept {
    try {
        return body();
    } catch (...) {
        logEntryFailure(function);
        return usual;
    }
}

template <typename Body>
void guardedCall(const char* function, Body&& body) noexcept {
    try {
        body();
    } catch (...) {
        logEntryFailure(function);
    }
}

// One "Error" line naming the entry point and the problem.
#define ZORV_REFUSE(function, ...) \
    ZORV_LogPrint(ZORV_LOG_ERROR, ZORV_TAG_ERROR, function ": " __VA_ARGS__)
