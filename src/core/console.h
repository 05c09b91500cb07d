// The console underneath both programs: where messages go, and the Enter
// a prompt waits for.
#pragma once

#include <string_view>

namespace ears {

enum class console_stream { output, error };

class console_interface {
public:
    virtual ~console_interface() = default;

    // Writes a whole message to the console. A console that cannot take it
    // (a pipe without a reader, a full device) loses it; the run goes on.
    virtual void write_console(console_stream stream, std::string_view text) = 0;
    // Waits for one line of standard input, or its end or a read error.
    // Input that is non-blocking and has nothing yet is waited for.
    virtual void wait_for_enter() = 0;
    // Whether the stream is a terminal a person watches, where a line may
    // be rewritten in place.
    virtual bool is_terminal(console_stream stream) = 0;
};

}  // namespace ears
