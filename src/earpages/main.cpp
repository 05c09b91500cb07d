/*
 * Starts earpages by handing the real system, arguments, usage text and run_pages to run_program.
 */
#include "earpages/pages.h"
#include "core/program_frame.h"

int main(int argc, char** argv) {
    return ears::run_program(ears::real_system(), argc, argv, "earpages", ears::EARPAGES_USAGE_HEAD,
                             ears::run_pages);
}
