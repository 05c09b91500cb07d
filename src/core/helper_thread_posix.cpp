/*
 * Runs helper_thread work on a POSIX thread: start() hands the thread a heap record of work and
 * context, which join() frees after waiting.
 */
#include <pthread.h>

#include "core/helper_thread.h"

namespace ears {

struct helper_thread::native {
    pthread_t thread;
    void (*work)(void*);
    void* context;
};

namespace {

void* run_work(void* started) {
    auto* native = static_cast<helper_thread::native*>(started);
    native->work(native->context);
    return nullptr;
}

}  // namespace

helper_thread::helper_thread() = default;

helper_thread::~helper_thread() { join(); }

bool helper_thread::start(void (*work)(void*), void* context) {
    if (native_) return false;
    auto started = std::make_unique<native>();
    started->work = work;
    started->context = context;
    // On failure the record is freed with `started`, and native_ stays empty so a later join does
    // nothing.
    if (pthread_create(&started->thread, nullptr, run_work, started.get()) != 0) return false;
    native_ = std::move(started);
    return true;
}

void helper_thread::join() {
    if (!native_) return;
    pthread_join(native_->thread, nullptr);
    native_.reset();
}

}  // namespace ears
