// The floor of a whole site: what any program must do to read a
// collection and publish a site of the same files. Enumerate the current
// directory and open, check (a regular file), read 512 bytes from and
// close every *.itm file; then, for each file a run of `ears site`
// published (NAME SIZE lines in the file named on the command line, taken
// from that run's folder), make a hidden file in the folder floor_site/,
// write SIZE bytes into it in pieces of 64 KiB and close it; flush the
// file system once; and rename each into place under its NAME. Written as a
// C program would be, with nothing of the C++ library, so that it loads
// none.
//   floor_site SIZES
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace {

constexpr std::size_t PIECE = 64 * 1024;
constexpr int MOST_FILES = 65536;

char piece[PIECE];
char names[MOST_FILES][256];
long sizes[MOST_FILES];

int read_items() {
    DIR* dir = opendir(".");
    if (dir == nullptr) return -1;
    char block[512];
    int items = 0;
    while (const dirent* entry = readdir(dir)) {
        const std::size_t n = std::strlen(entry->d_name);
        if (n < 4 || strcasecmp(entry->d_name + n - 4, ".itm") != 0) continue;
        const int fd = open(entry->d_name, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat st {};
        if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && read(fd, block, sizeof block) > 0) ++items;
        close(fd);
    }
    closedir(dir);
    return items;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: floor_site SIZES\n", stderr);
        return 2;
    }
    FILE* list = std::fopen(argv[1], "r");
    if (list == nullptr) return 2;
    int files = 0;
    while (files < MOST_FILES && std::fscanf(list, "%255s %ld", names[files], &sizes[files]) == 2) ++files;
    std::fclose(list);
    if (read_items() < 0) return 1;
    mkdir("floor_site", 0755);
    const int folder = open("floor_site", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) return 1;
    std::memset(piece, 'x', sizeof piece);
    char part[300];
    for (int i = 0; i < files; ++i) {
        std::snprintf(part, sizeof part, ".part-%s", names[i]);
        const int fd = openat(folder, part, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0664);
        if (fd < 0) return 1;
        for (long left = sizes[i]; left > 0;) {
            const std::size_t n = left < static_cast<long>(PIECE) ? static_cast<std::size_t>(left) : PIECE;
            if (write(fd, piece, n) != static_cast<ssize_t>(n)) return 1;
            left -= static_cast<long>(n);
        }
        close(fd);
    }
    if (syncfs(folder) != 0) return 1;
    for (int i = 0; i < files; ++i) {
        std::snprintf(part, sizeof part, ".part-%s", names[i]);
        if (renameat(folder, part, folder, names[i]) != 0) return 1;
    }
    close(folder);
    return 0;
}
