// The pages of the collection as an output of a run: ears_zek1.htm,
// ears_zek2.htm, ... with per_page ears a page (200 without settings),
// each begun with its header, filled with a row per ear and closed with
// its footer. Without settings each unit opens its page and closes it
// again, and a full page is closed at once with a link to the next; with
// settings each page is a part of the run's publication, written through
// one descriptor, whose footer waits until the run knows how many pages
// there are, and a page is begun only for the ear that is to go on it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/file_handle.h"
#include "core/output_unit.h"
#include "core/publication.h"
#include "core/run_state.h"
#include "core/scan.h"
#include "model/collection.h"
#include "model/ear.h"
#include "model/ear_tally.h"

namespace ears {

// Without settings: the ears of a page.
constexpr int EARS_PER_PAGE = DEFAULT_PER_PAGE;

class page_output {
public:
    explicit page_output(run_state& run) : run_(run) {}

    // Of a site with more than pages: what every page's head adds, set
    // before the first page, and the lines that lead to the views and the
    // files, set before the last page is closed.
    std::string head_extra;
    std::string navigation;
    // The site carries its stylesheet (ears site): its way in links it.
    bool site_look = false;

    // With settings, before the first page: the pages are written once the
    // run knows every ear (from the collection it keeps), so that the
    // lines that lead to the views stand above their tables too. Until
    // then each ear only takes its number and its page.
    void hold_rows() { rows_held_ = true; }
    // Of held rows, after the last item: every page, from `ears` (the ears
    // listed, in order), the last with the summary of `tally`.
    void write_held_pages(const collection& ears, const ear_tally& tally);

    // Page 1's header, once an item file has been found. False ends the run.
    bool begin_first_page();
    // Without settings, between two items: after the one that listed the
    // 200th, 400th, ... ear, the full page's footer and the next page's
    // header. False ends the run.
    bool begin_page_if_full(bool listed);
    // The page being filled, which each item opens for its row without
    // settings; null before the first page.
    output_target* page() { return page_; }
    // The row of an ear, numbered with the next ear's number (ear_count),
    // through `opened` when the item opened the page for its row; with
    // settings, the next page is begun first when the ear is the first of
    // it.
    row_outcome write_ear_row(ear listed, file_handle* opened);
    // After the last item: the last page's footer; with settings, every
    // page's footer (only now are all the pages known) and on the last the
    // summary of `tally`.
    void close_last_page(const ear_tally& tally);
    // With settings, once the scan is over: whether the run did its whole
    // job with the pages (the last footer written, nothing failed).
    bool whole() const { return last_footer_written_ && !run_.failed(); }
    bool first_page_begun() const { return page_ != nullptr || held_begun_; }
    // With settings, once the pages are whole: index.html when the settings
    // ask for it, the pictures the pages show (those of `tally`'s classes)
    // that the folder lacks, and the pages of an earlier, larger collection
    // retired.
    void complete(const ear_tally& tally);
    // "2 pages of 270 ears[ALSO] in FOLDER; 1 old page removed, 3 pictures
    // added": what a commit of the pages published.
    std::string published_text(const commit_outcome& done, std::string_view also = {}) const;

    // The ears listed so far, and the number the next one receives.
    int ears_listed() const { return ear_count_ - 1; }
    int ear_count() const { return ear_count_; }
    int pages() const { return page_count_; }

private:
    bool write_page_header(int page);
    bool begin_next_page();
    // Without settings: the footer of the page being filled, said as its
    // closing. False when the page could not be opened: the run ends.
    bool write_page_footer(int page, bool page_follows);
    // With settings: the footer of `page`, once all `pages_in_all` pages
    // are known; its last unit.
    bool write_site_footer(output_target& page, int number, int pages_in_all, bool page_follows,
                           const ear_tally* summary);
    void say_closing(const output_target& page);

    run_state& run_;
    output_target* page_ = nullptr;  // the page being filled
    output_unit row_;                // each row built in the same room
    // With settings, the pages before the one being filled, each a part
    // waiting for its footer.
    std::vector<output_target*> full_pages_;
    int page_count_ = 1;  // the page being filled
    int ear_count_ = 1;   // the number the next ear receives
    // The number of the ear the page being filled was begun for; 0 before
    // the first break.
    int page_begun_at_ = 0;
    bool last_footer_written_ = false;
    bool rows_held_ = false;
    bool held_begun_ = false;
};

}  // namespace ears
