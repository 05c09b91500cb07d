#include <windows.h>

#include <atomic>

#include "core/change_watch.h"

namespace ears {

namespace {

std::atomic<bool> stop_asked{false};

BOOL WINAPI ask_to_stop(DWORD kind) {
    if (kind != CTRL_C_EVENT && kind != CTRL_BREAK_EVENT && kind != CTRL_CLOSE_EVENT) return FALSE;
    stop_asked = true;
    return TRUE;
}

}  // namespace

// The caller looks for changes itself: a look each second costs little.
std::unique_ptr<change_watch> watch_current_folder() { return nullptr; }

void catch_stop_requests() { SetConsoleCtrlHandler(ask_to_stop, TRUE); }

bool stop_requested() { return stop_asked; }

}  // namespace ears
