// The second floor: exactly the nine calls per item file that a run of
// either program makes, and nothing else. Enumerate the current directory;
// for every *.itm file write its name to standard error, open it, check
// that it is a regular file, read 512 bytes and close it, then open
// floor_out.txt for appending, check that it is a regular file, write one
// line and close it.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <strings.h>

int main() {
    DIR* dir = opendir(".");
    if (dir == nullptr) return 1;
    char block[512];
    std::string name;
    long files = 0;
    while (const dirent* entry = readdir(dir)) {
        const std::size_t n = std::strlen(entry->d_name);
        if (n < 4 || strcasecmp(entry->d_name + n - 4, ".itm") != 0) continue;
        name.assign(entry->d_name, n);
        name += '\n';
        (void)!write(STDERR_FILENO, name.data(), name.size());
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
        // A line of the size of a listing line, with its CR LF.
        static const char line[] = "1\tname.itm\t\tGrimwald          Warrior   37\r\n"
                                   "******************************************************"
                                   "*********************\r\n";
        if (write(out, line, sizeof line - 1) > 0) ++files;
        close(out);
    }
    closedir(dir);
    return files >= 0 ? 0 : 1;
}
