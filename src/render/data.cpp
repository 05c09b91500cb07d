#include "render/data.h"

#include <string>

#include "render/date_text.h"
#include "render/escape.h"

namespace ears {

namespace {

// The fields of the data, in the order ears(1) promises, by the names both
// formats give them, and what stands before each in a JSON object.
enum class data_field { number, file, name, class_name, level, collected };
struct named_field {
    data_field field;
    std::string_view name;
    std::string_view json_before;
};
constexpr named_field DATA_FIELDS[] = {
    {data_field::number, "number", "{\"number\": "},       {data_field::file, "file", ", \"file\": "},
    {data_field::name, "name", ", \"name\": "},            {data_field::class_name, "class", ", \"class\": "},
    {data_field::level, "level", ", \"level\": "},         {data_field::collected, "collected", ", \"collected\": "},
};

// How a format writes a field's text: CSV's field, JSON's string.
using text_writer = void (*)(std::string& out, std::string_view text);

// A field's value: a number as it is, a text as the format writes texts.
void add_value(std::string& out, const ear& listed, data_field field, text_writer text) {
    switch (field) {
        case data_field::number: add_number(out, listed.number); return;
        case data_field::file: text(out, listed.file); return;
        case data_field::name: text(out, listed.name); return;
        case data_field::class_name: text(out, listed.class_name()); return;
        case data_field::level: add_number(out, listed.level); return;
        case data_field::collected: {
            std::string date;  // short enough to need no room of its own
            add_date(date, listed.collected.seconds);
            text(out, date);
            return;
        }
    }
}

}  // namespace

void add_csv_header(output_unit& unit) {
    std::string header;
    for (const named_field& f : DATA_FIELDS) {
        if (!header.empty()) header += ',';
        header += f.name;
    }
    unit.add_raw(header + "\r\n");
}

void add_csv_row(output_unit& unit, const ear& listed) {
    std::string& row = unit.scratch();
    row.clear();
    for (const named_field& f : DATA_FIELDS) {
        if (f.field != data_field::number) row += ',';
        add_value(row, listed, f.field, add_csv_field);
    }
    row += "\r\n";
    unit.add_raw(row);
}

void add_json_start(output_unit& unit) { unit.add_raw("["); }

void add_json_row(output_unit& unit, const ear& listed, bool first) {
    std::string& row = unit.scratch();
    row.assign(first ? "\n" : ",\n");
    for (const named_field& f : DATA_FIELDS) {
        row += f.json_before;
        add_value(row, listed, f.field, add_json_string);
    }
    row += '}';
    unit.add_raw(row);
}

void add_json_end(output_unit& unit) { unit.add_raw("\n]\n"); }

}  // namespace ears
