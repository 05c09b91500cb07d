#include "output_file.h"

namespace ears {

file_handle open_output_file(run_state& run, const std::string& path, bool begin) {
    const sys_result opened = run.note(run.sys.open_output(path, begin));
    if (!opened.ok()) {
        run.print_error("\n unable to create ears file: " + path + "\n");
        run.fail();
        return {};
    }
    return {run.sys, static_cast<int>(opened.value)};
}

void close_output_file(run_state& run, file_handle& file) {
    if (!run.note(file.close()).ok()) run.fail();
}

bool write_unit(run_state& run, const std::string& path, bool begin, output_unit& unit) {
    file_handle file = open_output_file(run, path, begin);
    if (!file.is_open()) return false;
    unit.write(run, file.fd(), path);
    close_output_file(run, file);
    return true;
}

namespace {

void put_two_digits(std::string& out, int value) {
    out += static_cast<char>('0' + (value / 10) % 10);
    out += static_cast<char>('0' + value % 10);
}

}  // namespace

std::string time_stamp_text(const local_time& when) {
    static constexpr char DAYS[] = "SunMonTueWedThuFriSat";
    static constexpr char MONTHS[] = "JanFebMarAprMayJunJulAugSepOctNovDec";
    std::string out;
    out.reserve(25);
    out.append(DAYS + 3 * (when.weekday % 7), 3);
    out += ' ';
    out.append(MONTHS + 3 * (when.month % 12), 3);
    out += ' ';
    put_two_digits(out, when.day);
    out += ' ';
    put_two_digits(out, when.hour);
    out += ':';
    put_two_digits(out, when.minute);
    out += ':';
    put_two_digits(out, when.second);
    out += ' ';
    put_two_digits(out, when.years_since_1900 / 100 + 19);
    put_two_digits(out, when.years_since_1900 % 100);
    out += '\n';
    return out;
}

}  // namespace ears
