/*
 * Draws the tally as inline SVG. add_collection_chart gathers the non-zero class and level-band
 * counts into bars. chart_drawing::add_rows writes each group top down while advancing y, and the
 * final y sets the viewBox height. The same bars are written again as words in the desc.
 */
#include "render/chart.h"

#include <string>
#include <vector>

namespace ears {

namespace {

// One bar of the chart: its label, its bar scaled to the largest count,
// and its count.
struct chart_bar {
    std::string label;
    int count;
};

constexpr int CHART_LABEL_WIDTH = 96;
constexpr int CHART_BAR_ROOM = 180;  // the longest bar
constexpr int CHART_ROW = 18;

// The chart's rows as they are drawn, top down.
struct chart_drawing {
    std::string svg;
    int y = 0;  // the height drawn so far

    void add_rows(const std::string& heading, const char* kind, const std::vector<chart_bar>& bars) {
        // Starting at 1 keeps the division below from dividing by zero when the bars are empty.
        int largest = 1;
        for (const chart_bar& bar : bars) largest = bar.count > largest ? bar.count : largest;
        svg += "<text x=\"0\" y=\"" + std::to_string(y + 13) + "\" font-weight=\"bold\">" + heading + "</text>\n";
        y += CHART_ROW;
        for (const chart_bar& bar : bars) {
            // Bars scale to the largest count: with a largest of 120, a count of 41 is 41 * 180 /
            // 120 = 61 wide.
            const int width = bar.count * CHART_BAR_ROOM / largest;
            const std::string top = std::to_string(y + 2);
            svg += "<text x=\"0\" y=\"" + std::to_string(y + 13) + "\">" + bar.label + "</text>";
            // A bar rounded down to 0 is drawn 1 wide so a small count still shows, and its count
            // text starts 4 past the bar's end.
            svg += "<rect class=\"" + std::string(kind) + "\" x=\"" + std::to_string(CHART_LABEL_WIDTH) + "\" y=\"" +
                   top + "\" width=\"" + std::to_string(width < 1 ? 1 : width) + "\" height=\"13\" fill=\"#C0C0FF\"/>";
            svg += "<text x=\"" + std::to_string(CHART_LABEL_WIDTH + (width < 1 ? 1 : width) + 4) + "\" y=\"" +
                   std::to_string(y + 13) + "\">" + std::to_string(bar.count) + "</text>\n";
            y += CHART_ROW;
        }
        // Half a row of space separates this group from the next.
        y += CHART_ROW / 2;
    }
};

std::string bars_text(const std::vector<chart_bar>& bars) {
    std::string text;
    for (const chart_bar& bar : bars) text += (text.empty() ? "" : ", ") + bar.label + " " + std::to_string(bar.count);
    return text;
}

}  // namespace

void add_collection_chart(output_unit& unit, const ear_tally& tally) {
    std::vector<chart_bar> classes;
    for (const std::size_t i : classes_with_ears(tally, EARPAGES_CLASSES)) {
        classes.push_back({std::string(class_at(EARPAGES_CLASSES, i).name), tally.of_class[i]});
    }
    std::vector<chart_bar> levels;
    for (std::size_t band = 0; band < ear_tally::LEVEL_BANDS; ++band) {
        if (tally.of_level_band[band] != 0) levels.push_back({level_band_text(band), tally.of_level_band[band]});
    }
    // Each added ear counts in one class and one band, so no class bar means an empty tally and
    // nothing is written.
    if (classes.empty()) return;
    chart_drawing chart;
    chart.add_rows("Ears per class", "class-bar", classes);
    chart.add_rows("Ears per band of levels", "level-bar", levels);
    // A picture for the eye, and the same in words for a screen reader.
    const std::string words =
        "Ears per class: " + bars_text(classes) + ". Ears per band of levels: " + bars_text(levels) + ".";
    // The width leaves 40 past the longest bar for its count text.
    const std::string width = std::to_string(CHART_LABEL_WIDTH + CHART_BAR_ROOM + 40);
    unit.add_text("<P><svg xmlns=\"http://www.w3.org/2000/svg\" role=\"img\" aria-labelledby=\"chart-title chart-words\" "
                  "viewBox=\"0 0 " + width + " " + std::to_string(chart.y) + "\" width=\"100%\" "
                  "style=\"max-width: " + width + "px\" fill=\"#C0C0C0\" font-family=\"sans-serif\" font-size=\"12\">\n"
                  "<title id=\"chart-title\">The collection in bars</title>\n"
                  "<desc id=\"chart-words\">" + words + "</desc>\n" + chart.svg + "</svg></P>\n\n");
}

}  // namespace ears
