#include "ears/command.h"

int main(int argc, char** argv) { return ears::run_ears(ears::real_system(), argc, argv); }
