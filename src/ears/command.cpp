/*
 * Reads the command line of ears: run_ears picks the command from argv[1], and run_site_command or
 * run_serve_command read the rest from argv[2] on. Each returns at the first --help or --version
 * with that text, or at the first wrong argument with a message and RUN_BAD_SETTINGS. Accepted
 * options fill a site_options or serve_options, with -v and -q merged into one console_voice,
 * before run_site or run_serve gets them. Help and version go to the output stream, every problem
 * to the error stream.
 */
#include "ears/command.h"

#include <optional>
#include <string>
#include <string_view>

#include "core/run_record.h"
#include "core/program_frame.h"
#include "ears/serve_command.h"
#include "ears/site_command.h"

namespace ears {

namespace {

constexpr std::string_view EARS_USAGE =
    "Usage: ears COMMAND [OPTION]...\n"
    "Make and publish a collector's site of ears.\n"
    "\n"
    "Commands:\n"
    "  site       make the whole site that ears.ini describes, and publish it\n"
    "  serve      make it, then show it at http://127.0.0.1:8000/ and make it\n"
    "             again whenever the collection changes\n"
    "\n"
    "Options:\n"
    "      --help     display this help and exit\n"
    "      --version  output version information and exit\n"
    "\n"
    "Run 'ears site --help' or 'ears serve --help' for what each does and its options.\n";

constexpr std::string_view SITE_USAGE =
    "Usage: ears site [OPTION]...\n"
    "Make the collector's whole site from the item files of the current folder and\n"
    "its ears.ini: the pages, the views (all in one table, by name, the newest, by\n"
    "level, by class), the listing (ears_dir.txt), index.html, the feed (feed.xml,\n"
    "with site_url), the data (ears.csv, ears.json), the stylesheet (ears.css, or\n"
    "the owner's: style = FILE) and the pictures the pages show, published into\n"
    "the folder that ears.ini names (output = FOLDER), whole or not at all.\n"
    "\n"
    "  -n, --dry-run  make everything, say what would be published, publish nothing\n"
    "  -v, --verbose  name each item as it is read\n"
    "  -q, --quiet    say problems only\n"
    "      --help     display this help and exit\n"
    "      --version  output version information and exit\n"
    "\n"
    "Exit status: 0 when the site was published (with --dry-run: could be),\n"
    "1 when something is missing through a failure of the system, 2 when ears.ini\n"
    "or the command line is wrong.\n";

constexpr std::string_view SERVE_USAGE =
    "Usage: ears serve [OPTION]...\n"
    "Make the site as 'ears site' does, then serve its folder on this machine alone,\n"
    "at http://127.0.0.1:PORT/, for you to look at in a browser; make it again each\n"
    "time an item, ears.ini or its stylesheet changes, one line for each, until\n"
    "Ctrl-C.\n"
    "\n"
    "  -p, --port=PORT  serve at PORT (default 8000; 0 takes a free one)\n"
    "  -v, --verbose    name each item as it is read\n"
    "  -q, --quiet      say problems only\n"
    "      --help       display this help and exit\n"
    "      --version    output version information and exit\n"
    "\n"
    "Exit status: 0 when stopped, 1 when the site could not be served, 2 when\n"
    "ears.ini or the command line is wrong.\n";

// Always returns RUN_BAD_SETTINGS, so callers return it directly. For example, who "ears site" and
// what "extra operand 'x'" print "ears site: extra operand 'x'" and then "Try 'ears site --help'
// for more information.".
int wrong(system_interface& sys, std::string_view who, const std::string& what, std::string_view help) {
    sys.console.write_console(console_stream::error, std::string(who) + ": " + what + "\nTry '" +
                                                         std::string(help) + " --help' for more information.\n");
    return RUN_BAD_SETTINGS;
}

// Returns RUN_DONE, the status for --help and --version.
int print(system_interface& sys, std::string_view text) {
    sys.console.write_console(console_stream::output, text);
    return RUN_DONE;
}

int version(system_interface& sys) { return print(sys, "ears " + std::string(ears_version()) + "\n"); }

// -v and -q, which both commands that make the site take: whether `arg`
// is one of them.
bool take_voice_option(std::string_view arg, bool& verbose, bool& quiet) {
    // Both flags may be set here; the conflict between them is refused by the caller only after
    // every argument is read.
    if (arg == "-v" || arg == "--verbose") verbose = true;
    else if (arg == "-q" || arg == "--quiet") quiet = true;
    else return false;
    return true;
}

console_voice voice_of(bool verbose, bool quiet) {
    // --verbose wins in this expression, but both callers refuse the pair before getting here.
    return verbose ? console_voice::report_items : quiet ? console_voice::problems_only : console_voice::report;
}

// An argument `command` takes neither as an option nor as an operand.
int not_an_option(system_interface& sys, std::string_view command, std::string_view arg) {
    // A leading '-' marks an option the command does not know, and a lone "-" counts as one too.
    // Anything else is an operand, which neither command takes.
    if (!arg.empty() && arg[0] == '-') return wrong(sys, command, "unrecognized option '" + std::string(arg) + "'", command);
    return wrong(sys, command, "extra operand '" + std::string(arg) + "'", command);
}

int run_site_command(system_interface& sys, int argc, const char* const* argv) {
    site_options options;
    bool verbose = false, quiet = false;
    // Starts at 2 because argv[0] is the program and argv[1] the command run_ears already matched.
    // Arguments are handled in order, so 'ears site -x --help' reports -x instead of printing
    // help.
    for (int i = 2; i < argc; ++i) {
        // A null entry reads as empty and is then refused as an extra operand ''.
        const std::string_view arg = argv[i] != nullptr ? argv[i] : "";
        if (arg == "--help") return print(sys, SITE_USAGE);
        if (arg == "--version") return version(sys);
        if (arg == "-n" || arg == "--dry-run") options.dry_run = true;
        else if (!take_voice_option(arg, verbose, quiet)) return not_an_option(sys, "ears site", arg);
    }
    // Checked after all arguments, so -v with -q is refused in either order.
    if (verbose && quiet) return wrong(sys, "ears site", "--verbose and --quiet exclude each other", "ears site");
    options.voice = voice_of(verbose, quiet);
    return run_site(sys, options);
}

// A port: a decimal number from 0 to 65535, or nothing.
std::optional<int> port_of(std::string_view text) {
    // The five-character limit keeps the int at most 99999, so it cannot overflow. Leading zeros
    // count toward it: "08000" is 8000, but "000080" is refused. No sign or spaces are accepted.
    if (text.empty() || text.size() > 5) return std::nullopt;
    int port = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        port = port * 10 + (c - '0');
    }
    // For example, "70000" passes the length test and is refused here.
    if (port > 65535) return std::nullopt;
    return port;
}

int run_serve_command(system_interface& sys, int argc, const char* const* argv, preview_maker make_preview) {
    serve_options options;
    bool verbose = false, quiet = false;
    for (int i = 2; i < argc; ++i) {
        const std::string_view arg = argv[i] != nullptr ? argv[i] : "";
        std::string_view port_text;
        bool port_given = false;
        if (arg == "--help") return print(sys, SERVE_USAGE);
        if (arg == "--version") return version(sys);
        // The separate form takes the next argument whatever it is, so '-p -v' fails as the port
        // '-v'.
        if (arg == "-p" || arg == "--port") {
            // A missing or null next argument is an error here, not an empty port.
            if (i + 1 >= argc || argv[i + 1] == nullptr)
                return wrong(sys, "ears serve", "option '" + std::string(arg) + "' needs a port", "ears serve");
            port_text = argv[++i];
            port_given = true;
        } else if (arg.substr(0, 7) == "--port=") {
            port_text = arg.substr(7);
            port_given = true;
        }
        if (port_given) {
            const std::optional<int> port = port_of(port_text);
            if (!port) return wrong(sys, "ears serve", "'" + std::string(port_text) + "' is no port from 0 to 65535", "ears serve");
            // A later port option replaces an earlier one.
            options.port = *port;
        } else if (!take_voice_option(arg, verbose, quiet)) {
            return not_an_option(sys, "ears serve", arg);
        }
    }
    if (verbose && quiet) return wrong(sys, "ears serve", "--verbose and --quiet exclude each other", "ears serve");
    options.voice = voice_of(verbose, quiet);
    return run_serve(sys, options, make_preview);
}

}  // namespace

int run_ears(system_interface& sys, int argc, const char* const* argv, preview_maker make_preview) {
    // With no argv[1], or a null one, the command is empty and reported as missing.
    const std::string_view command = argc >= 2 && argv[1] != nullptr ? argv[1] : "";
    if (command == "--help") return print(sys, EARS_USAGE);
    if (command == "--version") return version(sys);
    // Commands are matched exactly and only in argv[1], so 'ears -v site' is refused as an
    // unrecognized option. Only --help and --version are accepted in that place.
    if (command == "site") return run_site_command(sys, argc, argv);
    // make_preview is passed on unchanged; run_serve reports a null one.
    if (command == "serve") return run_serve_command(sys, argc, argv, make_preview);
    if (command.empty()) return wrong(sys, "ears", "missing command", "ears");
    if (command[0] == '-') return wrong(sys, "ears", "unrecognized option '" + std::string(command) + "'", "ears");
    return wrong(sys, "ears", "unknown command '" + std::string(command) + "'", "ears");
}

}  // namespace ears
