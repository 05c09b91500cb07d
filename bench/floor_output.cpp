// The second floor: exactly the nine calls per item file that a run of
// either program makes, and nothing else. Enumerate the current directory;
// for every *.itm file write its name to standard error, open it, check
// that it is a regular file, read 512 bytes and close it, then open
// floor_out.txt for appending, check that it is a regular file, write one
// line and close it. The line is as long as a listing line, or BYTES long
// when given (floor_output BYTES), to match a program whose rows are longer.
// Written as a C program would be, with nothing of the
// C++ library, so that it loads none: the floor a run's start-up is
// measured against too.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace {

// A line of the size of a listing line, with its CR LF.
const char LISTING_LINE[] = "1\tname.itm\t\tGrimwald          Warrior   37\r\n"
                            "******************************************************"
                            "*********************\r\n";
char longer_line[4096];

}  // namespace

int main(int argc, char** argv) {
    const char* line = LISTING_LINE;
    std::size_t line_size = sizeof LISTING_LINE - 1;
    if (argc > 1) {
        line_size = std::strtoul(argv[1], nullptr, 10);
        if (line_size == 0 || line_size > sizeof longer_line) return 2;
        std::memset(longer_line, 'x', line_size);
        line = longer_line;
    }
    DIR* dir = opendir(".");
    if (dir == nullptr) return 1;
    char block[512];
    char name[sizeof(dirent::d_name) + 1];
    long files = 0;
    while (const dirent* entry = readdir(dir)) {
        const std::size_t n = std::strlen(entry->d_name);
        if (n < 4 || strcasecmp(entry->d_name + n - 4, ".itm") != 0) continue;
        std::memcpy(name, entry->d_name, n);
        name[n] = '\n';
        (void)!write(STDERR_FILENO, name, n + 1);
        const int fd = open(entry->d_name, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat st {};
        if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || read(fd, block, sizeof block) <= 0) {
            close(fd);
            continue;
        }
        close(fd);
        const int out = open("floor_out.txt",
                             O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC,
                             0664);
        if (out < 0) continue;
        if (fstat(out, &st) != 0 || !S_ISREG(st.st_mode)) {
            close(out);
            continue;
        }
        if (write(out, line, line_size) > 0) ++files;
        close(out);
    }
    closedir(dir);
    return files >= 0 ? 0 : 1;
}
