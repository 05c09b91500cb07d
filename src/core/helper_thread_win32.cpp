/*
 * Runs helper_thread work on a Windows thread: start() hands CreateThread a heap record of work
 * and context, and join() waits without limit, closes the thread handle and frees the record.
 */
#include <windows.h>

#include "core/helper_thread.h"

namespace ears {

struct helper_thread::native {
    HANDLE thread = nullptr;
    void (*work)(void*) = nullptr;
    void* context = nullptr;
};

namespace {

DWORD WINAPI run_work(LPVOID started) {
    auto* native = static_cast<helper_thread::native*>(started);
    native->work(native->context);
    return 0;
}

}  // namespace

helper_thread::helper_thread() = default;

helper_thread::~helper_thread() { join(); }

bool helper_thread::start(void (*work)(void*), void* context) {
    // A second start while a thread is held returns false rather than losing the first.
    if (native_) return false;
    auto started = std::make_unique<native>();
    started->work = work;
    started->context = context;
    started->thread = CreateThread(nullptr, 0, run_work, started.get(), 0, nullptr);
    if (started->thread == nullptr) return false;
    native_ = std::move(started);
    return true;
}

void helper_thread::join() {
    if (!native_) return;
    WaitForSingleObject(native_->thread, INFINITE);
    CloseHandle(native_->thread);
    native_.reset();
}

}  // namespace ears
