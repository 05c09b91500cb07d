// A second thread for a run's work that can go on beside its own: the
// items read ahead while the run takes the ones before. Started through
// the system, so that a machine that cannot start one leaves the run to
// do the work alone rather than ending it.
#pragma once

#include <memory>

namespace ears {

class helper_thread {
public:
    helper_thread();
    helper_thread(const helper_thread&) = delete;
    helper_thread& operator=(const helper_thread&) = delete;
    // Waits for the work to end.
    ~helper_thread();

    // Starts work(context) beside the caller; false when no thread could
    // be started (the work is then the caller's to do).
    bool start(void (*work)(void*), void* context);
    // Waits for the work to end; nothing when none was started.
    void join();

    // What the system holds of the thread, its own to each system.
    struct native;

private:
    std::unique_ptr<native> native_;
};

}  // namespace ears
