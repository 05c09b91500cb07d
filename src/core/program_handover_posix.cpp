/*
 * Finds this program's own file through /proc/self/exe, then tries to exec `name` beside it, then
 * in ../libexec/ears/. The arguments are passed on unchanged, except that argv[0] becomes the
 * candidate's path.
 */
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "core/program_handover.h"

namespace ears {

int hand_over_to(std::string_view name, int argc, char** argv) {
    // This program's own file, wherever it was started from.
    std::string self(4096, '\0');
    const ssize_t length = ::readlink("/proc/self/exe", self.data(), self.size());
    // A link that fills the whole buffer may be cut short, so it is treated as a failure.
    if (length <= 0 || static_cast<std::size_t>(length) >= self.size()) return errno != 0 ? errno : ENOENT;
    self.resize(static_cast<std::size_t>(length));
    const std::string folder = self.substr(0, self.rfind('/') + 1);
    std::vector<char*> args(argv, argv + argc);
    args.push_back(nullptr);
    int error = ENOENT;
    for (const std::string& candidate : {folder + std::string(name), folder + "../libexec/ears/" + std::string(name)}) {
        args[0] = const_cast<char*>(candidate.c_str());
        ::execv(candidate.c_str(), args.data());
        // Reached only when execv failed; the last candidate's error is returned.
        error = errno;
    }
    return error;
}

}  // namespace ears
