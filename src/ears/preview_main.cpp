#include "ears/command.h"

// `ears serve`, handed over by `ears`: the one program that loads the HTTP
// library.
int main(int argc, char** argv) {
    return ears::run_ears(ears::real_system(), argc, argv, ears::make_preview_server);
}
