/*
 * Starts earlist by handing the real system, arguments, usage text and run_listing to run_program.
 */
#include "earlist/listing.h"
#include "core/program_frame.h"

int main(int argc, char** argv) {
    return ears::run_program(ears::real_system(), argc, argv, "earlist", ears::EARLIST_USAGE_HEAD,
                             ears::run_listing);
}
